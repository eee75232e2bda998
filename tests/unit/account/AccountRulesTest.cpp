// The account's rules without a server: the stored-id check, version names, which addresses are
// followed, the owned items' text form, the ranking address and the settings warning.
#include <gtest/gtest.h>

#include "Classes/account/AccountSettings.h"
#include "Classes/account/AppVersion.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/UrlPolicy.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/io/HttpClient.h"
#include "engine/io/KeyValueStore.h"
#include "tests/unit/account/AccountTestSupport.h"

using accounttest::AccountTest;

namespace {

using AccountRules = AccountTest;

// Each case stores the same id with a different digit, so the check value alone decides. It
// matches only as the MD5 of the id followed by the salt, in the lower-case hex that createMD5
// returns.
TEST_F(AccountRules, AStoredIdCountsOnlyWithItsCheckValue) {
    const std::string id = "3f2a9c";
    const std::string good = MyHelpers::createMD5(id + Constant::WAPI::ID_SALT());
    struct Case {
        const char* name;
        std::string digit;
        bool registered;
    };
    const Case cases[] = {
        {"matching", good, true},
        {"no check value", "", false},
        {"another id's", MyHelpers::createMD5("other" + Constant::WAPI::ID_SALT()), false},
        {"without the salt", MyHelpers::createMD5(id), false},
        {"upper case",
         [&] {
             // The same digest with its letters a to f raised: it is refused, so the comparison is
             // on exact text and not on the hex value.
             std::string upper = good;
             for (char& c : upper) c = static_cast<char>(std::toupper(c));
             return upper;
         }(),
         false},
    };
    for (const Case& c : cases) {
        MyUserDefault::getInstance()->setStringForKey("userId", id);
        MyUserDefault::getInstance()->setStringForKey("digit", c.digit);
        // The stored pair is read when a user is built, so the one left from the previous case has
        // to go before user() can see the new values.
        GameUser::destroyInstance();
        EXPECT_EQ(user()->isRegistered(), c.registered) << c.name;
        // A refused id is not kept beside a false flag: userId itself stays empty.
        EXPECT_EQ(user()->userId, c.registered ? id : "") << c.name;
    }
}

TEST_F(AccountRules, ConstructionReadsTheStoredLivesAndCapsThem) {
    MyUserDefault* store = MyUserDefault::getInstance();
    // 14 lives against a stored maximum of 8 come out as 8, while recoverMaxLife, at 4, does not
    // lower the count.
    store->setIntegerForKey("life", 14);
    store->setIntegerForKey("maxLife", 8);
    store->setIntegerForKey("recoverMaxLife", 4);
    store->setIntegerForKey("lifeRecoverySec", 120);
    // The start time is stored as a double but read back in whole seconds, so the .75 is dropped.
    store->setDoubleForKey("lifeRecoveryStartTime", 1774744200.75);
    store->setFloatForKey("unuseMessage.hour.0", 24);
    store->setStringForKey("unuseMessage.en.0", "come back");
    store->setFloatForKey("unuseMessage.hour.1", 48);
    store->setFloatForKey("unuseMessage.hour.3", 96);  // after a gap: not read
    GameUser* u = user();
    EXPECT_EQ(u->life, 8);
    EXPECT_EQ(u->maxLife, 8);
    EXPECT_EQ(u->recoverMaxLife, 4);
    EXPECT_EQ(u->lifeRecoverySec, 120);
    EXPECT_EQ(u->lifeRecoveryStartTime, 1774744200);
    // Messages are read from index 0 upwards until an hour is missing: 0 and 1 are there, 2 is
    // not, so 3 is never reached. Index 1 has an hour but no text and still counts.
    ASSERT_EQ(u->notificationItems.size(), 2u);
    EXPECT_EQ(u->notificationItems[0].textEn, "come back");
    EXPECT_FLOAT_EQ(u->notificationItems[1].hour, 48);
    // A fresh install.
    engine::KeyValueStore::getInstance()->open((dir / "fresh.sqlite").string());
    // Opening another store does not change a user already built; the defaults show only in one
    // constructed after the switch.
    GameUser::destroyInstance();
    // With nothing stored, life is -1 and not 0, which keeps "no count yet" apart from a player
    // who has run out of lives.
    EXPECT_EQ(user()->life, -1);
    EXPECT_EQ(user()->maxLife, 10);
    EXPECT_EQ(user()->recoverMaxLife, 5);
    EXPECT_EQ(user()->lifeRecoverySec, 900);
    EXPECT_FALSE(user()->isRegistered());
}

TEST(AppVersionTest, VersionsCompareAsNumbersPartByPart) {
    struct Case {
        const char* app;
        const char* minimum;
        bool older;
    };
    const Case cases[] = {
        {"1.10.0", "1.9", false},  // as bytes "1.10.0" < "1.9": that would lock a newer app
        {"1.10.0", "1.11", true},        {"1.10.0", "1.2.0", false},
        {"1.2.1", "1.2", false},         {"1.2", "1.2.0", false},  // a missing part counts as 0
        {"1.2", "1.2.0.1", true},        {"2", "10", true},
        {"0.1", "0.1", false},           {"1.10.0", "", false},  // no minimum
        {"1.10.0", "1.x", false},  // unparsable: never ask for an update
        {"1.10.0-beta", "2.0", false},   {"", "1.0", false},
        {"1..2", "1.3", false},          {"1.2", " 1.3", false},
        {"1.2", "99999999999.1", false},  // absurdly long part
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppVersion::isOlder(c.app, c.minimum), c.older) << c.app << " vs " << c.minimum;
    }
}

TEST(UrlPolicyTest, KeysPicturesAndLinksGoOnlyWhereTheyMay) {
    struct Case {
        const char* url;
        bool key, picture, link;
    };
    const Case cases[] = {
        {"https://game.example.com/x", true, true, true},
        {"http://127.0.0.1:8380/x", true, true, false},
        {"http://localhost:8380/x", true, true, false},
        {"http://[::1]:8380/x", true, true, false},
        {"http://127.1.2.3/x", true, true, false},
        {"http://game.example.com/x", false, false, false},
        {"http://127.0.0.1.evil.example/x", false, false, false},
        {"http://127.0.0.1@evil.example/x", false, false, false},
        {"http://1270.0.0.1/x", false, false, false},
        {"market://details?id=jp.co.brivano.pebblerun", false, false, true},
        {"market://search?q=cats", false, false, false},
        {"file:///etc/passwd", false, false, false},
        {"javascript:alert(1)", false, false, false},
        {"intent://x#Intent;end", false, false, false},
        {"https://", false, false, false},
        {"https://game.example.com/a b", true, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlPolicy::mayCarryKey(c.url), c.key) << c.url;
        EXPECT_EQ(UrlPolicy::isPictureAllowed(c.url), c.picture) << c.url;
        EXPECT_EQ(UrlPolicy::isLinkAllowed(c.url), c.link) << c.url;
    }
}

TEST_F(AccountRules, OwnedItemsReadBackFromTheirTextForm) {
    // A piece holds the game id, the type, a third number and the count, so 8_-6_0_2 is two items
    // of type -6 for game 8. Letters between the numbers separate them as well as underscores do,
    // and "junk" is dropped without losing its neighbours.
    auto items = GameUser::stringToItems("8_-6_0_2,junk,8x-3y0z1,");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[-6].count, 2);
    EXPECT_EQ(items[-3].gameId, 8);
    EXPECT_EQ(items[-3].count, 1);
    EXPECT_TRUE(GameUser::stringToItems("").empty());
    // A later piece of the same type wins.
    EXPECT_EQ(GameUser::stringToItems("8_-5_0_1,8_-5_0_4,")[-5].count, 4);
    GameUser* u = user();
    // The pieces go in with -3 first and come out with -6 first: the text is written in ascending
    // order of type, whatever order was read.
    u->ownItems = GameUser::stringToItems("8_-3_0_1,8_-6_0_2,");
    EXPECT_EQ(u->itemsToString(), "8_-6_0_2,8_-3_0_1,");
}

TEST_F(AccountRules, TheRankingAddressEncodesTheIdAndNoBoardIsAskedWithoutOne) {
    GameSettings::set("ranking.baseUrl", "https://ranking.example.com");
    GameUser* u = user();
    // The slash, percent sign and space would each change the meaning of the path. Encoded as %2f,
    // %25 and %20 they keep the id within one path segment.
    u->userId = "a/b%c d";
    EXPECT_EQ(u->rankingUrl(311),
              "https://ranking.example.com/ranking/en/a%2fb%25c%20d/311/5/leader_board_f/");
    DeviceLanguage::force("ja");
    // The base address is 27 characters long, so the language part has to follow it directly.
    EXPECT_EQ(u->rankingUrl(311).find("/ranking/ja/"), 27u);
    // Without an account nothing is sent and the caller hears false at once.
    u->userId.clear();
    const size_t before = engine::HttpClient::getInstance().pendingCount();
    int answers = 0;
    u->getRanking(311, [&](bool ok, engine::Json* root) {
        ++answers;
        EXPECT_FALSE(ok);
        EXPECT_EQ(root, nullptr);
    });
    u->registRanking(311, 100, [&](bool ok, engine::Json*) {
        ++answers;
        EXPECT_FALSE(ok);
    });
    // Nothing has run the HTTP client or the director since the calls, so both callbacks were
    // called before getRanking and registRanking returned.
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(engine::HttpClient::getInstance().pendingCount(), before);
}

// Both base addresses are plain HTTP to a host other than this machine. Each of the four calls has
// to answer false, queue no request and log one error.
TEST_F(AccountRules, NoAccessKeyTravelsInClearTextToAnotherMachine) {
    GameSettings::set("ranking.baseUrl", "http://ranking.example.com");
    GameSettings::set("wapi.baseUrl", "http://game.example.com");
    GameUser* u = user();
    u->userId = "abc";
    const size_t before = engine::HttpClient::getInstance().pendingCount();
    // Errors are counted from here, so lines logged earlier in the test do not count towards the
    // four.
    const size_t errorsBefore = errors().size();
    std::vector<bool> answers;
    u->registRanking(311, 100, [&](bool ok, engine::Json*) { answers.push_back(ok); });
    u->updateServerTime([&](bool ok) { answers.push_back(ok); });
    u->loadAppParams([&](bool ok) { answers.push_back(ok); });
    u->getOwnItems([&](bool ok, const GameUser::ItemMap&) { answers.push_back(ok); });
    // Comparing the whole vector checks two things: every callback ran exactly once, and each one
    // reported failure.
    EXPECT_EQ(answers, std::vector<bool>(4, false));
    EXPECT_EQ(engine::HttpClient::getInstance().pendingCount(), before);
    EXPECT_EQ(errors().size() - errorsBefore, 4u);
    // Without an account the server time is not asked, and the caller still hears back.
    u->userId.clear();
    // This address may carry a key, so the refusal that follows can come only from the empty id.
    GameSettings::set("wapi.baseUrl", "https://game.example.com");
    bool heard = false;
    u->updateServerTime([&](bool ok) {
        heard = true;
        EXPECT_FALSE(ok);
    });
    // The check inside the callback proves nothing if the callback never runs, hence the separate
    // flag.
    EXPECT_TRUE(heard);
}

// This test does not use the account fixture, so it clears the settings, resets the warning and
// swaps the log sink itself, and undoes all three at the end.
TEST(AccountSettingsTest, AReleaseWithTheBuiltInKeysWarnsOnce) {
    GameSettings::clear();
    AccountSettings::resetWarning();
    std::vector<std::string> lines;
    engine::LogSink previous =
        engine::setLogSink([&](engine::LogLevel level, const std::string& t) {
            if (level != engine::LogLevel::DEBUG && t.find("warning") != std::string::npos) {
                lines.push_back(t);
            }
        });
    const auto missing = AccountSettings::missingKeys();
    EXPECT_EQ(missing.size(), 3u);
    EXPECT_TRUE(AccountSettings::warnOnce(missing));
    EXPECT_FALSE(AccountSettings::warnOnce(missing));
    ASSERT_EQ(lines.size(), 1u);
    // All the missing keys are named in a single line, in this order.
    EXPECT_NE(lines[0].find("wapi.accessKey, ranking.accessKey, user.idSalt"), std::string::npos);
    for (const std::string& key : AccountSettings::requiredKeys()) GameSettings::set(key, "x1");
    EXPECT_TRUE(AccountSettings::missingKeys().empty());
    // Without this reset, the false below could come from the warning already given and not from
    // the empty list.
    AccountSettings::resetWarning();
    EXPECT_FALSE(AccountSettings::warnOnce(AccountSettings::missingKeys()));
    // The sink writes to a local vector by reference, so it must not outlive this test.
    engine::setLogSink(previous);
    GameSettings::clear();
    AccountSettings::resetWarning();
}

}  // namespace
