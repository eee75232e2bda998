// The launch's choice of design size, resource folder and content scale from the frame, and how
// it is applied to the director and the file lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/shell/LaunchResolution.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

using engine::Size;

TEST(LaunchResolution, DesignSizeFolderAndScaleFollowTheFrame) {
    const struct {
        float width, height;
        bool oldDevice;  // the host's answer
        Size design;
        const char* folder;
        float scale;
    } cases[] = {
        {1080, 1920, false, {320, 568}, "resources-iphonehd", 2},  // ratio 1.7778
        {800, 1280, false, {320, 480}, "resources-iphonehd", 2},   // ratio 1.6, API level 17+
        {800, 1280, true, {320, 480}, "resources-iphone", 1},      // an old system
        // The host counts frames up to 540 wide as old devices.
        {540, 960, true, {320, 568}, "resources-iphone", 1},
        {320, 480, true, {320, 480}, "resources-iphone", 1},
        // Exactly 1.775 in float is tall; just under is not.
        {400, 710, true, {320, 568}, "resources-iphone", 1},
        {400, 709.9f, true, {320, 480}, "resources-iphone", 1},
        {640, 1136, false, {320, 568}, "resources-iphonehd", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.oldDevice ? " old" : ""));
        const LaunchResolution r = LaunchResolution::choose({c.width, c.height}, c.oldDevice);
        EXPECT_EQ(r.designSize, c.design);
        EXPECT_EQ(r.resolutionDirectory, c.folder);
        EXPECT_EQ(r.contentScaleFactor, c.scale);
        EXPECT_EQ(r.resourceSize, c.design * c.scale);
    }
}

TEST(LaunchResolution, ApplySetsTheDirectorAndTheFileLookup) {
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setFrameSize(1080, 1920);
    LaunchResolution::choose({1080, 1920}, false).apply();
    EXPECT_EQ(director->getDesignResolutionSize(), Size(320, 568));
    EXPECT_EQ(director->getResolutionPolicy(), engine::ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getContentScaleFactor(), 2);
    // The whole design area stays visible: 1080/320 is the smaller scale, bands above and below.
    EXPECT_FLOAT_EQ(director->getScaleX(), 1080.f / 320.f);
    EXPECT_GT(director->getViewPortRect().origin.y, 0);
    auto* files = engine::FileUtils::getInstance();
    EXPECT_EQ(files->getSearchPaths(), std::vector<std::string>{"Published-iOS/"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), std::vector<std::string>{"resources-iphonehd/"});
    director->reset();
}
