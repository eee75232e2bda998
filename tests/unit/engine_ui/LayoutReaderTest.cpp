// The layout reader: every kind builds, the owner's callbacks see the right names in order,
// placement follows the design, and each kind of bad file gives exactly one precise error.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ParticleSystemQuad.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// Feeds JSON layouts to a LayoutReader and checks the node tree, the calls made to the owner and
// the error lines. Owner plays all three callback roles and records the calls in one list, so
// their order can be compared; it also keeps the named nodes for lookup. The fixture registers the
// sprite frames that the layouts mention and sets a design size of 320 x 480 before anything is
// read. A successful read resolves selectors, then binds members, then reports the root as loaded,
// while a malformed layout returns null and binds nothing.
class Owner : public Ref,
              public LayoutMemberAssigner,
              public LayoutSelectorResolver,
              public LayoutNodeLoadedListener {
  public:
    std::vector<std::string> calls;
    // A later read that binds the same name replaces the entry, so a test comparing two reads must
    // take the first pointer before it reads again.
    std::map<std::string, RefPtr<Node>> members;
    std::vector<std::string> clicks;

    bool onAssignMember(Ref* target, const std::string& name, Node* node) override {
        EXPECT_EQ(target, this);
        calls.push_back("member " + name);
        members[name] = node;
        // Declines one special name, which lets a test see how the reader treats a refused member.
        return name != "notMine";
    }
    LayoutHandler onResolveSelector(const std::string& name) override {
        calls.push_back("selector " + name);
        // An empty handler tells the reader that the owner does not know this selector.
        if (name == "unknown") return {};
        // The name is captured by value, since the handler runs on a later tap, long after this
        // call has returned.
        return [this, name](Ref*) { clicks.push_back(name); };
    }
    void onNodeLoaded(Node* root) override {
        calls.push_back("loaded");
        loadedRoot = root;
    }
    // Gives null both when the name was never bound and when the node is of another type, so a
    // check against null also proves which kind was built.
    template <class T>
    T* member(const std::string& name) {
        auto it = members.find(name);
        return it == members.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }
    Node* loadedRoot = nullptr;
};

class LayoutReaderTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        addFrame("btn", 60, 30);
        addFrame("icon_on", 20, 20);
        addFrame("icon_off", 20, 20);
        // The "screen" size and the positions measured from an edge or the centre are worked out
        // from this size, so it must be set before a read.
        mReader.setDesignSize(Size(320, 480));
    }
    LayoutOwner owner() {
        LayoutOwner o = LayoutOwner::of(&mOwner);
        // Set separately because without a listener the reader makes no loaded call, which the
        // tests on call order rely on.
        o.listener = &mOwner;
        return o;
    }
    Node* read(const std::string& json) {
        // The text is parsed directly, and the name given here is the one that appears in the
        // error lines.
        return mReader.readNodeFromText(json, "Test.json", owner());
    }

    // One reader serves every read of a test, so its error count adds up from read to read.
    LayoutReader mReader;
    Owner mOwner;
};

// One layout with a node of each kind. Names are the keys under which the test finds the nodes,
// and the values differ from what a plain node would have, so that a skipped field shows up in a
// check.
const char* const EVERY_KIND = R"({
  "kind": "layer", "name": "root", "size": "screen",
  "children": [
    { "kind": "node", "name": "plain", "size": [10, 10] },
    { "kind": "layerColor", "name": "shade", "color": "#102030", "opacity": 128 },
    { "kind": "sprite", "name": "logo", "image": "dot.png", "flipX": true },
    { "kind": "sprite", "name": "icon", "frame": "icon_on" },
    { "kind": "scale9", "name": "panel", "image": "panel.png", "capInsets": [10, 10, 10, 10],
      "preferredSize": [200, 100] },
    { "kind": "label", "name": "title", "text": "Hello", "fontName": "GillSans-Bold",
      "fontSize": 20, "hAlign": "center", "dimensions": [200, 0], "textColor": [255, 0, 0],
      "outline": { "color": "#000000", "width": 2 } },
    { "kind": "button", "name": "play", "selector": "onClickPlay", "position": [160, 240],
      "background": { "normal": "btn", "highlighted": "btn" }, "title": "Play",
      "titleColor": { "normal": "#FFFFFF", "disabled": "#808080" }, "preferredSize": [120, 50],
      "zoomOnTouchDown": false },
    { "kind": "menu", "name": "menu", "children": [
        { "kind": "menuItemImage", "name": "item", "normal": "btn", "selected": "icon_on",
          "selector": "onClickItem", "position": [50, 50] },
        { "kind": "menuItemToggle", "name": "sound", "selector": "onClickSound",
          "items": [ { "normal": "icon_off" }, { "normal": "icon_on" } ], "selectedIndex": 1,
          "position": [280, 450] }
    ] },
    { "kind": "clipping", "name": "clip", "alphaThreshold": 0.5, "inverted": true,
      "stencil": { "kind": "sprite", "image": "dot.png" },
      "children": [ { "kind": "sprite", "name": "picture", "frame": "btn" } ] },
    { "kind": "particle", "name": "sparks", "file": "spark.plist", "autoRemove": true,
      "positionType": "grouped" },
    { "kind": "editBox", "name": "nick", "size": [200, 30], "background": "btn",
      "placeholder": "Name:", "maxLength": 16, "fontColor": "#000000", "returnType": "done",
      "inputMode": "singleLine" },
    { "kind": "scrollView", "name": "scroll", "viewSize": [100, 100], "containerSize": [100, 300],
      "direction": "vertical", "bounce": false,
      "children": [ { "kind": "node", "name": "inside" } ] }
  ]
})";

TEST_F(LayoutReaderTest, EveryKindBuildsWithItsFields) {
    Node* root = read(EVERY_KIND);
    ASSERT_NE(root, nullptr);
    // The streamed part is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(mErrors.empty()) << mErrors.front();
    EXPECT_NE(mOwner.member<Layer>("root"), nullptr);
    // The size "screen" becomes the design size set in SetUp.
    EXPECT_EQ(root->getContentSize(), Size(320, 480));
    EXPECT_EQ(mOwner.member<Node>("plain")->getContentSize(), Size(10, 10));
    LayerColor* shade = mOwner.member<LayerColor>("shade");
    ASSERT_NE(shade, nullptr);
    // Each pair of hex digits in "#102030" is one channel.
    EXPECT_EQ(shade->getColor(), Color3B(0x10, 0x20, 0x30));
    EXPECT_EQ(shade->getOpacity(), 128);
    Sprite* logo = mOwner.member<Sprite>("logo");
    ASSERT_NE(logo, nullptr);
    // The layout gives no size for this sprite, so the 8 x 8 comes from the picture.
    EXPECT_EQ(logo->getContentSize(), Size(8, 8));
    EXPECT_TRUE(logo->isFlippedX());
    // The sprite must use the very frame object held by the cache, not an equal one.
    EXPECT_EQ(mOwner.member<Sprite>("icon")->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_on"));
    Scale9Sprite* panel = mOwner.member<Scale9Sprite>("panel");
    ASSERT_NE(panel, nullptr);
    // The preferred size decides here, whatever the size of the panel picture.
    EXPECT_EQ(panel->getContentSize(), Size(200, 100));
    EXPECT_EQ(panel->getCapInsets(), Rect(10, 10, 10, 10));
    Label* title = mOwner.member<Label>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Hello");
    EXPECT_EQ(title->getHorizontalAlignment(), TextHAlignment::CENTER);
    // A colour of three numbers gets full opacity, 255, as its fourth.
    EXPECT_EQ(title->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(title->getOutlineSize(), 2);
    ControlButton* play = mOwner.member<ControlButton>("play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getContentSize(), Size(120, 50));
    // The title was given as one plain string, so the highlighted state shows it as well.
    EXPECT_EQ(play->getTitleForState(Control::State::HIGH_LIGHTED), "Play");
    // Hex 80 is 128.
    EXPECT_EQ(play->getTitleColorForState(Control::State::DISABLED), Color3B(128, 128, 128));
    EXPECT_FALSE(play->getZoomOnTouchDown());
    EXPECT_NE(mOwner.member<Menu>("menu"), nullptr);
    EXPECT_NE(mOwner.member<MenuItemImage>("item"), nullptr);
    MenuItemToggle* sound = mOwner.member<MenuItemToggle>("sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getSelectedIndex(), 1u);
    ClippingNode* clip = mOwner.member<ClippingNode>("clip");
    ASSERT_NE(clip, nullptr);
    // The stencil has no name and therefore no member entry, so it is reached through the clipping
    // node.
    EXPECT_NE(dynamic_cast<Sprite*>(clip->getStencil()), nullptr);
    EXPECT_TRUE(clip->isInverted());
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.5f);
    // Unlike the stencil, the entries under "children" become real children of the clipping node.
    EXPECT_EQ(mOwner.member<Node>("picture")->getParent(), clip);
    ParticleSystemQuad* sparks = mOwner.member<ParticleSystemQuad>("sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(sparks->isAutoRemoveOnFinish());
    EXPECT_EQ(sparks->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EditBox* nick = mOwner.member<EditBox>("nick");
    ASSERT_NE(nick, nullptr);
    EXPECT_EQ(nick->getPlaceHolder(), "Name:");
    EXPECT_EQ(nick->getMaxLength(), 16);
    EXPECT_EQ(nick->getReturnType(), EditBox::KeyboardReturnType::DONE);
    EXPECT_EQ(nick->getInputMode(), EditBox::InputMode::SINGLE_LINE);
    ScrollView* scroll = mOwner.member<ScrollView>("scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getViewSize(), Size(100, 100));
    EXPECT_EQ(scroll->getContainerSize(), Size(100, 300));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::VERTICAL);
    // Children of a scroll view go into its container, which is the part that scrolls, and not
    // directly under the view.
    EXPECT_EQ(mOwner.member<Node>("inside")->getParent(), scroll->getContainer());
}

TEST_F(LayoutReaderTest, OwnerSeesSelectorsThenMembersInDocumentOrderThenLoaded) {
    // Nodes without a "kind" are built as plain nodes. The menu has no name, so the owner is not
    // asked about it.
    Node* root = read(R"({ "name": "top", "children": [
        { "kind": "button", "name": "a", "selector": "onClickA", "background": "btn" },
        { "kind": "menu", "children": [
            { "kind": "menuItemImage", "name": "b", "normal": "btn", "selector": "unknown" } ] },
        { "name": "notMine" } ] })");
    ASSERT_NE(root, nullptr);
    // Selectors for the whole tree come before the first member. Neither the empty handler for
    // "unknown" nor the refusal of "notMine" stops the read, and loaded is still the last call.
    EXPECT_EQ(mOwner.calls,
              (std::vector<std::string>{"selector onClickA", "selector unknown", "member top",
                                        "member a", "member b", "member notMine", "loaded"}));
    EXPECT_EQ(mOwner.loadedRoot, root);
    // The item is bound although its selector found no handler.
    EXPECT_EQ(mOwner.member<Node>("b")->getName(), "b");
}

TEST_F(LayoutReaderTest, ResolvedSelectorsFireOnTap) {
    Node* root = read(R"({ "kind": "layer", "children": [
        { "kind": "button", "selector": "onClickPlay", "background": "btn",
          "position": [100, 100] },
        { "kind": "menu", "children": [
            { "kind": "menuItemToggle", "selector": "onClickSound", "position": [200, 300],
              "items": [ { "normal": "icon_off" }, { "normal": "icon_on" } ] } ] } ] })");
    ASSERT_NE(root, nullptr);
    // Touches reach only nodes on the running scene, so the tree has to be added before the taps.
    scene()->addChild(root);
    tap(Vec2(100, 100));
    tap(Vec2(200, 300));
    // Each tap calls the handler resolved for the touched control, and the order of the list
    // follows the order of the taps.
    EXPECT_EQ(mOwner.clicks, (std::vector<std::string>{"onClickPlay", "onClickSound"}));
}

TEST_F(LayoutReaderTest, PlacementFollowsRelativeAndTheDesignHeight) {
    // One expected position for one named node at one design height.
    struct Case {
        const char* node;
        float designHeight;
        Vec2 expected;
    };
    // The same text is used for both heights, so any difference in a position comes from the
    // design size. The last node sits inside a 100 x 50 parent, to show that placement is relative
    // to the parent and not to the screen.
    const char* layout = R"({ "size": "screen", "children": [
        { "name": "plain", "position": [10, 20] },
        { "name": "top", "position": [10, 20], "relative": "topLeft" },
        { "name": "corner", "position": [10, 20], "relative": "topRight" },
        { "name": "right", "position": [10, 20], "relative": "bottomRight" },
        { "name": "centre", "position": [10, 20], "relative": "center" },
        { "name": "percent", "position": [0.5, 0.25], "relative": "percent" },
        { "name": "tall", "position": [10, 20], "position568": [10, 70] },
        { "name": "short", "position": [10, 20], "position480": [10, 5], "relative": "topLeft" },
        { "name": "inner", "size": [100, 50], "children": [
            { "name": "innerTop", "position": [0, 10], "relative": "topLeft" } ] } ] })";
    // A top edge subtracts y from the height: 480 - 20 = 460 and 568 - 20 = 548. A right edge
    // subtracts x: 320 - 10 = 310. The centre adds to the middle: 160 + 10 and 240 + 20. Percent
    // multiplies: 0.5 x 320 = 160 and 0.25 x 568 = 142. A position for one height replaces the
    // plain one at that height only, so "short" gives 480 - 5 = 475 but 568 - 20 = 548. "innerTop"
    // uses its parent's height: 50 - 10 = 40.
    const Case cases[] = {
        {"plain", 480, {10, 20}},    {"plain", 568, {10, 20}},     {"top", 480, {10, 460}},
        {"top", 568, {10, 548}},     {"corner", 480, {310, 460}},  {"right", 480, {310, 20}},
        {"centre", 480, {170, 260}}, {"percent", 568, {160, 142}}, {"tall", 480, {10, 20}},
        {"tall", 568, {10, 70}},     {"short", 480, {10, 475}},    {"short", 568, {10, 548}},
        {"innerTop", 568, {0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " at " + std::to_string(int(c.designHeight)));
        // Changed before the read, because nodes are placed while the layout is being built.
        mReader.setDesignSize(Size(320, c.designHeight));
        // Without this, a node left from the previous case could pass for a result of this one.
        mOwner.members.clear();
        ASSERT_NE(read(layout), nullptr);
        EXPECT_EQ(mOwner.member<Node>(c.node)->getPosition(), c.expected);
    }
}

TEST_F(LayoutReaderTest, CommonFieldsApply) {
    Node* root = read(R"({ "anchor": [0.5, 1], "scale": [2, 3], "rotation": 45, "tag": 7,
        "visible": false, "opacity": 10, "color": [1, 2, 3], "note": "ignored",
        "children": [ { "tag": 1, "z": 5 }, { "tag": 2, "z": -1 } ] })");
    ASSERT_NE(root, nullptr);
    // The unknown field "note" causes no error, so a layout may carry remarks.
    EXPECT_TRUE(mErrors.empty());
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0.5f, 1));
    // Two numbers set the axes separately.
    EXPECT_EQ(root->getScaleX(), 2);
    EXPECT_EQ(root->getScaleY(), 3);
    EXPECT_EQ(root->getRotation(), 45);
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(root->getOpacity(), 10);
    EXPECT_EQ(root->getColor(), Color3B(1, 2, 3));
    // The children have no names, so they are found by tag. Their "z" becomes the local order, and
    // negative values are accepted.
    EXPECT_EQ(root->getChildByTag(1)->getLocalZOrder(), 5);
    EXPECT_EQ(root->getChildByTag(2)->getLocalZOrder(), -1);
}

TEST_F(LayoutReaderTest, EachMalformedLayoutGivesOneErrorWithFileNodeAndField) {
    struct Case {
        const char* json;
        const char* expected;  // the whole error line
    };
    // In a path, a named node appears by name and an unnamed one by kind and index among its
    // siblings. The empty node in the fifth case takes index 0, so the menu item is number 1. The
    // top node is called root whatever its name. Columns count from 1 and bytes from 0, so the
    // brace after the stray comma is both column 32 and byte 31. A label's box has a limit of its
    // own: 1e6 passes the general range but not 4096. The "z" value is one more than the largest
    // 32-bit int.
    const Case cases[] = {
        {R"({ "children": [ { "name": "a", } ] })",
         "layout \"Test.json\": invalid JSON at line 1, column 32 (byte 31)"},
        {R"([1, 2])", "layout \"Test.json\": node root: the layout must be one node object"},
        {R"({ "children": [ { "name": "panel", "children": [
              { "name": "button1", "position": "middle" } ] } ] })",
         "layout \"Test.json\": node root/panel/button1: field \"position\": expected [x, y] "
         "numbers"},
        {R"({ "children": [ { "kind": "slider" } ] })",
         "layout \"Test.json\": node root/slider[0]: field \"kind\": unknown kind \"slider\""},
        {R"({ "children": [ {}, { "kind": "menuItemImage", "normal": "btn" } ] })",
         "layout \"Test.json\": node root/menuItemImage[1]: field \"kind\": a menuItemImage must "
         "be a child of a menu"},
        {R"({ "color": "#12345" })",
         "layout \"Test.json\": node root: field \"color\": expected a colour \"#RRGGBB\", found "
         "\"#12345\""},
        {R"({ "kind": "label", "hAlign": "middle" })",
         "layout \"Test.json\": node root: field \"hAlign\": expected one of left, center, right"},
        {R"({ "children": { "name": "x" } })",
         "layout \"Test.json\": node root: field \"children\": expected an array, found an object"},
        {R"({ "kind": "menu", "children": [ { "kind": "menuItemToggle", "name": "t",
              "items": [ { "normal": "btn" } ], "selectedIndex": 3 } ] })",
         "layout \"Test.json\": node root/t: field \"selectedIndex\": index out of range of "
         "\"items\""},
        {R"({ "tag": 1.5 })",
         "layout \"Test.json\": node root: field \"tag\": expected an integer, found a number"},
        // Numbers past the stated limits: beyond the float range they became infinity, a font
        // of 1000 points a huge glyph cache, a label box of 1e9 points a texture of exabytes.
        {R"({ "position": [1e39, 0] })",
         "layout \"Test.json\": node root: field \"position\": expected a number from -1e+06 "
         "to 1e+06"},
        {R"({ "scale": 1e300 })",
         "layout \"Test.json\": node root: field \"scale\": expected a number from -1e+06 to "
         "1e+06"},
        {R"({ "z": 2147483648 })",
         "layout \"Test.json\": node root: field \"z\": expected an integer within the int "
         "range"},
        {R"({ "kind": "label", "fontSize": 1000 })",
         "layout \"Test.json\": node root: field \"fontSize\": expected a number from 1 to 512"},
        {R"({ "kind": "label", "fontSize": 0 })",
         "layout \"Test.json\": node root: field \"fontSize\": expected a number from 1 to 512"},
        {R"({ "kind": "label", "dimensions": [1e6, 10] })",
         "layout \"Test.json\": node root: field \"dimensions\": a label's box is at most 4096 x "
         "4096"},
        {R"({ "kind": "label", "outline": { "width": 100000 } })",
         "layout \"Test.json\": node root: field \"outline\": expected a \"width\" 0..16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        mErrors.clear();
        mOwner.calls.clear();
        // First the case is read as a child of a sound parent: one bad node must make the whole
        // read fail, and the parent's name must not be bound.
        EXPECT_EQ(
            read(std::string(R"({ "name": "shouldNotBind", "children": [ )") + c.json + " ] }"),
            nullptr);
        // The wrapper above shifts paths; read the case alone for the exact message.
        mErrors.clear();
        // The calls are not cleared between the two reads, so the checks on them below cover both.
        EXPECT_EQ(read(c.json), nullptr);
        // This one has to stop the test, because the next line indexes the first entry.
        ASSERT_EQ(mErrors.size(), 1u);
        EXPECT_EQ(mErrors[0], c.expected);
        EXPECT_TRUE(mOwner.calls.empty() || std::find(mOwner.calls.begin(), mOwner.calls.end(),
                                                      "loaded") == mOwner.calls.end());
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix. Selector entries are not rejected, just members and loaded.
        for (const std::string& call : mOwner.calls)
            EXPECT_EQ(call.rfind("member", 0), std::string::npos);
    }
}

TEST_F(LayoutReaderTest, MissingPictureKeepsThePlaceholderAndLogsOnce) {
    // A frame that is not registered is no reason to give up the layout: the read still returns a
    // tree.
    Node* root = read(R"({ "children": [ { "kind": "sprite", "name": "bg", "frame": "bg_top",
        "size": [50, 60] } ] })");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_EQ(
        mErrors[0],
        "layout \"Test.json\": node root/bg: field \"frame\": sprite frame \"bg_top\" not found");
    // The sprite is built and bound under its name even without its picture, so an owner does not
    // get a null member.
    Sprite* bg = mOwner.member<Sprite>("bg");
    ASSERT_NE(bg, nullptr);
    // With no picture to measure, the size comes from the layout.
    EXPECT_EQ(bg->getContentSize(), Size(50, 60));
    // The reader's own count includes errors that did not stop the read.
    EXPECT_EQ(mReader.getErrorCount(), 1);
}

TEST_F(LayoutReaderTest, ALayoutReadAgainIsBuiltAfreshAndABadOneFailsEveryTime) {
    const std::string text = R"({ "name": "root", "children": [
        { "kind": "sprite", "name": "icon", "frame": "icon_on", "position": [5, 6] } ] })";
    Node* first = read(text);
    ASSERT_NE(first, nullptr);
    // Taken now because the next read replaces the member entry.
    Sprite* firstIcon = mOwner.member<Sprite>("icon");
    Node* second = read(text);
    ASSERT_NE(second, nullptr);
    Sprite* secondIcon = mOwner.member<Sprite>("icon");
    EXPECT_NE(first, second);
    ASSERT_NE(secondIcon, nullptr);
    EXPECT_NE(firstIcon, secondIcon) << "every read binds nodes of its own";
    // Each icon hangs under the root of its own read, so the second read has not moved nodes out
    // of the first tree.
    EXPECT_EQ(secondIcon->getParent(), second);
    EXPECT_EQ(secondIcon->getPosition(), Vec2(5, 6));
    EXPECT_EQ(firstIcon->getParent(), first);

    // Another text, however close, is read for what it says.
    std::string moved = text;
    // The new text has the same length and differs in two digits, so a reader that told texts
    // apart by length alone would return the old position.
    moved.replace(moved.find("[5, 6]"), 6, "[7, 8]");
    ASSERT_NE(read(moved), nullptr);
    EXPECT_EQ(mOwner.member<Sprite>("icon")->getPosition(), Vec2(7, 8));

    // The text breaks off after the colon. Reading it twice shows that a failure is reported again
    // and not silently remembered.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(read("{ \"name\": "), nullptr);
    EXPECT_EQ(mReader.getErrorCount(), 2);
    // Exactly two errors also means that the three good reads above logged none.
    EXPECT_EQ(mErrors.size(), 2u);
}

TEST_F(LayoutReaderTest, FilesAreFoundByBaseName) {
    // A separate owner keeps these calls apart from those recorded by the fixture's own owner.
    Owner fileOwner;
    // The name is given without its extension; the error line at the end shows that the reader
    // adds ".json".
    Node* root = mReader.readNodeFromFile("Sample", &fileOwner);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(fileOwner.member<ControlButton>("playButton"), nullptr);
    EXPECT_EQ(fileOwner.member<Sprite>("logo")->getPosition(), Vec2(160, 440));
    // The plain owner overload leaves the loaded call to the screen itself.
    EXPECT_EQ(std::count(fileOwner.calls.begin(), fileOwner.calls.end(), "loaded"), 0);
    // Binding the button's selector must not call the handler; that takes a tap.
    EXPECT_EQ(fileOwner.clicks.size(), 0u);

    // No owner is passed this time. The scene that comes back wraps the layout's root as its
    // single child.
    Scene* s = mReader.readSceneFromFile("Sample");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getChildrenCount(), 1u);

    EXPECT_EQ(mReader.readNodeFromFile("NoSuchLayout"), nullptr);
    // One error in total, so reading the sample twice logged nothing and the absent layout logged
    // once.
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_EQ(mErrors[0], "layout \"NoSuchLayout.json\": file not found");
}

}  // namespace
