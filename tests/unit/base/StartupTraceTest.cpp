// The start-up trace: steps in order, categories summed, nothing recorded once finished.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine
