// Small helpers the kit's tests share: the fixture folder, a log recorder, and a fresh store with
// the options and a recording player.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/shell/GameOptions.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "tests/unit/LogRecorder.h"

namespace shelltest {

// tests/unit/shell/fixtures of the source tree.
inline std::string fixturesDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/unit/shell/fixtures";
}

inline std::string sourceDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return root ? root : ".";
}

using ::LogRecorder;

// A fresh store in a folder of its own, the options read from it, and a recording player.
class OptionsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        mDir = std::filesystem::temp_directory_path() /
               ("shell_tests_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        ASSERT_TRUE(engine::KeyValueStore::getInstance()->open((mDir / "store.sqlite").string()));
        GameOptions::getInstance()->load();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        mAudio = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
    }
    void TearDown() override {
        engine::AudioEngine::setInstance(nullptr);
        engine::KeyValueStore::getInstance()->close();
        std::filesystem::remove_all(mDir);
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const auto& call : mAudio->getCalls()) names.push_back(call.method);
        return names;
    }

    std::filesystem::path mDir;
    engine::RecordingAudioEngine* mAudio = nullptr;
    GameOptions* mOptions = GameOptions::getInstance();
    Sound* mSound = Sound::getInstance();
};

}  // namespace shelltest
