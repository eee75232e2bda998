// Lives on the server clock: spending and adding, the recovery timer, the life panel and the
// local notifications (lives full, and the reminders that bring an idle player back).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Classes/account/AccountPopups.h"
#include "Classes/account/GameUser.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/Json.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"

namespace {

constexpr const char* COMMON_SHEET = "02_Common.plist";
constexpr const char* HEART_ON = "life_heart_on";
constexpr const char* HEART_OFF = "life_heart_off";
constexpr const char* LIFE_FULL_TEXT = "スタミニャが回復したニャー！まってるニャ～";
// The panel's once-a-second tick; one per panel, so redrawing never stacks a second one.
constexpr int PANEL_TICK_TAG = 0x4c494645;

// "mm:ss", or "" when it does not fit five characters (100 minutes or more).
std::string countdownText(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return std::strlen(text) > 5 ? std::string() : std::string(text);
}

void cancelNotifications() {
    MyOSService::cancelAllLocalNotification(GameUser::FIRST_REMINDER_ID,
                                            GameUser::LIFE_NOTIFICATION_ID);
}

}  // namespace

void GameUser::addLife(Callback callback, int amount) {
    const int current = life;
    const int sum = current + amount;
    if (sum > maxLife && current < maxLife) {
        life = maxLife;
    } else if ((current < 0 && amount >= 0) ||
               (current >= 0 && sum >= 0 && (sum <= maxLife || amount < 0))) {
        // Spending is taken even above the cap (a smaller cap from the server): refusing it
        // would leave the player unable to play until the next start brings the count down.
        life = sum;
    } else {
        // Out of range; and lives that were never given cannot be spent.
        if (current < 0) engine::logError("GameUser: no life spent: lives are not set up yet");
        if (callback) callback(false);
        return;
    }
    MyUserDefault::getInstance()->setIntegerForKey(KEY_LIFE, life);
    if (life == recoverMaxLife - 1 && amount < 0 && !serverDate.empty()) startLifeRecovery();
    scheduleLifeNotification();
    if (callback) callback(true);
}

void GameUser::startLifeRecovery() {
    lifeRecoveryStartTime = static_cast<int>(getServerClock());
    serverTimeReceivedAt = MyHelpers::getCurrentTime();
    MyUserDefault::getInstance()->setDoubleForKey(KEY_LIFE_RECOVERY_START,
                                                  static_cast<double>(lifeRecoveryStartTime));
}

void GameUser::checkLifeRecovery() {
    if (life >= recoverMaxLife || lifeRecoverySec <= 0) return;
    const int now = getNow();
    if (now < lifeRecoveryStartTime) {
        // A period cannot have begun in the future: the server clock went back (or the stored
        // start came from elsewhere). It begins now, so the wait is never longer than one.
        lifeRecoveryStartTime = now;
        MyUserDefault::getInstance()->setDoubleForKey(KEY_LIFE_RECOVERY_START,
                                                      static_cast<double>(now));
        return;
    }
    int earned = 0;
    // In 64 bits: a start read from the store may be anything.
    while (static_cast<long long>(now) - lifeRecoveryStartTime >= lifeRecoverySec &&
           life + earned < recoverMaxLife) {
        lifeRecoveryStartTime += lifeRecoverySec;
        ++earned;
    }
    if (earned == 0) return;
    addLife(
        [this](bool ok) {
            if (ok) {
                startLifeRecovery();
            } else {
                AccountPopups::showErrorPopup();
            }
        },
        earned);
}

int GameUser::getRecoveryLifeSec() const {
    if (life >= recoverMaxLife) return 0;
    // Never more than one period, even while the server clock stands before the period's start.
    const long long left =
        static_cast<long long>(lifeRecoverySec) + lifeRecoveryStartTime - getNow();
    return static_cast<int>(
        std::clamp(left, 0LL, static_cast<long long>(std::max(0, lifeRecoverySec))));
}

void GameUser::updateLifePanel(engine::Node* panel) {
    if (panel == nullptr) return;
    const auto& children = panel->getChildren();
    if (children.empty()) return;
    auto* label = dynamic_cast<engine::Label*>(children.back());
    const int hearts = static_cast<int>(children.size()) - 1;
    const int shown = life - (lifeSpending ? 1 : 0);

    if (label != nullptr) {
        label->setVisible(shown != hearts);
        if (label->getSystemFontName() != Constant::defaultFontName) {
            label->setSystemFontName(Constant::defaultFontName);
        }
    }
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* on = frames->getSpriteFrameByName(HEART_ON);
    if (on == nullptr) {
        frames->addSpriteFramesWithFile(COMMON_SHEET);
        on = frames->getSpriteFrameByName(HEART_ON);
    }
    engine::SpriteFrame* off = frames->getSpriteFrameByName(HEART_OFF);
    for (int j = 0; j < hearts; ++j) {
        auto* heart = dynamic_cast<engine::Sprite*>(children.at(j));
        engine::SpriteFrame* frame = j < shown ? on : off;
        if (heart != nullptr && frame != nullptr && !heart->isFrameDisplayed(frame)) {
            heart->setSpriteFrame(frame);
        }
    }
    auto setText = [label](const std::string& text) {
        if (label != nullptr && label->getString() != text) label->setString(text);
    };
    if (shown > hearts) {
        setText(MyHelpers::formatString("+%d", shown - hearts));
        return;
    }
    if (lifeSpending) {
        int wait = getRecoveryLifeSec();
        if (wait == 0) wait = lifeRecoverySec;
        setText(countdownText(wait));
        return;
    }
    if (shown >= hearts) return;
    const int wait = getRecoveryLifeSec();
    setText(countdownText(wait));
    if (wait > 0) {
        panel->stopActionByTag(PANEL_TICK_TAG);
        auto* tick = engine::Sequence::create(
            engine::DelayTime::create(1.0f),
            engine::CallFunc::create([this, panel] { updateLifePanel(panel); }));
        tick->setTag(PANEL_TICK_TAG);
        panel->runAction(tick);
        return;
    }
    // Nothing to wait for: book what is due and redraw, but only when that added a life, so a
    // panel with more hearts than the recovery limit does not redraw without end.
    const int before = life;
    checkLifeRecovery();
    if (life > before) updateLifePanel(panel);
}

void GameUser::loadStoredNotifications() {
    MyUserDefault* store = MyUserDefault::getInstance();
    notificationItems.clear();
    for (int i = 0;; ++i) {
        const float hour = store->getFloatForKey(MyHelpers::formatString(KEY_UNUSE_HOUR, i), -1.0f);
        if (!(hour >= 0)) break;
        NotificationItem item;
        item.hour = hour;
        item.textJa = store->getStringForKey(MyHelpers::formatString(KEY_UNUSE_JA, i), "");
        item.textEn = store->getStringForKey(MyHelpers::formatString(KEY_UNUSE_EN, i), "");
        notificationItems.push_back(std::move(item));
    }
}

void GameUser::loadNotification(const engine::Json* notification) {
    if (notification == nullptr || !notification->isObject()) return;
    if (const engine::Json* list = notification->getItem("unuseMessages");
        list != nullptr && list->isArray()) {
        MyUserDefault* store = MyUserDefault::getInstance();
        notificationItems.clear();
        int index = 0;
        for (const engine::Json& element : list->children()) {
            NotificationItem item;
            item.hour = element.getFloat("hour", 0);
            item.textJa = element.getString("ja", "");
            item.textEn = element.getString("en", "");
            store->setFloatForKey(MyHelpers::formatString(KEY_UNUSE_HOUR, index), item.hour);
            store->setStringForKey(MyHelpers::formatString(KEY_UNUSE_JA, index), item.textJa);
            store->setStringForKey(MyHelpers::formatString(KEY_UNUSE_EN, index), item.textEn);
            notificationItems.push_back(std::move(item));
            ++index;
        }
    }
    cancelNotifications();
}

void GameUser::scheduleLifeNotification() {
    cancelNotifications();
    if (!GameOptions::getInstance()->notificationEnabled || life >= recoverMaxLife) return;
    int seconds = getRecoveryLifeSec();
    if (life < recoverMaxLife - 1) seconds += lifeRecoverySec * (recoverMaxLife - life - 1);
    MyOSService::sendLocalNotification(static_cast<float>(seconds), LIFE_NOTIFICATION_ID,
                                       localizedString(LIFE_FULL_TEXT));
}

void GameUser::scheduleUnuseNotification() {
    cancelNotifications();
    scheduleLifeNotification();
    if (!GameOptions::getInstance()->notificationEnabled) return;
    const bool ja = MyHelpers::isLocaleJa();
    const size_t count = std::min(notificationItems.size(), static_cast<size_t>(MAX_REMINDERS));
    if (count < notificationItems.size()) {
        engine::logError(
            "GameUser: %zu reminders in the parameters; only the first %d are planned (the ids "
            "after them belong to the lives-full notice)",
            notificationItems.size(), MAX_REMINDERS);
    }
    for (size_t k = 0; k < count; ++k) {
        const NotificationItem& item = notificationItems[k];
        MyOSService::sendLocalNotification(item.hour * 60 * 60,
                                           FIRST_REMINDER_ID + static_cast<int>(k),
                                           ja ? item.textJa : item.textEn);
    }
}
