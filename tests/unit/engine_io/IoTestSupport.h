// Shared fixtures of the file and store tests: a scratch folder and a log recorder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "tests/TestFiles.h"
#include "tests/unit/LogRecorder.h"

namespace iotest {

// A fresh folder under the system temp folder, removed with its content at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dp-io-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        mPath = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    // Absolute path of `name` inside the folder.
    std::string path(const std::string& name = "") const { return mPath + "/" + name; }
    // Writes `content` to `name` (creating folders on the way); returns the full path.
    std::string write(const std::string& name, const std::string& content) const {
        std::filesystem::path full = path(name);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }
    std::vector<std::string> list() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string mPath;
};

// Records error lines for the life of the object.
using ErrorLog = LogRecorder;

using testfiles::readFile;

}  // namespace iotest
