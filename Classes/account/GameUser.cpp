// The player's account: the stored id and its check, registration, the server clock and the
// application parameters.
#include "Classes/account/GameUser.h"
#include "Classes/account/AccountPopups.h"

#include <climits>
#include <ctime>
#include <memory>

#include "Classes/account/AccountSettings.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/ServerClock.h"
#include "Classes/account/UrlPolicy.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/Json.h"
#include "engine/scene/Scene.h"

namespace {

// getInstance() and destroyInstance() share this one slot. Being a function-local static, it is
// constructed on first use, whatever the order in which other globals are set up.
std::unique_ptr<GameUser>& instanceSlot() {
    static std::unique_ptr<GameUser> sInstance;
    return sInstance;
}

GameUser::SceneFactory& tutorialFactory() {
    static GameUser::SceneFactory sFactory;
    return sFactory;
}

// Stays 0 until setAppActiveTime() is called; getNow() compares it with the arrival time of the
// last server clock.
double sAppActiveTime = 0;

// The check value is the MD5 of the id followed by the salt. Changing the salt makes the ids
// already stored fail the comparison in loadUserId().
std::string digitOf(const std::string& id) {
    return MyHelpers::createMD5(id + Constant::WAPI::ID_SALT());
}

// The "ret" of a reply, -1 when missing.
// The limits of the application parameters and of the server clock.
constexpr int MAX_RECOVERY_SEC = 7 * 24 * 3600;
constexpr int MAX_LIVES = 99;
constexpr size_t MAX_PRESENT_ENTRIES = 100;
constexpr long SERVER_CLOCK_MIN = 946684800;   // 2000-01-01
constexpr long SERVER_CLOCK_MAX = 2145916799;  // 2037-12-31 23:59:59

// A null reply and a reply without "ret" both give -1, so neither can be mistaken for the success
// value 0.
int retOf(const engine::Json* root) {
    return root ? root->getInt("ret", -1) : -1;
}

}  // namespace

GameUser* GameUser::getInstance() {
    std::unique_ptr<GameUser>& slot = instanceSlot();
    // The constructor is private, so the object is made with new here; std::make_unique could not
    // reach it.
    if (!slot) slot.reset(new GameUser());
    return slot.get();
}

void GameUser::destroyInstance() {
    instanceSlot().reset();
}

void GameUser::setTutorialSceneFactory(SceneFactory factory) {
    tutorialFactory() = std::move(factory);
}

double GameUser::getAppActiveTime() {
    return sAppActiveTime;
}

void GameUser::setAppActiveTime(double seconds) {
    sAppActiveTime = seconds;
}

GameUser::GameUser() {
    AccountSettings::warnOnceIfBuiltInKeys();
    serverTimeReceivedAt = MyHelpers::getCurrentTime();
    loadUserId();
    MyUserDefault* store = MyUserDefault::getInstance();
    // -1 means that no life count was ever stored. loadAppParams() looks for a negative count to
    // decide whether the initial lives are still to be granted.
    life = store->getIntegerForKey(KEY_LIFE, -1);
    maxLife = store->getIntegerForKey(KEY_MAX_LIFE, 10);
    recoverMaxLife = store->getIntegerForKey(KEY_RECOVER_MAX_LIFE, 5);
    lifeRecoverySec = store->getIntegerForKey(KEY_LIFE_RECOVERY_SEC, 900);
    lifeRecoveryStartTime = static_cast<int>(store->getDoubleForKey(KEY_LIFE_RECOVERY_START, 0.0));
    serverTimeReceivedAt = MyHelpers::getCurrentTime();
    // Stored values can disagree: 12 lives with a maximum of 10 become 10. The -1 marker is below
    // any valid maximum and passes through unchanged.
    if (life > maxLife) life = maxLife;
    loadStoredNotifications();
}

void GameUser::trace(const char* operation) {
    std::time_t now = static_cast<std::time_t>(MyHelpers::getCurrentTime());
    char stamp[32];
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    engine::log(engine::LogLevel::DEBUG, std::string(stamp) + " GameUser " + operation);
}

// Callers ask this before they build the parameters that hold the access key, and give up the
// request on false.
bool GameUser::keyMayGoTo(const std::string& url) {
    if (UrlPolicy::mayCarryKey(url)) return true;
    engine::logError(
        "GameUser: the game-data address is neither https nor the loopback interface; nothing "
        "is sent, so the access key does not travel in clear text");
    return false;
}

void GameUser::loadUserId() {
    MyUserDefault* store = MyUserDefault::getInstance();
    const std::string stored = store->getStringForKey(KEY_USER_ID);
    if (stored.empty()) {
        userId.clear();
        return;
    }
    const std::string digit = store->getStringForKey(KEY_DIGIT);
    // Both keys are written together by regUser(); an id whose digest does not match the stored
    // one is not taken over.
    if (!digit.empty() && digit == digitOf(stored)) {
        userId = stored;
    } else {
        engine::logError(
            "GameUser: the stored user id has no matching check value; treated as not "
            "registered");
    }
}

// The steps run in a chain: the registration reply stores the id, then the items are loaded, then
// the application parameters. The callback is called without a check, so it must not be empty.
void GameUser::regUser(const std::string& nickname, Callback callback) {
    // An id stored by an earlier attempt is this player's account: a retry only finishes the
    // steps after the registration, so one player never gets a second account.
    if (!userId.empty()) {
        trace("regUser: already registered, reloading the items");
        afterRegistration(callback);
        return;
    }
    trace("regUser");
    MyHttpHelpers::Params params = {{"app_id", Constant::WAPI::APPLI_ID}, {"nickname", nickname}};
    MyHelpers::postRequest(
        Constant::WAPI::BASE_URL() + Constant::WAPI::WAPI_REG_USER, {}, params,
        MyHttpHelpers::JsonCallback([this, callback](int status, engine::Json* root) {
            if (status != 200 || root == nullptr || retOf(root) != 0) {
                engine::logError("GameUser: registration refused (status %d, ret %d)", status,
                                 retOf(root));
                callback(false);
                return;
            }
            const std::string id = root->getString("userId", "");
            if (id.empty()) {
                engine::logError("GameUser: registration reply without a user id");
                callback(false);
                return;
            }
            // The id and its check value are stored and synchronized before the items are
            // requested. If loading the items then fails, the next regUser() finds the id and
            // takes the short path above.
            userId = id;
            MyUserDefault* store = MyUserDefault::getInstance();
            store->setStringForKey(KEY_USER_ID, userId);
            store->setStringForKey(KEY_DIGIT, digitOf(userId));
            store->synchronize();
            afterRegUser();
            afterRegistration(callback);
        }));
}

// The callback hears true as soon as the items are loaded, before the application parameters are
// even requested. A failure of the parameters therefore reaches the player through the error popup
// and not through a second call of the callback.
void GameUser::afterRegistration(const Callback& callback) {
    getOwnItems([this, callback](bool ok, const ItemMap&) {
        if (!ok) {
            callback(false);
            return;
        }
        callback(true);
        itemsNotLoaded = false;
        loadAppParams([this](bool loaded) {
            AccountPopups::stopLoadingOverlay();
            if (!loaded) {
                AccountPopups::showErrorPopup();
                // Without parameters there is no initial count to grant, so the -1 marker is
                // replaced by 0 lives, in memory and in the store.
                if (life < 0) {
                    life = 0;
                    MyUserDefault::getInstance()->setIntegerForKey(KEY_LIFE, life);
                }
                return;
            }
            if (SceneFactory& factory = tutorialFactory()) {
                if (engine::Scene* scene = factory()) MyHelpers::replaceScene(scene);
            }
        });
    });
}

void GameUser::afterRegUser() {
    MyOSService::setUserDefaultsString(Constant::RANKING::USER_ID_KEY, userId, true);
    MyOSService::setUserDefaultsBool(Constant::RANKING::AGREE_KEY, true, true);
}

// The callback may be empty here, unlike in regUser() and loadAppParams(), so each path tests it
// before the call.
void GameUser::updateServerTime(Callback callback) {
    if (userId.empty()) {
        // Nothing to ask without an account, but the caller still hears back.
        if (callback) callback(false);
        return;
    }
    const std::string url = Constant::WAPI::BASE_URL() + Constant::WAPI::WAPI_GET_TIME;
    if (!keyMayGoTo(url)) {
        if (callback) callback(false);
        return;
    }
    trace("updateServerTime");
    MyHttpHelpers::Params params = {{"appli_id", Constant::WAPI::APPLI_ID},
                                    {"game_key", Constant::WAPI::GAME_LIFE_KEY},
                                    {"access_key", Constant::WAPI::ACCESS_KEY()},
                                    {"user_id", userId}};
    MyHelpers::postRequest(
        url, {}, params,
        MyHttpHelpers::JsonCallback([this, callback](int status, engine::Json* root) {
            if (status != 200 || root == nullptr) {
                engine::logError("GameUser: no server time (status %d)", status);
                if (callback) callback(false);
                return;
            }
            const int ret = retOf(root);
            // The clock is taken whatever "ret" says, provided the reply has one. This comes
            // before checkLifeRecovery(), which so runs with the new clock already in place.
            updateServerTime(root);
            if (ret == 0) {
                checkLifeRecovery();
                if (callback) callback(true);
                return;
            }
            if (ret != 2) engine::logError("GameUser: server time refused (ret %d)", ret);
            // A "ret" of 2 is reported as success too, but without the lives check; a "ret" of 1,
            // for example, is logged and reported as false.
            if (callback) callback(ret == 2);
        }));
}

void GameUser::updateServerTime(const engine::Json* root) {
    // A reply without a clock (a refusal) leaves the last one standing.
    if (root == nullptr || root->getItem("date") == nullptr || root->getItem("time") == nullptr) {
        return;
    }
    const std::string date = root->getString("date", "");
    const std::string time = root->getString("time", "");
    // The game counts seconds in an int: a clock outside 2000 to 2037 is a damaged reply.
    const long clock = MyHelpers::strDateTimeTo19700101Sec(date + " " + time);
    if (clock < SERVER_CLOCK_MIN || clock > SERVER_CLOCK_MAX) {
        engine::logError("GameUser: server time \"%s %s\" is outside 2000 to 2037; ignored",
                         date.c_str(), time.c_str());
        return;
    }
    // These three belong together: getNow() adds the time passed since serverTimeReceivedAt to the
    // clock read from the two texts. Renewing only some of them would shift the result.
    serverDate = date;
    serverTime = time;
    serverTimeReceivedAt = MyHelpers::getCurrentTime();
}

long GameUser::getServerClock() const {
    // The texts themselves are compared because the fields are public and can change without a
    // reply. mParsed is needed for the first call: the empty texts would equal the empty cached
    // ones and return a clock that was never parsed.
    if (!mParsed || serverDate != mParsedDate || serverTime != mParsedTime) {
        mParsedClock = MyHelpers::strDateTimeTo19700101Sec(serverDate + " " + serverTime);
        mParsedDate = serverDate;
        mParsedTime = serverTime;
        mParsed = true;
    }
    return mParsedClock;
}

int GameUser::getNow() const {
    double now = static_cast<double>(getServerClock());
    // With a server clock of 1000000 that arrived at local time 500 and an active time of 400,
    // local time 530 gives 1000030. If the application came back at 510, the condition fails and
    // the result stays 1000000 until a new server time arrives.
    if (serverTimeReceivedAt != 0 && serverTimeReceivedAt > getAppActiveTime()) {
        now += MyHelpers::getCurrentTime() - serverTimeReceivedAt;
    }
    // A date from the server outside the int range (year 0000, 9999) must not make the cast
    // undefined: it saturates.
    if (!(now > INT_MIN)) return INT_MIN;
    if (!(now < INT_MAX)) return INT_MAX;
    return static_cast<int>(now);
}

// The reply is applied in a fixed order: present table, life limits, their storage, reminders, and
// last the messages or the version check, one of which decides when the callback runs. The
// callback must not be empty.
void GameUser::loadAppParams(Callback callback) {
    const std::string url = Constant::WAPI::BASE_URL() + Constant::WAPI::WAPI_LOAD_APP_PARAMS;
    if (!keyMayGoTo(url)) {
        callback(false);
        return;
    }
    trace("loadAppParams");
    const std::vector<std::string> headers;
    MyHttpHelpers::Params params = {{"appli_id", Constant::WAPI::APPLI_ID},
                                    {"access_key", Constant::WAPI::ACCESS_KEY()},
                                    {"user_id", userId}};
    MyHelpers::postRequest(
        url, headers, params,
        MyHttpHelpers::JsonCallback([this, callback, headers](int status, engine::Json* root) {
            // Cleared before the checks below, so a failed or refused reply also ends the busy
            // state.
            itemsBusy = false;
            if (status != 200 || root == nullptr || !root->isObject()) {
                engine::logError("GameUser: no application parameters (status %d)", status);
                callback(false);
                return;
            }
            const engine::Json* lifeObject = root->getItem("life");
            // A refusal carries a "ret" and none of the document: it must not pass for one.
            if (root->getItem("ret") != nullptr && retOf(root) != 0 && lifeObject == nullptr) {
                engine::logError("GameUser: application parameters refused (ret %d)", retOf(root));
                callback(false);
                return;
            }
            // The table is rebuilt from each accepted reply, so one without a usable array leaves
            // it empty. Repeated types stay as separate entries.
            dailyPresentTable.clear();
            if (const engine::Json* table = root->getItem("dailyPresentRandom");
                table != nullptr && table->isArray()) {
                for (const engine::Json& element : table->children()) {
                    if (dailyPresentTable.size() >= MAX_PRESENT_ENTRIES) {
                        engine::logError(
                            "GameUser: \"dailyPresentRandom\" has more than %zu "
                            "entries; the rest are ignored",
                            MAX_PRESENT_ENTRIES);
                        break;
                    }
                    dailyPresentTable.emplace_back(Constant::GAME_ID_DROPPIECE, element.valueInt());
                }
            }
            // These defaults also hold when the reply has no "life" object, and they then replace
            // the values restored from the store, such as a recovery period of 900 s.
            int initialLife = 5;
            lifeRecoverySec = 60;
            maxLife = 10;
            recoverMaxLife = 5;
            if (lifeObject != nullptr && lifeObject->isObject()) {
                // Each within its stated limit, else the default (logged): a period of 0 s or
                // 2e9 hearts is a damaged reply.
                auto limited = [lifeObject](const char* key, int fallback, int lo, int hi) {
                    // A missing key yields the fallback, which lies within the limits and passes
                    // silently. A maxLife of 0 is below 1 and becomes 10, while a recoverMaxLife
                    // of 0 is accepted.
                    const int v = lifeObject->getInt(key, fallback);
                    if (v >= lo && v <= hi) return v;
                    engine::logError(
                        "GameUser: application parameter life.%s %d is outside %d "
                        "to %d; using %d",
                        key, v, lo, hi, fallback);
                    return fallback;
                };
                lifeRecoverySec = limited("recoverySec", 60, 1, MAX_RECOVERY_SEC);
                initialLife = limited("initialLife", 5, 0, MAX_LIVES);
                maxLife = limited("maxLife", 10, 1, MAX_LIVES);
                recoverMaxLife = limited("recoverMaxLife", 5, 0, MAX_LIVES);
            }
            MyUserDefault* store = MyUserDefault::getInstance();
            // The constructor reads these three back at the next start, so the limits are known
            // before any reply.
            store->setIntegerForKey(KEY_LIFE_RECOVERY_SEC, lifeRecoverySec);
            store->setIntegerForKey(KEY_MAX_LIFE, maxLife);
            store->setIntegerForKey(KEY_RECOVER_MAX_LIFE, recoverMaxLife);

            loadNotification(root->getItem("notification"));

            // This may run long after the reply, once the player has closed a message. It captures
            // copies and must not touch root, which is valid only during the reply's callback.
            auto initial = [this, callback, initialLife] {
                if (life < 0) {
                    if (life < recoverMaxLife) startLifeRecovery();
                    // The count starts at -1, so one more than the initial number is added: for 5
                    // lives, -1 + 6 = 5.
                    addLife(callback, initialLife + 1);
                    return;
                }
                callback(true);
            };
            const engine::Json* version = root->getItem("version");
            const std::string initialKey = std::string(KEY_MESSAGE_PREFIX) + "initialMessage";
            // While the stored value is 0, the initial message goes first, and the return below
            // leaves out the version check and the ordinary message for this reply.
            if (store->getIntegerForKey(initialKey, 0) == 0) {
                if (const engine::Json* first = root->getItem("initialMessage")) {
                    // The result of the message is ignored: the initial lives are handled
                    // whichever way it ends.
                    loadMessage(first, headers, [initial](bool) { initial(); });
                } else {
                    initial();
                }
                return;
            }
            // When the update popup is shown, nothing more happens here: no message, no initial
            // lives, and the callback is not called.
            if (version == nullptr || !checkVersionAndMessage(version, headers)) {
                if (const engine::Json* message = root->getItem("message")) {
                    loadMessage(message, headers, callback);
                } else {
                    initial();
                }
            }
        }));
}
