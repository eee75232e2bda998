// A stage's leader board on the game server: reading it, and registering a score.
#include "Classes/account/GameUser.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/UrlPolicy.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/io/Json.h"

namespace {

// The form field of a score's replay (ReplayCodec::FIELD; the codec lives with the play screen,
// above this library).
constexpr const char* REPLAY_FIELD = "replay";

void postBoard(const std::string& url, const MyHttpHelpers::Params& params,
               GameUser::RankingCallback callback) {
    MyHelpers::postRequest(url, {}, params,
                           MyHttpHelpers::JsonCallback([callback](int status, engine::Json* root) {
                               callback(status == 200 && root != nullptr, root);
                           }));
}

}  // namespace

std::string GameUser::rankingUrl(int boardNo) const {
    // The id is the server's opaque text: as a path segment it is percent-encoded, so a "/" or
    // "%" in it stays part of the id.
    return Constant::RANKING::BASE_URL() +
           MyHelpers::formatString(
               Constant::RANKING::PATH_FORMAT, MyHelpers::isLocaleJa() ? "ja" : "en",
               MyHelpers::urlEncode(userId).c_str(), boardNo, Constant::RANKING::LEADING_ENTRIES);
}

void GameUser::getRanking(int boardNo, RankingCallback callback) {
    if (userId.empty()) {
        // Boards are read for a player; without an account there is nothing to ask.
        callback(false, nullptr);
        return;
    }
    trace("getRanking");
    postBoard(rankingUrl(boardNo), {{"dummy", "2"}}, std::move(callback));
}

void GameUser::registRanking(int boardNo, int score, RankingCallback callback) {
    registRanking(boardNo, score, std::string(), std::move(callback));
}

void GameUser::registRanking(int boardNo, int score, const std::string& replayField,
                             RankingCallback callback) {
    if (userId.empty()) {
        callback(false, nullptr);
        return;
    }
    const std::string url = rankingUrl(boardNo);
    if (!UrlPolicy::mayCarryKey(url)) {
        engine::logError(
            "GameUser: the ranking address is neither https nor the loopback interface; the "
            "score is not sent, so its access key does not travel in clear text");
        callback(false, nullptr);
        return;
    }
    trace("registRanking");
    MyHttpHelpers::Params params = {{"reg", "1"},
                                    {"access_key", Constant::RANKING::ACCESS_KEY()},
                                    {"score", MyHelpers::formatString("%d", score)}};
    // A server that does not check scores ignores the extra field.
    if (!replayField.empty()) params.push_back({REPLAY_FIELD, replayField});
    postBoard(url, params, std::move(callback));
}
