// A game user on a manual clock with a private store and the desktop host's handlers, for the
// account's table tests: no server, no screen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"

namespace accounttest {

// 2026-03-29 00:30:00 UTC: a Sunday when Europe changes to summer time.
constexpr double START = 1774744200.0;

class AccountTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh user read from the store as it is now.
    GameUser* user();
    // Sets the last server time received to `seconds` (UTC), received now.
    void setServerClock(long seconds);
    const std::vector<std::string>& errors() const { return mErrors; }

    engine::ManualClock clock{START};
    std::filesystem::path dir;

  private:
    std::vector<std::string> mErrors;
    engine::LogSink mPrevious;
};

// The built resources (sheets and layouts) when they are there, else the sources.
std::string resourceRoot();
// "YYYY-MM-DD" and "HH:MM:SS" of a UTC second.
std::pair<std::string, std::string> utcTexts(long seconds);

}  // namespace accounttest
