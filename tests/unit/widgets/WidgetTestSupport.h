// Shared set-up of the widget tests: a running screen (from the scene-base tests) with the
// game's layouts and built art found through the search paths, a private writable folder, a
// recording audio player and the language of the case.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/LocalizedString.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "tests/unit/screen/ScreenTestSupport.h"

namespace widgettest {

// Builds the environment that widget tests run in: where resources are looked up, a scratch folder
// with an open key-value store, an audio player that records, and a Japanese default language. The
// fixture's SetUp puts these in place before the base screen test starts, and TearDown stops the
// screen first, then takes them away.
inline std::string resourceRoot() {
#ifdef DP_BUILD_RESOURCES
    // The build folder counts only if it holds resources-iphone; otherwise the source tree is
    // used, or "./resources" when DP_SOURCE_DIR is unset.
    if (std::filesystem::exists(std::filesystem::path(DP_BUILD_RESOURCES) / "resources-iphone")) {
        return DP_BUILD_RESOURCES;
    }
#endif
    const char* source = std::getenv("DP_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources";
}

class WidgetTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(resourceRoot());
        files->setSearchPaths({"Published-iOS"});
        files->setSearchResolutionsOrder({"resources-iphone"});
        // The process id keeps test programs running side by side out of each other's folder.
        writableDir =
            std::filesystem::temp_directory_path() / ("widget_tests_" + std::to_string(getpid()));
        std::filesystem::create_directories(writableDir);
        files->setWritablePath(writableDir.string() + "/");
        ASSERT_TRUE(
            engine::KeyValueStore::getInstance()->open((writableDir / "store.sqlite").string()));
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The raw pointer is taken before the move, which leaves audio empty. It owns nothing and
        // is null until SetUp reaches this line, so effectsPlayed() must not be called earlier.
        mAudio = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        setLanguage("ja");
        screentest::ScreenTest::SetUp();
        director()->setDesignResolutionSize(320, 568, engine::ResolutionPolicy::SHOW_ALL);
    }
    void TearDown() override {
        screentest::ScreenTest::TearDown();
        engine::AudioEngine::setInstance(nullptr);
        // The store's file lies in writableDir, so it is closed before the folder is removed.
        engine::KeyValueStore::getInstance()->close();
        std::filesystem::remove_all(writableDir);
        setLanguage("");
    }
    static void setLanguage(const std::string& lang) {
        DeviceLanguage::force(lang);
        LocalizedStrings::reset();
    }
    std::vector<std::string> effectsPlayed() const { return mAudio->getPlayedEffects(); }

    std::filesystem::path writableDir;

  private:
    engine::RecordingAudioEngine* mAudio = nullptr;
};

}  // namespace widgettest
