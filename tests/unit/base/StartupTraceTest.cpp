// The start-up trace: steps in order, categories summed, nothing recorded once finished.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/StartupTrace.h"

namespace engine {
namespace {

TEST(StartupTrace, StepsFollowEachOtherAndCategoriesAddUpUntilFinished) {
    StartupTrace::reset();
    const double origin = StartupTrace::now();
    { StartupTrace::Scope a("sheets"); }
    { StartupTrace::Scope b("sheets"); }
    StartupTrace::mark("window");
    { StartupTrace::Scope c("text"); }
    StartupTrace::mark("first frame");
    StartupTrace::finish();
    { StartupTrace::Scope late("sounds"); }
    StartupTrace::mark("later");
    const std::string report = StartupTrace::report(origin);
    EXPECT_EQ(report.find("window "), 0u) << report;
    EXPECT_NE(report.find(", first frame "), std::string::npos) << report;
    EXPECT_NE(report.find("sheets 2 x "), std::string::npos) << report;
    EXPECT_NE(report.find("text 1 x "), std::string::npos) << report;
    EXPECT_EQ(report.find("sounds"), std::string::npos) << report;
    EXPECT_EQ(report.find("later"), std::string::npos) << report;
    EXPECT_FALSE(StartupTrace::isRecording());
    StartupTrace::reset();
    EXPECT_TRUE(StartupTrace::isRecording());
}

TEST(StartupTrace, OtherThreadsKeepTracesOfTheirOwn) {
    // Loaders time their work on whatever thread runs them (the simulator decodes sheets on
    // several at once): those traces neither race on nor show up in the launching thread's.
    StartupTrace::reset();
    const double origin = StartupTrace::now();
    { StartupTrace::Scope own("sheets"); }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                StartupTrace::Scope decoding(i % 2 ? "image decoding" : "text");
            }
            StartupTrace::mark("worker step");
            StartupTrace::finish();
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::string report = StartupTrace::report(origin);
    EXPECT_NE(report.find("sheets 1 x "), std::string::npos) << report;
    EXPECT_EQ(report.find("image decoding"), std::string::npos) << report;
    EXPECT_EQ(report.find("worker step"), std::string::npos) << report;
    EXPECT_TRUE(StartupTrace::isRecording());
    StartupTrace::reset();
}

}  // namespace
}  // namespace engine
