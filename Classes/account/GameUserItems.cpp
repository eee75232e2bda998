// Owned items: their text form on the server, the load, the queued saves, spending and adding
// (each undone when its save fails), and the daily present on the server's day.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Classes/account/AccountPopups.h"
#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/GotLifeScene.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/io/Json.h"
#include "engine/scene/Scene.h"

namespace {

// Keeps the player's items in one map keyed by item type and mirrors the whole map to the server
// as a single text. Spending, adding and saving are refused while itemsNotLoaded or itemsBusy is
// set, so a good load has to come first. Spending and adding change the map at once, queue a save
// and reverse the change if that save fails. The daily present builds on this: it loads the items,
// then the parameters, shows the popup, and the player's answer leads to executeDailyPresentItem
// or declineDailyPresent, both of which settle the day through grantPresentDone.
GameUser::PresentPopup& gotPresentPopup() {
    static GameUser::PresentPopup popup;
    return popup;
}

engine::Scene* runningScene() {
    return engine::Director::getInstance()->getRunningScene();
}

// Both ends of the range are valid. Types read from the server text and the type of a drawn
// present pass through this test before they become map keys.
bool isItemType(int value) {
    return value >= GameUser::MIN_ITEM_TYPE && value <= GameUser::MAX_ITEM_TYPE;
}

// The first record of `gameId` and `type` in key order, or null.
GameUser::GameItem* findItem(GameUser::ItemMap& items, int gameId, int type) {
    // The map holds one record per type, but that record may carry another gameId, so looking up
    // the key alone would not be enough.
    for (auto& [key, item] : items) {
        (void)key;
        if (item.gameId == gameId && item.type == type) return &item;
    }
    return nullptr;
}

}  // namespace

void GameUser::setGotPresentPopup(PresentPopup popup) {
    gotPresentPopup() = std::move(popup);
}

std::string GameUser::itemsToString() const {
    std::string text;
    for (const auto& [type, item] : ownItems) {
        (void)type;
        // Each record ends in a comma, the last one too: gameId 2, type 3, extra 0 and count 5
        // give "2_3_0_5,". The map key is not written, because stringToItems rebuilds it from the
        // type field.
        text +=
            MyHelpers::formatString("%d_%d_%d_%d,", item.gameId, item.type, item.extra, item.count);
    }
    return text;
}

GameUser::ItemMap GameUser::stringToItems(const std::string& text) {
    ItemMap items;
    int place = 0;
    for (const std::string& piece : MyHelpers::splitString(text, ",")) {
        ++place;
        GameItem item;
        char a = 0, b = 0, c = 0;
        // Four numbers and three separator characters make seven conversions; the separators are
        // read but not compared. "2_3_0_5" gives 7, while "2_3_0" stops at 5 and is skipped
        // without a log line, as is an empty piece after the last comma.
        if (std::sscanf(piece.c_str(), "%d%c%d%c%d%c%d", &item.gameId, &a, &item.type, &b,
                        &item.extra, &c, &item.count) != 7) {
            continue;
        }
        if (!isItemType(item.type) || item.count < 0) {
            engine::logError(
                "owned items: piece %d (\"%s\") skipped: type %d or count %d is out "
                "of range",
                place, piece.c_str(), item.type, item.count);
            continue;
        }
        if (item.count > MAX_ITEM_COUNT) {
            engine::logError("owned items: piece %d: count %d of type %d cut to %d", place,
                             item.count, item.type, MAX_ITEM_COUNT);
            item.count = MAX_ITEM_COUNT;
        }
        // Two pieces of the same type do not add up: the later one replaces the earlier.
        items[item.type] = item;
    }
    return items;
}

// The callback is run without a null test, so it must be set. A refusal calls it before this
// method returns; otherwise it runs from the reply.
void GameUser::getOwnItems(ItemsCallback callback) {
    static const ItemMap empty;
    if (userId.empty()) {
        itemsNotLoaded = true;
        callback(false, empty);
        return;
    }
    // The load already running decides itemsNotLoaded, so the flag is left alone here. This caller
    // is told false and is not queued.
    if (itemsBusy) {
        callback(false, empty);
        return;
    }
    const std::string url = Constant::WAPI::BASE_URL() + Constant::WAPI::WAPI_LOAD_USER;
    if (!keyMayGoTo(url)) {
        itemsNotLoaded = true;
        callback(false, empty);
        return;
    }
    itemsBusy = true;
    // Saves stay blocked from here until a good reply arrives. Without this, a failed load could
    // be followed by a save that writes an outdated map over the server's data.
    itemsNotLoaded = true;
    trace("getOwnItems");
    MyHttpHelpers::Params params = {{"appli_id", Constant::WAPI::APPLI_ID},
                                    {"game_key", Constant::WAPI::GAME_OWN_ITEMS_KEY},
                                    {"access_key", Constant::WAPI::ACCESS_KEY()},
                                    {"user_id", userId}};
    MyHelpers::postRequest(
        url, {}, params,
        MyHttpHelpers::JsonCallback([this, callback](int status, engine::Json* root) {
            // Lowered before the callback runs, because a callback that goes on to spend or add
            // items would otherwise be refused.
            itemsBusy = false;
            if (status != 200 || root == nullptr) {
                engine::logError("GameUser: owned items not loaded (status %d)", status);
                callback(false, empty);
                return;
            }
            const int ret = root->getInt("ret", -1);
            updateServerTime(root);
            // Both 0 and 2 open the map for saving. On 2 the callback gets true with an empty map,
            // while ownItems keeps what it held. A reply without "ret" reads as -1 and counts as
            // refused.
            itemsNotLoaded = ret != 0 && ret != 2;
            if (ret != 0) {
                if (ret != 2) engine::logError("GameUser: owned items refused (ret %d)", ret);
                callback(ret == 2, empty);
                return;
            }
            const engine::Json* list = root->getItem("list");
            const engine::Json* first = list && list->isArray() ? list->at(0) : nullptr;
            const engine::Json* datas = first ? first->getItem("gameUserDatas") : nullptr;
            // Only an object is the data: a null or a bare text in its place is not.
            if (datas == nullptr || !datas->isObject()) {
                // A success without the data: nothing was loaded, so the map may not be saved
                // over what the server holds.
                engine::logError(
                    "GameUser: owned items reply has no \"gameUserDatas\" object in "
                    "list[0]; the items stay not loaded");
                itemsNotLoaded = true;
                callback(false, empty);
                return;
            }
            ownItems = stringToItems(datas->getString("gameData", ""));
            callback(true, ownItems);
        }));
}

// Callers change ownItems first and then come here; the callback may be null. With save A in
// flight, B and C only queue, and after A's reply they share one request and one result.
void GameUser::saveOwnItem(Callback callback) {
    if (itemsNotLoaded || itemsBusy) {
        if (callback) callback(false);
        return;
    }
    mPendingSaves.push_back(std::move(callback));
    if (!mSaveInFlight) sendItemSave();
}

// Must be entered with no save in flight, since it overwrites mSavesInFlight with the whole
// waiting queue.
void GameUser::sendItemSave() {
    const std::string url = Constant::WAPI::BASE_URL() + Constant::WAPI::WAPI_STORE_USER;
    mSavesInFlight = std::move(mPendingSaves);
    mPendingSaves.clear();
    auto finish = [this](bool ok) {
        // The list is moved to a local and the flag lowered before the callbacks run, because a
        // callback may call saveOwnItem again. That starts the next request at once and refills
        // mSavesInFlight.
        std::vector<Callback> done = std::move(mSavesInFlight);
        mSavesInFlight.clear();
        mSaveInFlight = false;
        for (Callback& callback : done) {
            if (callback) callback(ok);
        }
        // The callbacks have undone what failed; the next save carries the map as it is now.
        if (!mSaveInFlight && !mPendingSaves.empty()) {
            // A load may have begun while the save was out. The waiting saves are then refused,
            // and their callbacks take their changes back.
            if (itemsNotLoaded || itemsBusy) {
                std::vector<Callback> refused = std::move(mPendingSaves);
                mPendingSaves.clear();
                for (Callback& callback : refused) {
                    if (callback) callback(false);
                }
            } else {
                sendItemSave();
            }
        }
    };
    if (!keyMayGoTo(url)) {
        finish(false);
        return;
    }
    mSaveInFlight = true;
    trace("saveOwnItem");
    // The map becomes text at this moment, so later changes need a save of their own. Take a count
    // of 5: one use sends 4, and a second use during the request makes it 3. If the first save
    // fails, its callback puts the count back to 4, and the second save sends that 4.
    MyHttpHelpers::Params params = {{"appli_id", Constant::WAPI::APPLI_ID},
                                    {"game_key", Constant::WAPI::GAME_OWN_ITEMS_KEY},
                                    {"access_key", Constant::WAPI::ACCESS_KEY()},
                                    {"user_id", userId},
                                    {"game_data", itemsToString()},
                                    {"app_version", MyOSService::getAppVersion()}};
    MyHelpers::postRequest(
        url, {}, params,
        MyHttpHelpers::JsonCallback([this, finish](int status, engine::Json* root) {
            bool ok = false;
            if (status == 200 && root != nullptr) {
                updateServerTime(root);
                ok = root->getInt("ret", -1) == 0;
            }
            if (!ok) {
                engine::logError("GameUser: owned items not saved (status %d)", status);
            }
            finish(ok);
        }));
}

void GameUser::useOwnItem(const GameItem& item, Callback callback) {
    if (itemsNotLoaded || itemsBusy) {
        callback(false);
        return;
    }
    // Null when the type's record belongs to another gameId, which is refused just like a count of
    // zero.
    GameItem* owned = findItem(ownItems, item.gameId, item.type);
    if (owned == nullptr || owned->count <= 0) {
        callback(false);
        return;
    }
    // Taken off before the save, so a second use made before the reply already sees the lower
    // count and cannot spend the same item twice.
    owned->count -= 1;
    // Copied because the reply comes after this method has returned, when the caller's item may be
    // gone.
    const int gameId = item.gameId;
    const int type = item.type;
    saveOwnItem([this, gameId, type, callback](bool ok) {
        if (!ok) {
            // Not spent after all: the next save must not write a count the player never used.
            if (GameItem* back = findItem(ownItems, gameId, type)) {
                back->count += 1;
            } else {
                // The record has left the map since it was spent, so the returned item comes back
                // as a new record with a count of 1.
                ownItems[type] = GameItem{gameId, type, 0, 1};
            }
        }
        callback(ok);
    });
}

void GameUser::addOwnItems(const std::vector<GameItem>& items, Callback callback) {
    if (itemsNotLoaded || itemsBusy) {
        callback(false);
        return;
    }
    // What each addition did, so a failed save can take it back.
    struct Undo {
        GameItem added;
        bool replaced = false;
        bool hadRecord = false;
        GameItem previous;
    };
    std::vector<Undo> undo;
    for (const GameItem& record : items) {
        Undo step;
        step.added = record;
        if (GameItem* same = findItem(ownItems, record.gameId, record.type)) {
            same->count += record.count;
        } else {
            // The key is the type alone, so a record with another gameId under that type is pushed
            // out here. It is kept in the step for the way back.
            step.replaced = true;
            auto it = ownItems.find(record.type);
            step.hadRecord = it != ownItems.end();
            if (step.hadRecord) step.previous = it->second;
            ownItems[record.type] = record;
        }
        undo.push_back(step);
    }
    saveOwnItem([this, undo, callback](bool ok) {
        if (!ok) {
            // Undone last to first, since later steps may rest on earlier ones. If P is replaced
            // by A and A by B under one type, going backwards restores A and then P; going
            // forwards would end with A.
            for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
                if (!step->replaced) {
                    if (GameItem* same = findItem(ownItems, step->added.gameId, step->added.type)) {
                        same->count -= step->added.count;
                    }
                } else if (step->hadRecord) {
                    ownItems[step->added.type] = step->previous;
                } else {
                    ownItems.erase(step->added.type);
                }
            }
        }
        callback(ok);
    });
}

// --- The daily present ------------------------------------------------------------------------

void GameUser::tryDailyPresentItem(engine::Node*, bool refreshServerTime) {
    if (userId.empty()) return;
    const double now = MyHelpers::getCurrentTime();
    // The answer is not waited for; the checks below go on with the values at hand.
    if (refreshServerTime) updateServerTime([](bool) {});
    if (itemsBusy) return;
    // Items that are not loaded lift the interval, so a failed load can be tried again at the next
    // call.
    if (now - lastPresentCheck < PRESENT_CHECK_INTERVAL && !itemsNotLoaded) return;
    lastPresentCheck = now;
    getOwnItems([this](bool ok, const ItemMap&) {
        if (!ok || serverDate.empty()) {
            if (engine::Scene* scene = runningScene(); MyHelpers::canAddPopupScene(scene)) {
                AccountPopups::showErrorPopup();
            }
            return;
        }
        MyUserDefault* store = MyUserDefault::getInstance();
        if (store->getStringForKey(KEY_DAILY_PRESENT_DAY) == serverDate) return;
        // On offer already (the popup is up, or its grant is on its way).
        if (presentOfferedDay == serverDate) return;
        loadAppParams([this](bool) {
            MyUserDefault* store = MyUserDefault::getInstance();
            // Time passed while the parameters loaded, so another call may have offered or settled
            // the present meanwhile. Both marks are tested again to keep a second popup from
            // opening.
            if (presentOfferedDay == serverDate ||
                store->getStringForKey(KEY_DAILY_PRESENT_DAY) == serverDate) {
                return;
            }
            if (dailyPresentTable.empty()) {
                store->setStringForKey(KEY_DAILY_PRESENT_DAY, serverDate);
                store->synchronize();
                return;
            }
            engine::Scene* scene = runningScene();
            if (!MyHelpers::canAddPopupScene(scene)) return;  // still due
            DailyBonusScene* popup = DailyBonusScene::createLayer();
            if (popup == nullptr) return;  // the reader has logged why; still due
            // Set only once a popup exists, so the early returns above leave the present due.
            presentOfferedDay = serverDate;
            MyHelpers::addPopupLayer(scene, popup);
            popup->onLoad();
        });
    });
}

void GameUser::grantPresentDone(bool granted) {
    if (!granted) {
        // The grant failed: the present stays due for this day.
        presentOfferedDay.clear();
        return;
    }
    // The day of the offer is recorded, even if serverDate has moved on while the popup was open.
    // The new day's present then stays due.
    const std::string day = presentOfferedDay.empty() ? serverDate : presentOfferedDay;
    MyUserDefault* store = MyUserDefault::getInstance();
    store->setStringForKey(KEY_DAILY_PRESENT_DAY, day);
    store->synchronize();
    presentOfferedDay.clear();
}

// Declining uses up the day just as a successful grant does.
void GameUser::declineDailyPresent() {
    grantPresentDone(true);
}

void GameUser::executeDailyPresentItem() {
    const size_t n = dailyPresentTable.size();
    if (n == 0) {
        grantPresentDone(true);
        return;
    }
    // Rows are drawn by index, so a row listed twice has two chances. The return above keeps n
    // from being zero in the modulo.
    auto draw = [&]() { return dailyPresentTable[static_cast<size_t>(engine::nextRandom()) % n]; };
    std::pair<int, int> entry = draw();
    auto addOneLife = [this]() {
        addLife(
            [this](bool ok) {
                grantPresentDone(ok);
                if (!ok) {
                    AccountPopups::showErrorPopup();
                    return;
                }
                engine::Scene* scene = runningScene();
                if (GotLifeScene* popup = scene ? GotLifeScene::createLayer() : nullptr) {
                    MyHelpers::addPopupLayer(scene, popup);
                    popup->onLoad();
                }
            },
            1);
    };
    // A second value of -1 stands for a life; otherwise it is an item type and the first value is
    // its gameId.
    if (entry.second == -1) {
        if (life < maxLife) {
            addOneLife();
            return;
        }
        // The redraw below repeats until it meets a row that is not a life. With a table of
        // nothing but lives it would loop without end, so that case leaves first.
        bool onlyLives = true;
        for (const auto& candidate : dailyPresentTable) onlyLives &= candidate.second == -1;
        if (onlyLives) {
            grantPresentDone(true);  // nothing to give today
            return;
        }
        while (entry.second == -1) entry = draw();
    }
    if (isItemType(entry.second)) {
        const int type = entry.second;
        addOwnItems({GameItem{entry.first, type, 0, 1}}, [this, type](bool ok) {
            grantPresentDone(ok);
            if (!ok) {
                AccountPopups::showErrorPopup();
                return;
            }
            if (gotPresentPopup()) {
                gotPresentPopup()(type);
            } else {
                engine::logError("GameUser: no got-present popup is set; item %d given", type);
            }
        });
        return;
    }
    // The row is neither a life nor a valid item type. A life is given in its place if there is
    // room, otherwise the day is closed with nothing given.
    if (life < maxLife) {
        addOneLife();
        return;
    }
    grantPresentDone(true);
}
