// The account's table-test fixture.
#include "tests/unit/account/AccountTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/LocalizedString.h"
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "host/desktop/DesktopHostServices.h"

namespace accounttest {

// The built folder is chosen only if 02_Common.plist is in it, so a configured folder that has not
// been filled falls through to the sources.
std::string resourceRoot() {
#ifdef DP_BUILD_RESOURCES
    if (std::filesystem::exists(std::filesystem::path(DP_BUILD_RESOURCES) / "resources-iphone" /
                                "02_Common.plist")) {
        return DP_BUILD_RESOURCES;
    }
#endif
    // Without DP_SOURCE_DIR the path is ./resources, which depends on the working directory.
    const char* root = std::getenv("DP_SOURCE_DIR");
    return std::string(root ? root : ".") + "/resources";
}

std::pair<std::string, std::string> utcTexts(long seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    // Broken down as UTC, so the machine's time zone has no effect: 1774744200 gives 2026-03-29
    // and 00:30:00.
    std::tm utc{};
    gmtime_r(&t, &utc);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::strftime(time, sizeof time, "%H:%M:%S", &utc);
    return {date, time};
}

void AccountTest::SetUp() {
    engine::Clock::setCurrent(&clock);
    engine::Director::getInstance()->reset();
    mPrevious = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::ERROR) mErrors.push_back(text);
    });
    // The process id and test name keep tests running in parallel out of each other's store.
    dir = std::filesystem::temp_directory_path() /
          ("account_tests_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(resourceRoot());
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({"resources-iphone"});
    files->setWritablePath(dir.string() + "/");
    ASSERT_TRUE(engine::KeyValueStore::getInstance()->open((dir / "store.sqlite").string()));
    GameOptions::getInstance()->load();
    GameSettings::clear();
    DeviceLanguage::force("en");
    LocalizedStrings::reset();
    engine::JniRegistry::clear();
    MyOSService::resetForTests();
    DesktopHostServices::install();
    DesktopHostServices::clearNotifications();
    // The next user() call then builds its user from the store opened above, not from what an
    // earlier test left.
    GameUser::destroyInstance();
    GameUser::setAppActiveTime(START - 60);
}

void AccountTest::TearDown() {
    GameUser::destroyInstance();
    DesktopHostServices::uninstall();
    DesktopHostServices::clearNotifications();
    engine::JniRegistry::clear();
    DeviceLanguage::force("");
    LocalizedStrings::reset();
    engine::Director::getInstance()->reset();
    engine::KeyValueStore::getInstance()->close();
    // The sink installed by SetUp captures this fixture, and the clock is one of its members; both
    // are detached before the fixture is destroyed.
    engine::setLogSink(mPrevious);
    engine::Clock::setCurrent(nullptr);
    std::filesystem::remove_all(dir);
}

GameUser* AccountTest::user() {
    // The same user comes back until destroyInstance is called, so later changes to the store are
    // not seen before that.
    return GameUser::getInstance();
}

void AccountTest::setServerClock(long seconds) {
    auto [date, time] = utcTexts(seconds);
    GameUser* u = user();
    u->serverDate = date;
    u->serverTime = time;
    // Stamped with the manual clock, so no time has passed since the answer until a test advances
    // that clock. The values live on the current user and are lost when it is destroyed.
    u->serverTimeReceivedAt = clock.now();
}

}  // namespace accounttest
