// The built resources, read the way the game reads them: every listed picture resolves at both
// resolutions, the sheets load whole, and the particle files find their textures.
#include <cmath>
#include <set>

#include "engine/base/Ref.h"
#include "engine/ui/ParticleSystemQuad.h"
#include "tests/unit/art/ArtTestSupport.h"

namespace {

using arttest::BuiltArtTest;

TEST_F(BuiltArtTest, EveryPictureResolvesAtBothResolutions) {
    for (const arttest::Resolution& res : arttest::RESOLUTIONS) {
        SCOPED_TRACE(res.folder);
        // This also empties the frame and texture caches, so pictures from the first resolution
        // cannot answer for the second. The sheets must therefore be loaded again in each round.
        useResolution(res);
        auto* frames = engine::SpriteFrameCache::getInstance();
        for (const char* sheet : arttest::SHEETS) {
            EXPECT_TRUE(frames->addSpriteFramesWithFile(sheet)) << sheet;
        }
        size_t onSheets = 0;
        for (const artc::ArtItem& item : mManifest.items()) {
            // Manifest sizes are in points, so 10 by 12 is expected as 20 by 24 pixels at scale 2.
            // Rounding, not truncating, keeps a product just under a whole number from losing a
            // pixel.
            const int wide = static_cast<int>(std::lround(item.width * res.scale));
            const int high = static_cast<int>(std::lround(item.height * res.scale));
            if (!item.sheet.empty()) {
                ++onSheets;
                engine::SpriteFrame* frame = frames->getSpriteFrameByName(item.name);
                // ASSERT ends the test here because the next lines use the frame. The size checks
                // are EXPECTs, so one run can report several wrong sizes.
                ASSERT_NE(frame, nullptr) << item.name;
                EXPECT_EQ(frame->getRectInPixels().size.width, wide) << item.name;
                EXPECT_EQ(frame->getRectInPixels().size.height, high) << item.name;
                // Game code works in points: the frame is its manifest size at every resolution.
                EXPECT_FLOAT_EQ(frame->getOriginalSize().width, item.width) << item.name;
            } else {
                std::string path = engine::FileUtils::getInstance()->fullPathForFilename(item.name);
                ASSERT_FALSE(path.empty()) << item.name;
                // An item with a folder of its own is looked for there at both resolutions, the
                // others in the folder of the current one.
                std::string folder = item.folder.empty() ? res.folder : item.folder;
                // The slashes on both sides matter: "resources-iphone" is the beginning of
                // "resources-iphonehd", so without them a picture from the wrong folder would
                // pass.
                EXPECT_NE(path.find("/" + folder + "/"), std::string::npos) << path;
                engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(path);
                ASSERT_NE(texture, nullptr) << path;
                // A picture with its own folder is the same file at both resolutions, so its pixel
                // width cannot follow the scale and is not checked.
                if (item.folder.empty()) {
                    EXPECT_EQ(texture->getPixelsWide(), wide) << item.name;
                }
            }
        }
        // Each listed frame was found above and the manifest refuses a name listed twice, so a
        // larger count can only come from frames that no item lists.
        EXPECT_EQ(frames->getSpriteFrameCount(), onSheets) << "a sheet holds unlisted frames";
    }
    // Errors are gathered over both rounds. front() is evaluated only when the check fails, so it
    // is not called on an empty list.
    EXPECT_TRUE(mErrors.empty()) << mErrors.front();
}

TEST_F(BuiltArtTest, NamesTheGameAsksForAreListed) {
    // The names the rules, the play screen and the menus build at run time (formats filled in).
    std::vector<std::string> wanted = {"block20_sleeping",
                                       "block20_mew_mouse",
                                       "block20_mew_text_ja",
                                       "block20_mew_text_en",
                                       "block_sp_colorchange",
                                       "block_sp_line_horizontal",
                                       "block_sp_line_vertical",
                                       "block_sp_bomb1",
                                       "block_sp_bomb2",
                                       "block_sp_colorbomb",
                                       "block1_bomb2.png",
                                       "block_sp_line_diagonal.png",
                                       "block_obstacle_01",
                                       "block_goal",
                                       "bg_common01_wall_block",
                                       "bg_common02_repeat",
                                       "drop_icon_mode_endless",
                                       "drop_icon_mode_relax",
                                       "drop_bg_item",
                                       "drop_icon_item_number",
                                       "star_on",
                                       "star_off",
                                       "life_heart_on",
                                       "life_heart_off",
                                       "icon_sound_on",
                                       "icon_sound_off",
                                       "icon_top_googlegameservice",
                                       "tutorial_point",
                                       "textarea",
                                       "img_update",
                                       "txt_slash",
                                       "bg_list_locked",
                                       "mission_mask_ranking.png"};
    // Two digits with a leading zero, block20_01 to block20_12. A name built without the zero
    // would not match.
    for (int i = 1; i <= 12; ++i) wanted.push_back(engine::formatString("block20_%02d", i));
    for (int d = 0; d <= 9; ++d) {
        // The .png ending is part of the listed name: it marks a picture that is a file of its own
        // and not a frame on a sheet.
        for (const char* f : {"drop_num_score_%d", "drop_num_lv_%d", "num_score_big_%d",
                              "num_large_%d", "num_medium_%d.png"}) {
            wanted.push_back(engine::formatString(f, d));
        }
    }
    for (int i = 1; i <= 6; ++i) wanted.push_back(engine::formatString("loading%02d.png", i));
    for (int i = 1; i <= 5; ++i) wanted.push_back(engine::formatString("bg_list%02d", i));
    for (const char* lang : {"ja", "en"}) {
        for (const char* f :
             {"telop_start_%s", "telop_complete_%s", "telop_failed_%s", "telopmini_clearbonus_%s",
              "txt_best_%s", "txt_line_%s", "txt_mode_timeattack_%s", "txt_mode_endless_%s",
              "txt_mode_relax_%s"}) {
            wanted.push_back(engine::formatString(f, lang));
        }
        for (const char* mode : {"timeattack", "endless", "relax"}) {
            for (int s = 1; s <= 5; ++s) {
                // Three modes, five stages and two languages make 30 names, such as
                // txt_endless_stage03_ja.
                wanted.push_back(engine::formatString("txt_%s_stage%02d_%s", mode, s, lang));
            }
        }
    }
    // Only the manifest is consulted here, so no resolution is set up. That the listed pictures
    // were really built is checked by the test above.
    std::set<std::string> listed;
    for (const artc::ArtItem& item : mManifest.items()) listed.insert(item.name);
    // EXPECT lets the loop go on, so one run names every missing picture.
    for (const std::string& name : wanted) EXPECT_TRUE(listed.count(name)) << name;
}

TEST_F(BuiltArtTest, ParticleFilesLoadWithTheirTextures) {
    // The particle files are given by bare name and are found through the search paths set here,
    // so this has to come before the first create. Only the double resolution is tried.
    useResolution(arttest::RESOLUTIONS[1]);
    for (const char* file : {"light_candy.plist", "ring_candy.plist", "match_big.plist",
                             "sp_normal.plist", "result.plist"}) {
        engine::ParticleSystem* particles = engine::ParticleSystemQuad::create(file);
        ASSERT_NE(particles, nullptr) << file;
        // Checked apart from the system itself, so that a particle file which loads but ends up
        // without its picture is reported as such.
        EXPECT_NE(particles->getTexture(), nullptr) << file;
    }
    // Objects still waiting in the pool are released before the errors are checked, so a line
    // logged while they go also fails the test.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_TRUE(mErrors.empty()) << mErrors.front();
}

}  // namespace
