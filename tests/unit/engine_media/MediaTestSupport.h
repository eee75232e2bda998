// Shared fixture of the media tests: a scratch resource folder, captured log lines and fresh
// caches for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/HeadlessEngine.h"

namespace mediatest {

class MediaTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `rgba` (w * h * 4 bytes) as a PNG at root/name.
    void writePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba);
    // A w x h PNG of one colour.
    void writePng(const std::string& name, int w, int h, uint32_t rgbaColour = 0xff0000ff);
    void writeFile(const std::string& name, const std::string& bytes);
    std::string path(const std::string& name) const { return (mRoot / name).string(); }

    // Error lines logged since SetUp (or the last clearErrors()).
    std::vector<std::string> errors() const { return mEngine->errors(); }
    // Every line logged since SetUp (or the last clearErrors()).
    std::vector<std::string> lines() const { return mEngine->lines(); }
    void clearErrors() {
        mEngine->clearErrors();
        mEngine->clearLines();
    }

    std::filesystem::path mRoot;

  private:
    std::unique_ptr<engine::HeadlessEngine> mEngine;
};

// Counts lines that contain every one of `parts`.
size_t countContaining(const std::vector<std::string>& lines,
                       const std::vector<std::string>& parts);

}  // namespace mediatest
