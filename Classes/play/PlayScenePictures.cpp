// The list of pictures the play screen and its rules use.
#include "Classes/play/PlayScenePictures.h"

#include <nlohmann/json.hpp>

#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/Piece.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonReader.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

namespace {

// Gathers the names of the play screen's pictures and makes sure the sprite frame cache can answer
// for them. collectPictureNames() walks the layout's JSON at any depth and takes string values
// only, so a picture field that holds an object is searched instead. names() adds the piece,
// digit, banner and single names to the same set, where duplicates fall together. loadFrames()
// loads the sheets before it looks up names(), so a blank is made only for a frame the sheets did
// not bring.
void collectPictureNames(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        for (const char* field : {"frame", "background", "normal"}) {
            auto it = node.find(field);
            if (it != node.end() && it->is_string()) names.insert(it->get<std::string>());
        }
        for (const auto& [key, value] : node.items()) collectPictureNames(value, names);
    } else if (node.is_array()) {
        for (const auto& value : node) collectPictureNames(value, names);
    }
}

}  // namespace

namespace PlayScenePictures {

std::set<std::string> names() {
    std::set<std::string> names;
    auto* files = engine::FileUtils::getInstance();
    const std::string layout = files->getStringFromFile(
        files->fullPathForFilename(std::string(PlayScene::LAYOUT_NAME) + ".json"));
    // A layout that cannot be parsed adds nothing; the fixed names below still go in.
    if (auto document = engine::readJson(layout, std::string(PlayScene::LAYOUT_NAME) + ".json")) {
        collectPictureNames(*document, names);
    }

    // The group number is static state shared with the game, so it is put back after the loop;
    // otherwise image set 20 would stay selected for whatever runs next.
    const int savedGroup = Piece::pieceGroupNo;
    Piece::pieceGroupNo = 20;
    for (int type = -21; type < 12; ++type) names.insert(Piece::getTypeFileName(type, false));
    Piece::pieceGroupNo = savedGroup;
    for (int digit = 0; digit < 10; ++digit) {
        for (const char* format : {"drop_num_score_%d", "drop_num_lv_%d", "num_score_big_%d"}) {
            names.insert(MyHelpers::formatString(format, digit));
        }
    }
    for (const char* lang : {"ja", "en"}) {
        for (const char* prefix : {"telop_start_", "telop_complete_", "telop_failed_",
                                   "telopmini_clearbonus_", "block20_mew_text_"}) {
            names.insert(std::string(prefix) + lang);
        }
    }
    for (const char* name : {"block20_sleeping", "block20_mew_mouse", "star_on",
                             "drop_icon_mode_endless", "drop_icon_mode_relax", "drop_bg_item",
                             "drop_icon_item_number", "bg_common01_wall_block", "tutorial_point"}) {
        names.insert(name);
    }
    return names;
}

size_t loadFrames(std::vector<engine::RefPtr<engine::SpriteFrame>>& held) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    auto* files = engine::FileUtils::getInstance();
    for (const char* sheet : {"02_Common.plist", "playScene.plist", "playScene2.plist"}) {
        if (!files->fullPathForFilename(sheet).empty()) cache->addSpriteFramesWithFile(sheet);
    }
    size_t standIns = 0;
    engine::RefPtr<engine::Texture2D> blank = engine::Texture2D::create(32, 32);
    for (const std::string& name : names()) {
        // Names ending in ".png" get no frame. The length test keeps size() - 4 from wrapping
        // below zero: "a.png" has 5 characters and is compared from position 1.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) continue;
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) {
            held.emplace_back(frame);
            continue;
        }
        engine::RefPtr<engine::SpriteFrame> frame = engine::SpriteFrame::create(blank.get());
        cache->addSpriteFrame(frame.get(), name);
        held.push_back(frame);
        ++standIns;
    }
    return standIns;
}

}  // namespace PlayScenePictures
