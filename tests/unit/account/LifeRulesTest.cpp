// Lives on the server clock: spending and adding with their caps, the recovery check across
// hours, a clock that goes back, the background freeze of the clock, the life panel and the
// notifications a phone would be given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "Classes/account/GameUser.h"
#include "Classes/account/ServerClock.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/core/Director.h"
#include "engine/io/Json.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/unit/account/AccountTestSupport.h"

using accounttest::AccountTest;
using accounttest::START;

namespace {

using LifeRules = AccountTest;

TEST_F(LifeRules, AddingAndSpendingKeepWithinTheCaps) {
    struct Case {
        int life, amount;
        bool ok;
        int after;
    };
    const Case cases[] = {
        {8, 5, true, 10},     // a gift that overshoots fills up to the cap
        {10, 1, false, 10},   // nothing above the cap
        {0, -1, false, 0},    // nothing below zero
        {-1, 6, true, 5},     // the first lives: -1 + initialLife + 1
        {-1, -1, false, -1},  // lives never given cannot be spent
        {3, -1, true, 2},
        {12, 1, false, 12},  // above the cap already (a smaller cap from the server)
        {12, -1, true, 11},  // but spending from there is taken
        {9, 1, true, 10},
    };
    for (const Case& c : cases) {
        GameUser* u = user();
        u->life = c.life;
        bool answered = false, ok = false;
        u->addLife(
            [&](bool result) {
                answered = true;
                ok = result;
            },
            c.amount);
        EXPECT_TRUE(answered);
        EXPECT_EQ(ok, c.ok) << c.life << " + " << c.amount;
        EXPECT_EQ(u->life, c.after) << c.life << " + " << c.amount;
        if (c.ok) {
            EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("life"), c.after);
        }
    }
}

TEST_F(LifeRules, SpendingBelowTheRecoveryLimitStartsThePeriodOnce) {
    struct Case {
        int life;
        bool starts;
    };
    // recoverMaxLife 5: only the spend that takes 5 to 4 starts the timer.
    for (const Case& c : {Case{5, true}, Case{4, false}, Case{7, false}, Case{1, false}}) {
        GameUser* u = user();
        setServerClock(static_cast<long>(START));
        u->lifeRecoveryStartTime = 1000;
        u->life = c.life;
        clock.advance(30);
        u->addLife(nullptr, -1);
        EXPECT_EQ(u->lifeRecoveryStartTime != 1000, c.starts) << c.life;
        if (c.starts) {
            // The period begins at the last server time received.
            EXPECT_EQ(u->lifeRecoveryStartTime, static_cast<int>(START));
            EXPECT_EQ(MyUserDefault::getInstance()->getDoubleForKey("lifeRecoveryStartTime"),
                      START);
        }
    }
    // Without a server time no period starts.
    GameUser* u = user();
    u->serverDate.clear();
    u->life = 5;
    u->lifeRecoveryStartTime = 1000;
    u->addLife(nullptr, -1);
    EXPECT_EQ(u->lifeRecoveryStartTime, 1000);
}

TEST_F(LifeRules, TheRecoveryCheckAddsWholePeriodsUpToTheLimit) {
    struct Case {
        int life;
        int elapsed;  // seconds since the period began
        int after;
        int wait;  // seconds to the next life afterwards
    };
    const Case cases[] = {
        {2, 2000, 4, 900},    // two whole periods; the 200 extra seconds are lost
        {2, 899, 2, 1},       // not yet
        {2, 900, 3, 900},     // exactly one
        {0, 5 * 3600, 5, 0},  // hours away: only up to the recovery limit
        {4, 3 * 3600, 5, 0}, {5, 3 * 3600, 5, 0},  // full: nothing to recover
        {7, 3 * 3600, 7, 0},                       // above the limit (gifts): nothing
    };
    for (const Case& c : cases) {
        GameUser* u = user();
        u->lifeRecoverySec = 900;
        u->recoverMaxLife = 5;
        u->maxLife = 10;
        u->life = c.life;
        u->lifeRecoveryStartTime = static_cast<int>(START);
        setServerClock(static_cast<long>(START));
        clock.advance(c.elapsed);
        u->checkLifeRecovery();
        EXPECT_EQ(u->life, c.after) << c.life << " after " << c.elapsed << " s";
        EXPECT_EQ(u->getRecoveryLifeSec(), c.wait) << c.life << " after " << c.elapsed << " s";
    }
}

TEST_F(LifeRules, AServerClockThatGoesBackNeitherAddsNorStretchesTheWait) {
    GameUser* u = user();
    u->lifeRecoverySec = 900;
    u->life = 2;
    u->lifeRecoveryStartTime = static_cast<int>(START);
    // An hour before the period's start.
    setServerClock(static_cast<long>(START) - 3600);
    EXPECT_EQ(u->getRecoveryLifeSec(), 900);
    u->checkLifeRecovery();
    EXPECT_EQ(u->life, 2);
    // The period restarts now, so the next life comes one period later, not an hour more.
    EXPECT_EQ(u->lifeRecoveryStartTime, static_cast<int>(START) - 3600);
    clock.advance(900);
    u->checkLifeRecovery();
    EXPECT_EQ(u->life, 3);
}

TEST_F(LifeRules, TheClockMovesOnOnlyWhileTheApplicationStaysInTheForeground) {
    GameUser* u = user();
    setServerClock(static_cast<long>(START));
    clock.advance(125.4);
    EXPECT_EQ(u->getNow(), static_cast<int>(START) + 125);
    // Back from the background after the reply: the estimate freezes at the server time.
    GameUser::setAppActiveTime(clock.now());
    clock.advance(5000);
    EXPECT_EQ(u->getNow(), static_cast<int>(START));
    // A new server time moves it again.
    setServerClock(static_cast<long>(START) + 6000);
    clock.advance(10);
    EXPECT_EQ(u->getNow(), static_cast<int>(START) + 6010);
}

TEST_F(LifeRules, AServerClockOutsideItsLimitsIsIgnoredAndNoClockSaturates) {
    GameUser* u = user();
    // Before any server time: the clock reads from an empty date without an undefined cast,
    // and the wait for a life stays within one period.
    u->serverDate.clear();
    u->serverTime.clear();
    u->life = 0;
    u->lifeRecoveryStartTime = 2147483647;
    u->getNow();
    EXPECT_GE(u->getRecoveryLifeSec(), 0);
    EXPECT_LE(u->getRecoveryLifeSec(), u->lifeRecoverySec);
    u->checkLifeRecovery();
    // A reply with the year 0000 or 9999 leaves the last clock standing.
    setServerClock(static_cast<long>(START));
    for (const char* reply : {R"({"date":"0000-00-00","time":"00:00:00"})",
                              R"({"date":"9999-12-31","time":"23:59:59"})",
                              R"({"date":"1969-12-31","time":"23:59:59"})"}) {
        SCOPED_TRACE(reply);
        std::unique_ptr<engine::Json> root = engine::Json::parse(reply, "test");
        ASSERT_NE(root, nullptr);
        u->updateServerTime(root.get());
        EXPECT_EQ(u->getServerClock(), static_cast<long>(START));
    }
}

TEST_F(LifeRules, TheServerClockIsUtcWhateverTheDevicesZone) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    // 02:30 does not exist in Berlin that night, and Tokyo is nine hours ahead: UTC is UTC.
    for (const char* zone : {"Europe/Berlin", "Asia/Tokyo", "America/New_York", "UTC"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(MyHelpers::strDateTimeTo19700101Sec("2026-03-29 02:30:00"), 1774751400L) << zone;
        EXPECT_EQ(MyHelpers::strDateTimeTo19700101Sec("2026-10-25 02:30:00"), 1792895400L) << zone;
    }
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    // Text that does not parse gives the zeroed fields, and is logged once.
    EXPECT_EQ(MyHelpers::strDateTimeTo19700101Sec("yesterday"),
              MyHelpers::strDateTimeTo19700101Sec("also bad"));
    EXPECT_FALSE(errors().empty());
}

// A panel as the screens bind it: `hearts` heart sprites, then the label.
engine::Node* makePanel(int hearts) {
    engine::Node* panel = engine::Node::create();
    for (int i = 0; i < hearts; ++i) panel->addChild(engine::Sprite::create());
    panel->addChild(engine::Label::create());
    return panel;
}

engine::Label* panelLabel(engine::Node* panel) {
    return dynamic_cast<engine::Label*>(panel->getChildren().back());
}

TEST_F(LifeRules, ThePanelShowsHeartsTheSurplusAndTheCountdown) {
    struct Case {
        int hearts, life;
        bool spending;
        int elapsed;
        bool labelVisible;
        const char* text;
    };
    const Case cases[] = {
        {5, 7, false, 0, true, "+2"},      {5, 5, false, 0, false, ""},
        {5, 3, false, 775, true, "02:05"}, {5, 3, false, 0, true, "15:00"},
        {5, 5, true, 0, true, "15:00"},  // the heart flying off: a full period to come
        {5, 4, true, 300, true, "10:00"},
    };
    for (const Case& c : cases) {
        GameUser* u = user();
        u->lifeRecoverySec = 900;
        u->life = c.life;
        u->lifeSpending = c.spending;
        u->lifeRecoveryStartTime = static_cast<int>(START);
        setServerClock(static_cast<long>(START));
        clock.advance(c.elapsed);
        engine::Node* panel = makePanel(c.hearts);
        u->updateLifePanel(panel);
        EXPECT_EQ(panelLabel(panel)->isVisible(), c.labelVisible) << c.life;
        if (c.labelVisible) {
            EXPECT_EQ(panelLabel(panel)->getString(), c.text) << c.life;
        }
        u->lifeSpending = false;
    }
    // Hearts: the lives there are on, the others off.
    {
        GameUser* u = user();
        u->life = 3;
        engine::Node* panel = makePanel(5);
        u->updateLifePanel(panel);
        auto* frames = engine::SpriteFrameCache::getInstance();
        ASSERT_NE(frames->getSpriteFrameByName("life_heart_on"), nullptr);
        for (int j = 0; j < 5; ++j) {
            auto* heart = dynamic_cast<engine::Sprite*>(panel->getChildren().at(j));
            EXPECT_TRUE(heart->isFrameDisplayed(
                frames->getSpriteFrameByName(j < 3 ? "life_heart_on" : "life_heart_off")))
                << "heart " << j;
        }
    }
    // 100 minutes or more do not fit the label.
    GameUser* u = user();
    u->lifeRecoverySec = 6000;
    u->life = 1;
    u->lifeRecoveryStartTime = static_cast<int>(START);
    setServerClock(static_cast<long>(START));
    engine::Node* panel = makePanel(5);
    u->updateLifePanel(panel);
    EXPECT_EQ(panelLabel(panel)->getString(), "");
}

TEST_F(LifeRules, ThePanelTicksEverySecondAndBooksTheLifeWhenTheCountdownEnds) {
    GameUser* u = user();
    u->lifeRecoverySec = 60;
    u->life = 3;
    u->lifeRecoveryStartTime = static_cast<int>(START);
    setServerClock(static_cast<long>(START));
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Node* panel = makePanel(5);
    scene->addChild(panel);
    engine::Director::getInstance()->advance(0.1f);
    u->updateLifePanel(panel);
    EXPECT_EQ(panelLabel(panel)->getString(), "01:00");
    engine::Director::getInstance()->advance(10.0f);
    EXPECT_EQ(panelLabel(panel)->getString(), "00:50");
    // Redrawn from outside (a screen that changed the lives): still one tick a second.
    u->updateLifePanel(panel);
    engine::Director::getInstance()->advance(10.0f);
    EXPECT_EQ(panelLabel(panel)->getString(), "00:40");
    engine::Director::getInstance()->advance(40.5f);
    EXPECT_EQ(u->life, 4);
    EXPECT_EQ(panelLabel(panel)->getString(), "01:00");
    engine::Director::getInstance()->advance(120.0f);
    EXPECT_EQ(u->life, 5);
    EXPECT_FALSE(panelLabel(panel)->isVisible());
}

TEST_F(LifeRules, APanelWithMoreHeartsThanTheRecoveryLimitStopsRedrawing) {
    // Seven lives of a recovery limit of five on a ten-heart panel: nothing is due, nothing is
    // added, and the panel draws once without scheduling or calling itself again.
    GameUser* u = user();
    u->life = 7;
    u->recoverMaxLife = 5;
    setServerClock(static_cast<long>(START));
    engine::Node* panel = makePanel(10);
    u->updateLifePanel(panel);
    EXPECT_EQ(u->life, 7);
    EXPECT_TRUE(panelLabel(panel)->isVisible());
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
}

TEST_F(LifeRules, TheLivesFullNoticeIsPlannedForTheRefilledLimit) {
    GameUser* u = user();
    u->lifeRecoverySec = 900;
    u->recoverMaxLife = 5;
    u->life = 3;
    u->lifeRecoveryStartTime = static_cast<int>(START) - 800;
    setServerClock(static_cast<long>(START));
    u->scheduleLifeNotification();
    auto planned = DesktopHostServices::findNotification(10);
    ASSERT_TRUE(planned);
    EXPECT_FLOAT_EQ(planned->seconds, 1000.0f);
    EXPECT_EQ(planned->text, "Your Staminya is full again, meow! Come back and play!");
    // Full lives, or notifications off: nothing planned, and the old one is gone.
    u->life = 5;
    u->scheduleLifeNotification();
    EXPECT_FALSE(DesktopHostServices::findNotification(10));
    u->life = 2;
    GameOptions::getInstance()->notificationEnabled = false;
    u->scheduleLifeNotification();
    EXPECT_TRUE(DesktopHostServices::plannedNotifications().empty());
    GameOptions::getInstance()->notificationEnabled = true;
}

TEST_F(LifeRules, RemindersBeyondTheNinthAreNotPlannedSoNoneOutlivesTheNextCancellation) {
    GameUser* u = user();
    u->life = 5;
    u->notificationItems.clear();
    for (int i = 0; i < 12; ++i) {
        u->notificationItems.push_back(
            {static_cast<float>(i + 1), "ja" + std::to_string(i), "en" + std::to_string(i)});
    }
    u->scheduleUnuseNotification();
    auto planned = DesktopHostServices::plannedNotifications();
    ASSERT_EQ(planned.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(planned[k].id, k + 1);
        EXPECT_FLOAT_EQ(planned[k].seconds, (k + 1) * 3600.0f);
        EXPECT_EQ(planned[k].text, "en" + std::to_string(k));
    }
    // The next pass (lives now short) cancels every one of them before planning again.
    u->life = 2;
    u->notificationItems.resize(1);
    u->lifeRecoveryStartTime = static_cast<int>(START);
    setServerClock(static_cast<long>(START));
    u->scheduleUnuseNotification();
    planned = DesktopHostServices::plannedNotifications();
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].id, 1);
    EXPECT_EQ(planned[1].id, 10);
}

}  // namespace
