// Reads our JSON layout files into node trees: field checking with precise error places, the
// builders of each node kind, and the owner's member, selector and loaded callbacks.
#include "engine/ui/LayoutReader.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/base/RefPtr.h"
#include "engine/base/StartupTrace.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonReader.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ParticleSystemQuad.h"
#include "engine/ui/PictureName.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"

namespace engine {

using Json = nlohmann::ordered_json;

// Turns a JSON document into a node tree and ties it to an owner object. readNodeFromFile passes
// the file's text to readNodeFromText, which gets the parsed document from a per-thread store or
// the parser and lets a Builder create the nodes depth first. Fields checks values and throws
// LayoutFault on a bad one; the reader catches it, logs it, counts it and returns null. Named
// nodes are offered to the owner only after the whole tree stands. The owner's roles are found by
// dynamic_cast, so a role it does not have is null.
LayoutOwner LayoutOwner::of(Ref* owner) {
    LayoutOwner result;
    result.target = owner;
    result.assigner = dynamic_cast<LayoutMemberAssigner*>(owner);
    result.resolver = dynamic_cast<LayoutSelectorResolver*>(owner);
    return result;
}

namespace {

// The documents read last on this thread, by their text: a screen built again (the play
// screen at every game of a simulation) skips the parse. A text that does not parse is never
// kept, so its error is logged at every read.
struct ParsedLayouts {
    // Reaching this count empties the whole map at once instead of dropping the oldest entry. A
    // document still in use lives on through its shared_ptr.
    static constexpr size_t CAPACITY = 16;
    std::unordered_map<std::string, std::shared_ptr<const Json>> byText;
};

std::shared_ptr<const Json> parseLayout(const std::string& text, const std::string& sourceName,
                                        std::string* error) {
    // Each thread has its own store, so no lock is needed here.
    ParsedLayouts& parsed = perThread<ParsedLayouts>();
    // The whole text is the key: a changed file is parsed afresh, and equal texts under two names
    // share one document. The source name serves only the error message.
    if (auto it = parsed.byText.find(text); it != parsed.byText.end()) return it->second;
    std::optional<Json> document = readJson<Json>(text, "layout \"" + sourceName + "\"", error);
    if (!document) return nullptr;
    auto shared = std::make_shared<const Json>(std::move(*document));
    // Tested before the insertion, so the map holds at most 16 documents.
    if (parsed.byText.size() >= ParsedLayouts::CAPACITY) parsed.byText.clear();
    parsed.byText.emplace(text, shared);
    return shared;
}

// Thrown inside the reader only, caught at the top of each read: the first fault ends it.
struct LayoutFault {
    std::string path;
    // Empty when the fault concerns the node as a whole; the log line then leaves the field part
    // out.
    std::string field;
    std::string message;
};

// The limits of a layout's numbers: any coordinate, size, scale or angle; a font's size and an
// outline's width in points; a label's box, which becomes a texture.
constexpr double MAX_NUMBER = 1e6;
constexpr float MAX_FONT_SIZE = 512;
constexpr int MAX_OUTLINE = 16;
constexpr float MAX_LABEL_EXTENT = 4096;

// Signed, unsigned and floating numbers all end in the default case, so a fraction where an
// integer is wanted is reported as "found a number".
const char* typeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// The fields of one node object, read with type checks; remembers which fields were used so the
// others can be traced as unknown.
class Fields {
  public:
    Fields(const Json& object, std::string path) : mObject(object), mPath(std::move(path)) {}

    const std::string& path() const { return mPath; }
    // Asking counts as using, because this goes through find: a field that was only tested for is
    // not traced as unknown.
    bool has(const char* key) const { return find(key) != nullptr; }

    // Being noreturn lets colorOf, choice and Builder::create end in a call to this without a
    // return value.
    [[noreturn]] void fail(const std::string& field, const std::string& message) const {
        throw LayoutFault{mPath, field, message};
    }

    const Json* find(const char* key) const {
        auto it = mObject.find(key);
        if (it == mObject.end()) return nullptr;
        // Only fields that are present are noted, whatever the caller then does with them. A
        // builder that skips a field it knows would have it traced as unknown.
        mUsed.insert(key);
        return &*it;
    }

    std::string string(const char* key, const std::string& fallback = {}) const {
        const Json* v = find(key);
        if (!v) return fallback;
        // A JSON null counts as present, so "name": null is a fault and does not give the
        // fallback.
        if (!v->is_string()) fail(key, std::string("expected a string, found ") + typeName(*v));
        return v->get<std::string>();
    }
    float number(const char* key, float fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        if (!v->is_number()) fail(key, std::string("expected a number, found ") + typeName(*v));
        return limited(*v, key);
    }
    // A number within `lo`..`hi` (sizes of fonts and outlines that become pixels).
    float numberIn(const char* key, float fallback, float lo, float hi) const {
        float n = number(key, fallback);
        // The fallback goes through the same test, so a caller must choose one that lies within
        // the range.
        if (n < lo || n > hi) {
            fail(key, "expected a number from " + formatLimit(lo) + " to " + formatLimit(hi));
        }
        return n;
    }
    int integer(const char* key, int fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        // The parser stores 12.0 as a floating number, so it is refused here although its value is
        // whole.
        if (!v->is_number_integer()) {
            fail(key, std::string("expected an integer, found ") + typeName(*v));
        }
        return intOf(*v, key);
    }
    int intOf(const Json& v, const std::string& key) const {
        // The parser keeps non-negative integers as unsigned and negative ones as signed, and each
        // is compared in its own type. Read as int64_t, 18446744073709551615 would turn into -1
        // and pass the signed test; compared as unsigned it fails. Callers must have checked that
        // v is an integer.
        const bool inRange = v.is_number_unsigned()
                                 ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                 : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
        if (!inRange) fail(key, "expected an integer within the int range");
        return static_cast<int>(v.get<int64_t>());
    }
    // Every number of a layout is a position, size, scale or angle of a phone screen: past
    // MAX_NUMBER it is damage (and past the float range it would turn to infinity).
    float limited(const Json& v, const std::string& key) const {
        const double d = v.get<double>();
        // Written as a negated range test so that NaN fails too, since every comparison with it is
        // false. The test is made on the double, before it is narrowed to float.
        if (!(d >= -MAX_NUMBER && d <= MAX_NUMBER)) {
            fail(key, "expected a number from " + formatLimit(-MAX_NUMBER) + " to " +
                          formatLimit(MAX_NUMBER));
        }
        return static_cast<float>(d);
    }
    static std::string formatLimit(double v) {
        char text[32];
        // The %g form keeps limits short in messages: 512 prints as "512" and 1e6 as "1e+06".
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    bool boolean(const char* key, bool fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        if (!v->is_boolean())
            fail(key, std::string("expected true or false, found ") + typeName(*v));
        return v->get<bool>();
    }
    // A fixed-length array of numbers.
    std::vector<float> numbers(const char* key, size_t count, const char* shape) const {
        const Json* v = find(key);
        // An empty result means an absent field. Callers ask for 2 or 4 numbers and a wrong length
        // throws, so vec2, size and rect can take empty() as "not given".
        if (!v) return {};
        return numbersOf(*v, key, count, shape);
    }
    std::vector<float> numbersOf(const Json& v, const std::string& key, size_t count,
                                 const char* shape) const {
        if (!v.is_array() || v.size() != count) fail(key, std::string("expected ") + shape);
        std::vector<float> out;
        for (const Json& e : v) {
            if (!e.is_number()) fail(key, std::string("expected ") + shape);
            out.push_back(limited(e, key));
        }
        return out;
    }
    bool vec2(const char* key, Vec2& out) const {
        auto n = numbers(key, 2, "[x, y] numbers");
        // out is left untouched when the field is absent, so the caller's starting value stands.
        if (n.empty()) return false;
        out = {n[0], n[1]};
        return true;
    }
    bool size(const char* key, Size& out) const {
        auto n = numbers(key, 2, "[width, height] numbers");
        if (n.empty()) return false;
        // Zero is allowed; only negative extents are refused.
        if (n[0] < 0 || n[1] < 0) fail(key, "a size cannot be negative");
        out = {n[0], n[1]};
        return true;
    }
    bool rect(const char* key, Rect& out) const {
        auto n = numbers(key, 4, "[x, y, width, height] numbers");
        if (n.empty()) return false;
        out = Rect(n[0], n[1], n[2], n[3]);
        return true;
    }
    // "#RRGGBB", [r, g, b] or [r, g, b, a] (0..255).
    bool color(const char* key, Color4B& out) const {
        const Json* v = find(key);
        if (!v) return false;
        out = colorOf(*v, key);
        return true;
    }
    Color4B colorOf(const Json& v, const std::string& key) const {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            // Exactly one '#' and six hex digits pass. After this test stoul cannot meet a sign, a
            // space or a number too large for it.
            if (s.size() != 7 || s[0] != '#' ||
                s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
                fail(key, "expected a colour \"#RRGGBB\", found \"" + s + "\"");
            }
            // "#FF8000" gives 0xFF8000: the shift by 16 leaves FF, the shift by 8 leaves FF80, of
            // which the cast keeps 80, and the last cast keeps 00. The colour is (255, 128, 0)
            // with full alpha.
            unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
            return Color4B(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb), 255);
        }
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // The alpha starts at 255, so an array of three components gives an opaque colour.
            uint8_t c[4] = {255, 255, 255, 255};
            for (size_t i = 0; i < v.size(); ++i) {
                // The integer test comes first because get<int> would cut 0.5 down to 0 and let it
                // through.
                if (!v[i].is_number_integer() || v[i].get<int>() < 0 || v[i].get<int>() > 255) {
                    fail(key, "expected colour components 0..255");
                }
                c[i] = static_cast<uint8_t>(v[i].get<int>());
            }
            return Color4B(c[0], c[1], c[2], c[3]);
        }
        fail(key, "expected a colour \"#RRGGBB\" or [r, g, b]");
    }
    // One of `choices`; returns its index, or `fallback` when absent.
    int choice(const char* key, std::initializer_list<const char*> choices, int fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        std::string list;
        int i = 0;
        if (v->is_string()) {
            std::string s = v->get<std::string>();
            for (const char* c : choices) {
                // The place in the list is the result. Callers cast it to an enum or compare it
                // with one, so the list must keep the order of that enum.
                if (s == c) return i;
                ++i;
            }
        }
        // An unknown string and a value of another type both end here and get the same message
        // with the full list.
        for (const char* c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
        fail(key, "expected one of " + list);
    }
    const Json* array(const char* key) const {
        const Json* v = find(key);
        if (v && !v->is_array()) fail(key, std::string("expected an array, found ") + typeName(*v));
        // Null means absent, so callers must test the pointer before they walk the array.
        return v;
    }
    const Json* object(const char* key) const {
        const Json* v = find(key);
        if (v && !v->is_object())
            fail(key, std::string("expected an object, found ") + typeName(*v));
        return v;
    }

    std::vector<std::string> unusedKeys() const {
        std::vector<std::string> out;
        // Gives the right answer only after all readers of this node have run, so build calls it
        // last, once the builder, the common fields and the children are done.
        for (auto it = mObject.begin(); it != mObject.end(); ++it) {
            if (!mUsed.count(it.key())) out.push_back(it.key());
        }
        return out;
    }

  private:
    // A reference into the parsed document, which must outlive this object.
    const Json& mObject;
    std::string mPath;
    // Mutable because the const read methods note each field they find.
    mutable std::set<std::string> mUsed;
};

// Builds one layout's tree. Owner callbacks are collected and run only once the whole tree
// stands, so a failed read binds nothing.
class Builder {
  public:
    Builder(std::string source, Size designSize, const LayoutOwner& owner, int& errorCount)
        : mSource(std::move(source)),
          mDesignSize(designSize),
          mOwner(owner),
          mErrorCount(errorCount) {}

    RefPtr<Node> buildRoot(const Json& document) {
        if (!document.is_object()) {
            throw LayoutFault{"root", "", "the layout must be one node object"};
        }
        // The root has no parent, so "parent" sizes and relative positions are taken from the
        // design size. The empty parent kind makes a menu item at the root a fault.
        return build(document, "root", nullptr, "", mDesignSize);
    }

    void bindMembers() {
        if (!mOwner.assigner) return;
        for (auto& [name, node] : mBindings) {
            // A member the owner does not take is only traced; it does not raise the error count.
            if (!mOwner.assigner->onAssignMember(mOwner.target, name, node.get())) {
                log(LogLevel::DEBUG, formatString("layout \"%s\": member \"%s\" not taken",
                                                  mSource.c_str(), name.c_str()));
            }
        }
    }

    // A missing picture: logged, not fatal.
    void pictureError(const Fields& f, const std::string& field, const std::string& message) {
        // The count can therefore rise although a tree is returned: the node is still built, only
        // without its picture.
        ++mErrorCount;
        logError("layout \"%s\": node %s: field \"%s\": %s", mSource.c_str(), f.path().c_str(),
                 field.c_str(), message.c_str());
    }

    // The picture named `name` as a sprite frame: a ".png" name is an image file, anything else
    // a sprite-frame name. Null (with a logged error) when it cannot be found.
    RefPtr<SpriteFrame> picture(const Fields& f, const std::string& field, const std::string& name,
                                bool isFile) {
        if (isFile) {
            // Looked up first so that a missing file and one that cannot be read give different
            // messages.
            if (FileUtils::getInstance()->fullPathForFilename(name).empty()) {
                pictureError(f, field, "image \"" + name + "\" not found");
                return nullptr;
            }
            SpriteFrame* frame = spriteFrameFromImage(name);
            if (!frame) pictureError(f, field, "image \"" + name + "\" cannot be read");
            return frame;
        }
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (!frame) pictureError(f, field, "sprite frame \"" + name + "\" not found");
        return frame;
    }
    RefPtr<SpriteFrame> namedPicture(const Fields& f, const std::string& field,
                                     const std::string& name) {
        // For fields that take either kind of name. makeSprite and makeScale9 have a separate
        // field for each kind and call picture directly.
        return picture(f, field, name, isImageFileName(name));
    }
    // A picture field that may be a name or absent.
    RefPtr<SpriteFrame> pictureField(const Fields& f, const char* key) {
        std::string name = f.string(key);
        // An empty name means no picture and is not an error.
        if (name.empty()) return nullptr;
        return namedPicture(f, key, name);
    }

    LayoutHandler selector(const Fields& f) {
        std::string name = f.string("selector");
        if (name.empty()) return {};
        LayoutHandler handler;
        // Asked while the tree is being built, unlike the members, because buttons and menu items
        // are given their handler as they are made. An unresolved selector leaves the node in
        // place without an action.
        if (mOwner.resolver) handler = mOwner.resolver->onResolveSelector(name);
        if (!handler) {
            log(LogLevel::DEBUG,
                formatString("layout \"%s\": node %s: selector \"%s\" not resolved",
                             mSource.c_str(), f.path().c_str(), name.c_str()));
        }
        return handler;
    }

  private:
    RefPtr<Node> build(const Json& object, const std::string& path, Node* parent,
                       const std::string& parentKind, Size parentSize);
    RefPtr<Node> create(const std::string& kind, const Fields& f, const std::string& parentKind);
    void applyCommon(Node* node, const std::string& kind, const Fields& f, Size parentSize);
    Vec2 place(const Fields& f, Vec2 position, Size parentSize);

    RefPtr<Node> makeSprite(const Fields& f);
    RefPtr<Node> makeScale9(const Fields& f);
    RefPtr<Node> makeLabel(const Fields& f);
    RefPtr<Node> makeButton(const Fields& f);
    RefPtr<Node> makeMenuItemImage(const Fields& f);
    RefPtr<Node> makeMenuItemToggle(const Fields& f);
    RefPtr<Node> makeClipping(const Fields& f);
    RefPtr<Node> makeParticle(const Fields& f);
    RefPtr<Node> makeEditBox(const Fields& f);
    RefPtr<Node> makeScrollView(const Fields& f);
    // A menu item's three pictures from an object with "normal", "selected", "disabled".
    RefPtr<MenuItemImage> itemFromPictures(const Fields& f, const Json& pictures,
                                           const std::string& field);

    std::string mSource;
    Size mDesignSize;
    LayoutOwner mOwner;
    // Refers to the reader's own counter, so picture errors found here add to its total.
    int& mErrorCount;
    // Holds references, so a node that an owner's callback removes from the tree stays alive until
    // the later names have been offered.
    std::vector<std::pair<std::string, RefPtr<Node>>> mBindings;
};

RefPtr<Node> Builder::build(const Json& object, const std::string& path, Node* parent,
                            const std::string& parentKind, Size parentSize) {
    // Lives through the whole function, so that fields read by create and applyCommon count as
    // used when the unknown ones are listed below.
    Fields f(object, path);
    std::string kind = f.string("kind", "node");

    // The sheets are loaded before the node is created, so that its own frame names and those of
    // its children can be found. A sheet that cannot be read is logged and building goes on.
    if (const Json* sheets = f.array("spriteSheets")) {
        for (const Json& sheet : *sheets) {
            if (!sheet.is_string()) f.fail("spriteSheets", "expected an array of plist names");
            if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                    sheet.get<std::string>())) {
                pictureError(f, "spriteSheets",
                             "sprite sheet \"" + sheet.get<std::string>() + "\" cannot be read");
            }
        }
    }

    RefPtr<Node> node = create(kind, f, parentKind);
    // Comes after the builder, so a common field such as "size" or "anchor" overrides what the
    // builder or the node's class has set.
    applyCommon(node.get(), kind, f, parentSize);

    // Members are offered in document order: a node before its children.
    std::string name = f.string("name");
    if (!name.empty()) {
        node->setName(name);
        mBindings.emplace_back(name, node);
    }

    // Children: a scroll view holds them in its container; everyone else directly.
    Node* childParent = node.get();
    if (auto* scroll = dynamic_cast<ScrollView*>(node.get())) childParent = scroll->getContainer();
    if (const Json* children = f.array("children")) {
        std::map<std::string, int> seen;
        int index = 0;
        for (const Json& child : *children) {
            std::string childPath;
            if (!child.is_object()) {
                f.fail("children", formatString("child %d is not a node object", index));
            }
            auto nameIt = child.find("name");
            if (nameIt != child.end() && nameIt->is_string() &&
                !nameIt->get<std::string>().empty()) {
                // The path serves only the messages. A child named "title" gives "root/title", and
                // an unnamed label that is the third child gives "root/label[2]". A name or kind
                // of the wrong type is passed over here and becomes a fault when the child itself
                // is built.
                childPath = path + "/" + nameIt->get<std::string>();
            } else {
                auto kindIt = child.find("kind");
                std::string childKind = (kindIt != child.end() && kindIt->is_string())
                                            ? kindIt->get<std::string>()
                                            : "node";
                childPath = path + "/" + childKind + "[" + std::to_string(index) + "]";
            }
            // The size is read after applyCommon has settled it, so the children are placed
            // against the final size; in a scroll view that is the container's size and not the
            // view's. The result can be dropped because the child has already been added to its
            // parent.
            build(child, childPath, childParent, kind, childParent->getContentSize());
            ++index;
        }
    }

    // An unknown field is no fault, so a misspelt optional field shows up only in the debug log.
    for (const std::string& key : f.unusedKeys()) {
        log(LogLevel::DEBUG, formatString("layout \"%s\": node %s: unknown field \"%s\" ignored",
                                          mSource.c_str(), path.c_str(), key.c_str()));
    }

    // Attached last, when the subtree, z order and tag are complete; both values are passed on as
    // applyCommon left them. The root and a stencil come without a parent and are taken over by
    // the caller.
    if (parent) parent->addChild(node.get(), node->getLocalZOrder(), node->getTag());
    return node;
}

RefPtr<Node> Builder::create(const std::string& kind, const Fields& f,
                             const std::string& parentKind) {
    // rfind with position 0 is a starts-with test, so it covers both menu item kinds. The menu
    // must be the direct parent: an item inside a plain node inside a menu is a fault too.
    if (kind.rfind("menuItem", 0) == 0 && parentKind != "menu") {
        f.fail("kind", "a " + kind + " must be a child of a menu");
    }
    if (kind == "node") return Node::create();
    if (kind == "layer") return Layer::create();
    if (kind == "layerColor") {
        Color4B color(0, 0, 0, 255);
        f.color("color", color);
        // Without "opacity" the alpha of the colour stays. Both fields are used up here, which is
        // why applyCommon leaves them out for this kind.
        color.a = static_cast<uint8_t>(f.integer("opacity", color.a));
        return LayerColor::create(color);
    }
    if (kind == "sprite") return makeSprite(f);
    if (kind == "scale9") return makeScale9(f);
    if (kind == "label") return makeLabel(f);
    if (kind == "button") return makeButton(f);
    if (kind == "menu") return Menu::create();
    if (kind == "menuItemImage") return makeMenuItemImage(f);
    if (kind == "menuItemToggle") return makeMenuItemToggle(f);
    if (kind == "clipping") return makeClipping(f);
    if (kind == "particle") return makeParticle(f);
    if (kind == "editBox") return makeEditBox(f);
    if (kind == "scrollView") return makeScrollView(f);
    // Ends the whole read, since fail throws: an unknown kind is not replaced by a plain node.
    f.fail("kind", "unknown kind \"" + kind + "\"");
}

Vec2 Builder::place(const Fields& f, Vec2 p, Size parentSize) {
    enum { BOTTOM_LEFT, TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, CENTER, PERCENT };
    // The list repeats the order of the enum above, because choice returns the place in the list.
    int relative = f.choice(
        "relative", {"bottomLeft", "topLeft", "topRight", "bottomRight", "center", "percent"},
        BOTTOM_LEFT);
    // In a parent of 320 x 480, position [10, 20] becomes (10, 460) for topLeft, (310, 460) for
    // topRight, (310, 20) for bottomRight and (170, 260) for center. The corner cases measure
    // inwards from their corner, while center adds the offset to the middle.
    float w = parentSize.width, h = parentSize.height;
    switch (relative) {
        case TOP_LEFT:
            return {p.x, h - p.y};
        case TOP_RIGHT:
            return {w - p.x, h - p.y};
        case BOTTOM_RIGHT:
            return {w - p.x, p.y};
        case CENTER:
            return {w * 0.5f + p.x, h * 0.5f + p.y};
        case PERCENT:
            // The values are fractions of the parent and not 0..100: in 320 x 480, [0.5, 0.25]
            // gives (160, 120).
            return {w * p.x, h * p.y};
        default:
            return p;
    }
}

void Builder::applyCommon(Node* node, const std::string& kind, const Fields& f, Size parentSize) {
    // Layers fill the design the layout is read for (which tests may set apart from the director).
    if ((kind == "layer" || kind == "layerColor") && !f.has("size"))
        node->setContentSize(mDesignSize);
    // Takes the words "screen" and "parent" or a pair of numbers. Any other string ends in f.size
    // as a fault.
    if (const Json* size = f.find("size")) {
        if (size->is_string() && size->get<std::string>() == "screen") {
            node->setContentSize(mDesignSize);
        } else if (size->is_string() && size->get<std::string>() == "parent") {
            node->setContentSize(parentSize);
        } else if (kind != "scale9" && kind != "button" && kind != "editBox") {
            // Those three take their size as a preferred size in their builders.
            Size s;
            f.size("size", s);
            node->setContentSize(s);
        } else {
            // The value is only checked here. When "preferredSize" was given, the builder of a
            // button or scale9 did not look at "size", and a malformed one would go unnoticed
            // without this read.
            Size s;
            f.size("size", s);
        }
    }
    Vec2 anchor;
    if (f.vec2("anchor", anchor)) node->setAnchorPoint(anchor);

    Vec2 position;
    bool hasPosition = f.vec2("position", position);
    // The design-specific positions are read (and type-checked) whichever design runs.
    Vec2 p480, p568;
    bool has480 = f.vec2("position480", p480);
    bool has568 = f.vec2("position568", p568);
    // Rounded to the nearest whole number, so a height of 567.6 counts as 568. A design of any
    // other height than 480 or 568 uses the plain "position".
    int designHeight = static_cast<int>(mDesignSize.height + 0.5f);
    if (designHeight == 480 && has480) {
        position = p480;
        hasPosition = true;
    } else if (designHeight == 568 && has568) {
        position = p568;
        hasPosition = true;
    }
    // "relative" alone is enough to place the node. With none of the fields it keeps the position
    // it was created with.
    if (hasPosition || f.has("relative")) node->setPosition(place(f, position, parentSize));

    if (const Json* scale = f.find("scale")) {
        // The type is looked at by hand because one number scales both axes while a pair gives
        // each its own.
        if (scale->is_number()) {
            node->setScale(f.limited(*scale, "scale"));
        } else {
            auto s = f.numbersOf(*scale, "scale", 2, "a number or [sx, sy] numbers");
            node->setScale(s[0], s[1]);
        }
    }
    // These are set only when present, so the node's class keeps its own defaults for the rest.
    if (f.has("rotation")) node->setRotation(f.number("rotation", 0));
    if (f.has("z")) node->setLocalZOrder(f.integer("z", 0));
    if (f.has("tag")) node->setTag(f.integer("tag", 0));
    if (f.has("visible")) node->setVisible(f.boolean("visible", true));
    if (kind != "layerColor" && f.has("opacity")) {
        int opacity = f.integer("opacity", 255);
        // Tested before the cast, which would turn 256 into 0 and make the node invisible.
        if (opacity < 0 || opacity > 255) f.fail("opacity", "expected an integer 0..255");
        node->setOpacity(static_cast<uint8_t>(opacity));
    }
    Color4B color;
    if (kind != "layerColor" && f.color("color", color)) {
        // A node's colour has no alpha, so a fourth component is dropped here; transparency comes
        // from "opacity".
        node->setColor(Color3B(color.r, color.g, color.b));
    }
}

RefPtr<Node> Builder::makeSprite(const Fields& f) {
    RefPtr<Sprite> sprite = Sprite::create();
    RefPtr<SpriteFrame> frame;
    std::string image = f.string("image");
    std::string frameName = f.string("frame");
    // The two fields name the picture in different ways and neither takes precedence, so giving
    // both is a fault.
    if (!image.empty() && !frameName.empty()) f.fail("frame", "give either \"image\" or \"frame\"");
    if (!image.empty()) frame = picture(f, "image", image, true);
    if (!frameName.empty()) frame = picture(f, "frame", frameName, false);
    // Without a frame the sprite stays empty but still exists, so its name, position and children
    // work as usual.
    if (frame) sprite->setSpriteFrame(frame.get());
    if (f.has("flipX")) sprite->setFlippedX(f.boolean("flipX", false));
    if (f.has("flipY")) sprite->setFlippedY(f.boolean("flipY", false));
    return sprite;
}

RefPtr<Node> Builder::makeScale9(const Fields& f) {
    RefPtr<SpriteFrame> frame;
    std::string image = f.string("image");
    std::string frameName = f.string("frame");
    if (!image.empty() && !frameName.empty()) f.fail("frame", "give either \"image\" or \"frame\"");
    if (!image.empty()) frame = picture(f, "image", image, true);
    if (!frameName.empty()) frame = picture(f, "frame", frameName, false);
    Rect insets;
    bool hasInsets = f.rect("capInsets", insets);
    RefPtr<Scale9Sprite> sprite = Scale9Sprite::create();
    if (frame) sprite->setSpriteFrame(frame.get(), hasInsets ? insets : Rect::ZERO);
    Size preferred;
    // "preferredSize" wins: the || reads "size" only when the first is absent.
    if (f.size("preferredSize", preferred) || f.size("size", preferred)) {
        sprite->setPreferredSize(preferred);
    }
    return sprite;
}

RefPtr<Node> Builder::makeLabel(const Fields& f) {
    Size dimensions;
    f.size("dimensions", dimensions);
    // Only the upper bound is tested here, as f.size has refused negative values already. An
    // absent field leaves the default dimensions.
    if (dimensions.width > MAX_LABEL_EXTENT || dimensions.height > MAX_LABEL_EXTENT) {
        f.fail("dimensions", "a label's box is at most 4096 x 4096");
    }
    // The index is cast straight to the enum, so the names must stay in the order of
    // TextHAlignment, and those below in the order of TextVAlignment.
    auto h = static_cast<TextHAlignment>(f.choice("hAlign", {"left", "center", "right"}, 0));
    auto v = static_cast<TextVAlignment>(f.choice("vAlign", {"top", "center", "bottom"}, 0));
    RefPtr<Label> label =
        Label::createWithSystemFont(f.string("text"), f.string("fontName", "GillSans-Bold"),
                                    f.numberIn("fontSize", 12, 1, MAX_FONT_SIZE), dimensions, h, v);
    Color4B color;
    if (f.color("textColor", color)) label->setTextColor(color);
    // The inner keys are looked up directly in the object, so their faults are all reported under
    // the field "outline". An empty object gives a black outline one point wide.
    if (const Json* outline = f.object("outline")) {
        Color4B outlineColor(0, 0, 0, 255);
        if (const Json* c = outline->contains("color") ? &(*outline)["color"] : nullptr) {
            outlineColor = f.colorOf(*c, "outline");
        }
        auto widthIt = outline->find("width");
        int width = 1;
        if (widthIt != outline->end()) {
            if (!widthIt->is_number_integer()) f.fail("outline", "expected an integer \"width\"");
            // intOf rules out values beyond int first, so the range test below sees the number as
            // written. A width of 0 is accepted and gives no outline.
            width = f.intOf(*widthIt, "outline");
            if (width < 0 || width > MAX_OUTLINE) f.fail("outline", "expected a \"width\" 0..16");
        }
        label->enableOutline(outlineColor, width);
    }
    return label;
}

// Per-state values: a single value for the normal state or an object keyed by state name.
template <class Read>
void forStates(const Fields& f, const char* key, Read read) {
    const Json* v = f.find(key);
    if (!v) return;
    static const std::pair<const char*, Control::State> states[] = {
        {"normal", Control::State::NORMAL},
        {"highlighted", Control::State::HIGH_LIGHTED},
        {"disabled", Control::State::DISABLED},
        {"selected", Control::State::SELECTED}};
    // A plain value stands for the normal state: "title": "Play" means the same as "title":
    // {"normal": "Play"}. The type of the value is left for read to check.
    if (!v->is_object()) {
        read(*v, Control::State::NORMAL);
        return;
    }
    for (auto it = v->begin(); it != v->end(); ++it) {
        bool known = false;
        for (auto& [name, state] : states) {
            if (it.key() == name) {
                read(it.value(), state);
                known = true;
            }
        }
        // A misspelt state is a fault and ends the read, unlike an unknown field of a node, which
        // is only traced.
        if (!known) f.fail(key, "unknown state \"" + it.key() + "\"");
    }
}

RefPtr<Node> Builder::makeButton(const Fields& f) {
    RefPtr<ControlButton> button = ControlButton::create();
    Rect insets;
    bool hasInsets = f.rect("capInsets", insets);
    std::string fontName = f.string("fontName", "GillSans-Bold");
    float fontSize = f.numberIn("fontSize", 12, 1, MAX_FONT_SIZE);
    button->setTitleFontName(fontName);
    button->setTitleFontSize(fontSize);
    forStates(f, "background", [&](const Json& v, Control::State state) {
        if (!v.is_string()) f.fail("background", "expected a picture name");
        RefPtr<SpriteFrame> frame = namedPicture(f, "background", v.get<std::string>());
        RefPtr<Scale9Sprite> sprite = Scale9Sprite::create();
        // If the picture is missing, the state still gets an empty background sprite, and the
        // error has been logged by namedPicture.
        if (frame) sprite->setSpriteFrame(frame.get(), hasInsets ? insets : Rect::ZERO);
        button->setBackgroundSpriteForState(sprite.get(), state);
    });
    forStates(f, "title", [&](const Json& v, Control::State state) {
        if (!v.is_string()) f.fail("title", "expected a string");
        button->setTitleForState(v.get<std::string>(), state);
    });
    forStates(f, "titleColor", [&](const Json& v, Control::State state) {
        Color4B c = f.colorOf(v, "titleColor");
        // Title colours carry no alpha, so a fourth component is dropped.
        button->setTitleColorForState(Color3B(c.r, c.g, c.b), state);
    });
    Size preferred;
    if (f.size("preferredSize", preferred) || f.size("size", preferred)) {
        button->setPreferredSize(preferred);
    }
    if (f.has("zoomOnTouchDown")) button->setZoomOnTouchDown(f.boolean("zoomOnTouchDown", true));
    if (f.has("enabled")) button->setEnabled(f.boolean("enabled", true));
    if (f.has("selected")) button->setSelected(f.boolean("selected", false));
    // Without a resolved handler nothing is registered, and the button works without an action.
    if (LayoutHandler handler = selector(f)) {
        // The handler is captured by value because the local variable ends with this block while
        // the button keeps the lambda. The event type is dropped, so the same kind of handler
        // serves buttons and menu items.
        button->addHandlerForControlEvents(
            [handler](Ref* sender, Control::EventType) { handler(sender); },
            Control::EventType::TOUCH_UP_INSIDE);
    }
    return button;
}

RefPtr<MenuItemImage> Builder::itemFromPictures(const Fields& f, const Json& pictures,
                                                const std::string& field) {
    if (!pictures.is_object())
        f.fail(field, "expected an object of \"normal\", \"selected\", \"disabled\"");
    RefPtr<SpriteFrame> frames[3];
    // The order fixes the meaning of frames[0], [1] and [2] in the call at the end.
    const char* keys[3] = {"normal", "selected", "disabled"};
    for (int i = 0; i < 3; ++i) {
        auto it = pictures.find(keys[i]);
        // A state that is left out keeps a null frame and is no error.
        if (it == pictures.end()) continue;
        if (!it->is_string())
            f.fail(field, std::string("\"") + keys[i] + "\": expected a picture name");
        frames[i] = namedPicture(f, field, it->get<std::string>());
    }
    auto spriteOf = [](const RefPtr<SpriteFrame>& frame) -> Sprite* {
        return frame ? Sprite::createWithSpriteFrame(frame.get()) : nullptr;
    };
    Sprite* normal = spriteOf(frames[0]);
    // The normal state gets an empty sprite when it has no picture, whereas the other two are
    // passed on as null.
    if (!normal) normal = Sprite::create();
    return MenuItemImage::createWithSprites(normal, spriteOf(frames[1]), spriteOf(frames[2]));
}

RefPtr<Node> Builder::makeMenuItemImage(const Fields& f) {
    // A menu item has its pictures as fields of the node itself, while a toggle has a list of
    // objects. Gathering the fields into one object lets itemFromPictures serve both, and reading
    // them with f.string checks them and marks them as used.
    Json pictures = Json::object();
    for (const char* key : {"normal", "selected", "disabled"}) {
        std::string name = f.string(key);
        if (!name.empty()) pictures[key] = name;
    }
    RefPtr<MenuItemImage> item = itemFromPictures(f, pictures, "normal");
    if (LayoutHandler handler = selector(f)) item->setCallback(handler);
    if (f.has("enabled")) item->setEnabled(f.boolean("enabled", true));
    return item;
}

RefPtr<Node> Builder::makeMenuItemToggle(const Fields& f) {
    RefPtr<MenuItemToggle> toggle = MenuItemToggle::create();
    const Json* items = f.array("items");
    // An empty toggle is refused because even the default index 0 needs an item to point to.
    if (!items || items->empty()) f.fail("items", "a toggle needs at least one item");
    for (const Json& pictures : *items) {
        toggle->addSubItem(itemFromPictures(f, pictures, "items").get());
    }
    int index = f.integer("selectedIndex", 0);
    // With three items, 0 to 2 are valid and 3 is a fault. The test comes before the cast to
    // unsigned, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(items->size())) {
        f.fail("selectedIndex", "index out of range of \"items\"");
    }
    toggle->setSelectedIndex(static_cast<unsigned>(index));
    // Set after the starting index, so choosing that item cannot call the owner while the tree is
    // still being built.
    if (LayoutHandler handler = selector(f)) toggle->setCallback(handler);
    if (f.has("enabled")) toggle->setEnabled(f.boolean("enabled", true));
    return toggle;
}

RefPtr<Node> Builder::makeClipping(const Fields& f) {
    RefPtr<ClippingNode> clip = ClippingNode::create();
    if (const Json* stencil = f.object("stencil")) {
        // The stencil goes through build like any other node, so it may have children and names,
        // but it is attached by setStencil and not as a child. Its parent size is zero: "center"
        // with [5, 5] stays at (5, 5), and a "parent" size is empty. As this runs inside create,
        // its names are noted before that of the clipping node.
        RefPtr<Node> node = build(*stencil, f.path() + "/stencil", nullptr, "clipping", Size::ZERO);
        clip->setStencil(node.get());
    }
    float threshold = f.number("alphaThreshold", 1);
    if (threshold < 0 || threshold > 1) f.fail("alphaThreshold", "expected a number 0..1");
    clip->setAlphaThreshold(threshold);
    clip->setInverted(f.boolean("inverted", false));
    return clip;
}

RefPtr<Node> Builder::makeParticle(const Fields& f) {
    std::string file = f.string("file");
    if (file.empty()) f.fail("file", "a particle needs its \"file\"");
    // This and the position type are read before the file is looked up, so they are checked and
    // count as used even when an empty node takes the particle's place.
    bool autoRemove = f.boolean("autoRemove", false);
    int positionType = f.choice("positionType", {"free", "relative", "grouped"}, 0);
    if (FileUtils::getInstance()->fullPathForFilename(file).empty()) {
        pictureError(f, "file", "particle file \"" + file + "\" not found");
        // A plain node stands in, so the name, the position and the children still work and the
        // rest of the layout loads.
        return Node::create();
    }
    RefPtr<ParticleSystemQuad> particle = ParticleSystemQuad::create(file);
    if (!particle) {
        pictureError(f, "file", "particle file \"" + file + "\" cannot be read");
        return Node::create();
    }
    particle->setAutoRemoveOnFinish(autoRemove);
    particle->setPositionType(static_cast<ParticleSystem::PositionType>(positionType));
    return particle;
}

RefPtr<Node> Builder::makeEditBox(const Fields& f) {
    Size size;
    // The size is required because EditBox::create takes it and stretches the background to it.
    if (!f.size("size", size)) f.fail("size", "an edit box needs its \"size\"");
    RefPtr<Scale9Sprite> background = Scale9Sprite::create();
    if (RefPtr<SpriteFrame> frame = pictureField(f, "background")) {
        background->setSpriteFrame(frame.get(), Rect::ZERO);
    }
    RefPtr<EditBox> box = EditBox::create(size, background.get());
    box->setPlaceHolder(f.string("placeholder"));
    box->setText(f.string("text"));
    // Set after the text, which setMaxLength then shortens: "abcdef" with a limit of 4 ends as
    // "abcd". Without the field the box keeps its default of no limit.
    if (f.has("maxLength")) box->setMaxLength(f.integer("maxLength", -1));
    box->setFontName(f.string("fontName", "GillSans-Bold"));
    box->setFontSize(f.numberIn("fontSize", 18, 1, MAX_FONT_SIZE));
    Color4B color;
    if (f.color("fontColor", color)) box->setFontColor(color);
    if (f.color("placeholderColor", color)) box->setPlaceholderFontColor(color);
    box->setReturnType(static_cast<EditBox::KeyboardReturnType>(
        f.choice("returnType", {"default", "done", "send", "search", "go"}, 0)));
    // The index is cast to the enum, so both orders must agree: "phone" is index 3, which is
    // PHONE_NUMBER. The text set above is not filtered by the mode, since setText does not apply
    // it.
    box->setInputMode(static_cast<EditBox::InputMode>(f.choice(
        "inputMode", {"any", "email", "numeric", "phone", "url", "decimal", "singleLine"}, 0)));
    return box;
}

RefPtr<Node> Builder::makeScrollView(const Fields& f) {
    Size viewSize;
    if (!f.size("viewSize", viewSize)) f.fail("viewSize", "a scroll view needs its \"viewSize\"");
    RefPtr<ScrollView> view = ScrollView::create(viewSize);
    Size containerSize;
    // Done before build reads the container's size, against which it places the children.
    if (f.size("containerSize", containerSize)) view->setContainerSize(containerSize);
    // The fallback 1 is the second name in the list, so a view without "direction" scrolls
    // vertically.
    view->setDirection(static_cast<ScrollView::Direction>(
        f.choice("direction", {"horizontal", "vertical", "both"}, 1)));
    if (f.has("bounce")) view->setBounceable(f.boolean("bounce", true));
    return view;
}

}  // namespace

LayoutReader::LayoutReader() = default;
LayoutReader::~LayoutReader() = default;

void LayoutReader::setDesignSize(const Size& size) {
    mDesignSize = size;
    // A separate flag records that a size was given, so no size value has to stand for "not set".
    mHasDesignSize = true;
}

Size LayoutReader::currentDesignSize() const {
    if (mHasDesignSize) return mDesignSize;
    // Asked anew at each read, so a changed window size applies from the next layout on.
    return Director::getInstance()->getWinSize();
}

Node* LayoutReader::readNodeFromFile(const std::string& layoutName, Ref* owner) {
    return readNodeFromFile(layoutName, LayoutOwner::of(owner));
}

Node* LayoutReader::readNodeFromFile(const std::string& layoutName, const LayoutOwner& owner) {
    StartupTrace::Scope timed("layouts");
    std::string fileName = layoutName;
    // The length test comes first because size() - 5 would wrap around for a shorter name. "shop"
    // becomes "shop.json", and "shop.json" stays as it is.
    if (fileName.size() < 5 || fileName.compare(fileName.size() - 5, 5, ".json") != 0) {
        fileName += ".json";
    }
    std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (path.empty()) {
        ++mErrorCount;
        logError("layout \"%s\": file not found", fileName.c_str());
        return nullptr;
    }
    std::string text = FileUtils::getInstance()->getStringFromFile(path);
    // The short file name is passed on and not the full path, so this is the name that appears in
    // the messages.
    return readNodeFromText(text, fileName, owner);
}

Scene* LayoutReader::readSceneFromFile(const std::string& layoutName, Ref* owner) {
    return readSceneFromFile(layoutName, LayoutOwner::of(owner));
}

Scene* LayoutReader::readSceneFromFile(const std::string& layoutName, const LayoutOwner& owner) {
    Node* root = readNodeFromFile(layoutName, owner);
    // A failed read gives no scene at all rather than an empty one; the error has already been
    // logged.
    if (!root) return nullptr;
    Scene* scene = Scene::create();
    // By now the members are bound and the listener has run, so onNodeLoaded sees the root before
    // it belongs to a scene.
    scene->addChild(root);
    return scene;
}

Node* LayoutReader::readNodeFromText(const std::string& text, const std::string& sourceName,
                                     const LayoutOwner& owner) {
    std::string error;
    // The Builder works on references into the document. Holding the shared_ptr for the whole read
    // keeps it alive even if an owner's callback reads another layout and so empties the store.
    const std::shared_ptr<const Json> document = parseLayout(text, sourceName, &error);
    if (!document) {
        ++mErrorCount;
        // The text goes in as an argument and not as the format, since it may contain percent
        // signs.
        logError("%s", error.c_str());
        return nullptr;
    }

    Builder builder(sourceName, currentDesignSize(), owner, mErrorCount);
    RefPtr<Node> root;
    try {
        // When this throws, the half-built nodes are let go as the RefPtrs unwind, and no member
        // has been offered yet.
        root = builder.buildRoot(*document);
    } catch (const LayoutFault& fault) {
        ++mErrorCount;
        if (fault.field.empty()) {
            logError("layout \"%s\": node %s: %s", sourceName.c_str(), fault.path.c_str(),
                     fault.message.c_str());
        } else {
            logError("layout \"%s\": node %s: field \"%s\": %s", sourceName.c_str(),
                     fault.path.c_str(), fault.field.c_str(), fault.message.c_str());
        }
        return nullptr;
    } catch (const std::exception& e) {
        // A value out of a numeric type's range and the like: still one error, never a crash.
        ++mErrorCount;
        logError("layout \"%s\": %s", sourceName.c_str(), e.what());
        return nullptr;
    }

    // Members are bound before the loaded callback, so the listener can already use them in
    // onNodeLoaded.
    builder.bindMembers();
    if (owner.listener) owner.listener->onNodeLoaded(root.get());
    // The root came from a create(): the autorelease pool keeps it until the end of the frame.
    return root.get();
}

}  // namespace engine
