// The player as the game server knows them: the user id, the server's clock, lives, owned items,
// the daily-present table and the reminder texts. Every request to the game server goes through
// this one object, on the main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Json;
class Node;
class Scene;
}  // namespace engine

class GameUser {
  public:
    // An owned item kind: the game, the special piece type (-2..-10), a value kept as it is, and
    // how many the player owns.
    struct GameItem {
        int gameId = 0;
        int type = 0;
        int extra = 0;
        int count = 0;
    };
    using ItemMap = std::map<int, GameItem>;

    // One inactivity reminder: hours after going to the background, and its two texts.
    struct NotificationItem {
        float hour = 0;
        std::string textJa;
        std::string textEn;
    };

    using Callback = std::function<void(bool ok)>;
    using ItemsCallback = std::function<void(bool ok, const ItemMap& items)>;
    // `root` is null for an unreadable reply and valid only while the callback runs.
    using RankingCallback = std::function<void(bool ok, engine::Json* root)>;

    // Stored keys.
    static constexpr const char* KEY_USER_ID = "userId";
    static constexpr const char* KEY_DIGIT = "digit";
    static constexpr const char* KEY_LIFE = "life";
    static constexpr const char* KEY_MAX_LIFE = "maxLife";
    static constexpr const char* KEY_RECOVER_MAX_LIFE = "recoverMaxLife";
    static constexpr const char* KEY_LIFE_RECOVERY_SEC = "lifeRecoverySec";
    static constexpr const char* KEY_LIFE_RECOVERY_START = "lifeRecoveryStartTime";
    static constexpr const char* KEY_UNUSE_HOUR = "unuseMessage.hour.%d";
    static constexpr const char* KEY_UNUSE_JA = "unuseMessage.ja.%d";
    static constexpr const char* KEY_UNUSE_EN = "unuseMessage.en.%d";
    static constexpr const char* KEY_MESSAGE_PREFIX = "message.key.";

    // Local notification ids: the lives-full notice, and the reminders from 1 in list order.
    static constexpr int LIFE_NOTIFICATION_ID = 10;
    static constexpr int FIRST_REMINDER_ID = 1;
    // Reminders take the ids below the lives-full notice; a longer list is cut (logged).
    static constexpr int MAX_REMINDERS = LIFE_NOTIFICATION_ID - FIRST_REMINDER_ID;
    // The stage the first registration leads to: the tutorial.
    static constexpr int TUTORIAL_GAME_INDEX = -1;

    // Created on first use (main thread), kept for the process.
    static GameUser* getInstance();
    // Forgets the instance, so the next getInstance() reads the store again (tests).
    static void destroyInstance();

    // --- Account and server clock -------------------------------------------------------------
    // Reads the stored id; it counts only when its stored check value matches.
    void loadUserId();
    // Registers `nickname`, stores the id, loads the items, then the application parameters.
    void regUser(const std::string& nickname, Callback callback);
    // Hands the id to the host's preferences (for its own ranking screens).
    void afterRegUser();
    // Asks the server for its time; false at once without a user id.
    void updateServerTime(Callback callback);
    // Takes "date" and "time" from any reply that has them.
    void updateServerTime(const engine::Json* root);
    void updateLife(Callback callback) { updateServerTime(std::move(callback)); }
    // The server clock now, UTC seconds since 1970: the last server time, moved on by the local
    // clock while the application has stayed in the foreground since it arrived.
    int getNow() const;
    // The last server time received, as seconds (no extrapolation).
    long getServerClock() const;
    // Loads the application parameters (lives, reminders, messages, the version check).
    void loadAppParams(Callback callback);
    bool isRegistered() const { return !userId.empty(); }

    // --- Lives -------------------------------------------------------------------------------
    // Adds `amount` lives (spends with a negative one); the callback runs before it returns.
    void addLife(Callback callback, int amount);
    void startLifeRecovery();
    void checkLifeRecovery();
    // Seconds to the next life; 0 when none is due.
    int getRecoveryLifeSec() const;
    // Draws hearts and the countdown into `panel` (N heart sprites, then one label) and keeps it
    // ticking once a second while a life is on its way.
    void updateLifePanel(engine::Node* panel);
    void loadNotification(const engine::Json* notification);
    void scheduleLifeNotification();
    // Plans every local notification when the application goes to the background.
    void scheduleUnuseNotification();

    // --- Owned items and the daily present (GameUserItems.cpp) --------------------------------
    static constexpr const char* KEY_DAILY_PRESENT_DAY = "daily.present.day";
    // The item types the game knows (the special pieces) and the most of one kind a player owns.
    static constexpr int MIN_ITEM_TYPE = -10;
    static constexpr int MAX_ITEM_TYPE = -2;
    static constexpr int MAX_ITEM_COUNT = 999;
    // The daily present is looked for again at most this often once the items are loaded.
    static constexpr double PRESENT_CHECK_INTERVAL = 14400;
    void getOwnItems(ItemsCallback callback);
    // Writes the whole map. Saves go out one at a time, each with the map as it is when it is
    // sent, so the server always ends with the newest map; false at once while not loaded or busy.
    void saveOwnItem(Callback callback);
    // Spends one of `item`'s kind. The count is lowered at once and given back when the save
    // fails, so a failed save loses nothing.
    void useOwnItem(const GameItem& item, Callback callback);
    // Adds the records (a kind of another game id replaces the record of that type); taken back
    // when the save fails.
    void addOwnItems(const std::vector<GameItem>& items, Callback callback);
    std::string itemsToString() const;
    // The text form read back; pieces of unknown types or negative counts are skipped and counts
    // above MAX_ITEM_COUNT are cut to it (both logged).
    static ItemMap stringToItems(const std::string& text);
    // Offers today's present (the daily-bonus popup) when the server day has none dealt with.
    void tryDailyPresentItem(engine::Node* node, bool refreshServerTime);
    // Draws and grants the present (the daily-bonus popup's OK); the day counts as dealt with
    // once the grant has succeeded.
    void executeDailyPresentItem();
    // The daily-bonus popup was closed without taking the present: the day is dealt with.
    void declineDailyPresent();
    // The popups the present leads to. The daily-bonus and got-life popups are the account's
    // own; the got-present popup shows a piece, so the screens above supply it.
    using PresentPopup = std::function<void(int itemType)>;
    static void setGotPresentPopup(PresentPopup popup);

    // --- Rankings ----------------------------------------------------------------------------
    // Reads the leader board `boardNo`; refused (false, null) while not registered.
    void getRanking(int boardNo, RankingCallback callback);
    // Submits `score` to `boardNo` and reads the board back.
    void registRanking(int boardNo, int score, RankingCallback callback);
    // The same with the finished game's replay as its form field (ReplayCodec::encode), so the
    // server can check the score; an empty field sends the score without it.
    void registRanking(int boardNo, int score, const std::string& replayField,
                       RankingCallback callback);
    // The board's address under the ranking base URL (user id percent-encoded).
    std::string rankingUrl(int boardNo) const;

    // --- Messages and the version check -------------------------------------------------------
    // True when it has shown the update popup (the application is older than the minimum).
    bool checkVersionAndMessage(const engine::Json* version,
                                const std::vector<std::string>& headers);
    // Shows `message` when its revision is new; `callback` when the player has dealt with it, or
    // at once when there is nothing to show.
    void loadMessage(const engine::Json* message, const std::vector<std::string>& headers,
                     Callback callback);

    // --- Hooks to the screens that the account leads to ---------------------------------------
    // Builds the screen a new player starts on (the tutorial's pre-play screen); set by the
    // application. Without one, registration ends on the screen it started from.
    using SceneFactory = std::function<engine::Scene*()>;
    static void setTutorialSceneFactory(SceneFactory factory);
    // The moment the application was launched or last came back to the foreground.
    static double getAppActiveTime();
    static void setAppActiveTime(double seconds);

    // Fields, in the order the game has always kept them.
    std::string userId;
    std::string serverDate;
    std::string serverTime;
    ItemMap ownItems;
    std::vector<std::pair<int, int>> dailyPresentTable;
    int lifeRecoverySec = 900;
    int life = -1;
    int lifeRecoveryStartTime = 0;
    double serverTimeReceivedAt = 0;
    int maxLife = 10;
    int recoverMaxLife = 5;
    bool itemsNotLoaded = true;
    bool itemsBusy = false;
    double lastPresentCheck = 0;
    bool lifeSpending = false;
    // The server day whose present is on offer (popup shown, not yet granted); "" for none.
    std::string presentOfferedDay;
    std::vector<NotificationItem> notificationItems;

  private:
    GameUser();
    // The last server date and time as parsed, so the clock is read once per reply.
    mutable std::string mParsedDate;
    mutable std::string mParsedTime;
    mutable long mParsedClock = 0;
    mutable bool mParsed = false;

    void loadStoredNotifications();
    // Owned items: the saves waiting for the one in flight, completed together by the next.
    std::vector<Callback> mPendingSaves;
    std::vector<Callback> mSavesInFlight;
    bool mSaveInFlight = false;
    void sendItemSave();
    void grantPresentDone(bool granted);
    void afterRegistration(const Callback& callback);
    // False (logged) when `url` would carry an access key in clear text to another machine.
    static bool keyMayGoTo(const std::string& url);
    static void trace(const char* operation);
};
