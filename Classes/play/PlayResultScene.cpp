// The result screen: filled once by the result step, then shown in place of the play screen.
#include "Classes/play/PlayResultScene.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/account/GameUser.h"
#include "Classes/play/GameHelpers.h"
#include "Classes/play/ModeImages.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/ReplayCodec.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/puzzle/GameCommon.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/puzzle/rules/TextTemplate.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/Json.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ParticleSystemQuad.h"

// Shows the outcome of a finished game and does the work that goes with it: entering the high
// score, sending the ranking, giving back lives and asking for a review. createScene() returns the
// layer already placed in its scene, setFields() copies the outcome in, and onLoad() must come
// after that because it reads those fields. This pointer names the live result screen without
// owning it. onLoad() and onEnter() set it, onExit() and the destructor clear it, and delayed work
// compares against it before touching the screen.
thread_local PlayResultScene* PlayResultScene::sCurrentScene = nullptr;

namespace {

constexpr int SCORE_DIGITS = 8;
constexpr int LINES_DIGITS = 4;
constexpr int BEST_DIGITS = 10;
constexpr int MAX_WORLD_RANK = 999;

// "txt_<mode>_stage<NN>_<lang>", the title image of stage number `stageNo` of the mode.
void showStageTitle(engine::Sprite* sprite, int gameIndex, int stageNo) {
    // A layout without this title is accepted silently, while a mode without a name is logged and
    // leaves the sprite as it was.
    if (sprite == nullptr) return;
    const char* mode = ModeImages::modeName(gameIndex);
    if (mode == nullptr) {
        engine::logError("PlayResultScene: mode %d has no stage titles", gameIndex);
        return;
    }
    // The number is padded to two digits: mode 1 with stage number 5 asks for
    // "txt_endless_stage05_" followed by the language.
    MyHelpers::replaceTexture(
        MyHelpers::formatString("txt_%s_stage%02d_%s", mode, stageNo, MyHelpers::getLangJaEn()),
        sprite);
}

template <size_t N>
bool contains(const std::array<int, N>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

PlayResultScene* PlayResultScene::create() {
    auto* layer = new PlayResultScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PlayResultScene::~PlayResultScene() {
    // The pointer is cleared only if it is still this screen's own, since a newer result screen
    // may have taken it over already.
    if (sCurrentScene == this) sCurrentScene = nullptr;
}

PlayResultScene* PlayResultScene::getCurrentScene() {
    return sCurrentScene;
}

// The two layouts share this class, and one may lack members the other has, so later code tests
// each member before use.
PlayResultScene* PlayResultScene::createScene(bool clearedLayout) {
    PlayResultScene* layer = create();
    if (layer == nullptr) return nullptr;
    const char* layout = clearedLayout ? LAYOUT_NAME : FAILED_LAYOUT_NAME;
    // The layer is handed over as the layout's owner, so its members are bound while the scene is
    // being built.
    engine::Scene* scene = MyHelpers::createSceneWithLayout(layout, layer);
    if (scene == nullptr) {
        engine::logError("PlayResultScene: layout \"%s\" could not be read", layout);
        return nullptr;
    }
    MyHelpers::localizeStringAndFont(scene);
    // From here the scene holds the layer. On the early returns above nothing does, and the
    // autorelease from create() disposes of it.
    scene->addChild(layer);
    return layer;
}

bool PlayResultScene::onAssignMember(engine::Ref*, const std::string& memberName,
                                     engine::Node* node) {
// Expands to one name test per entry of PLAY_RESULT_MEMBERS, storing the node in the field with
// the "m_" prefix. A node of the wrong type is logged and stored as null, yet the name still
// counts as handled.
#define PLAY_RESULT_BIND(Kind, name, Suffix)                                                  \
    if (memberName == #name) {                                                                \
        auto* typed = dynamic_cast<Kind*>(node);                                              \
        if (!typed) {                                                                         \
            engine::logError("assertion failed: layout \"%s\" member \"%s\" is not a " #Kind, \
                             LAYOUT_NAME, #name);                                             \
        }                                                                                     \
        m_##name = typed;                                                                     \
        return true;                                                                          \
    }
    PLAY_RESULT_MEMBERS(PLAY_RESULT_BIND)
#undef PLAY_RESULT_BIND
    if (memberName == "heading") {
        mHeading = dynamic_cast<engine::Sprite*>(node);
        return true;
    }
    if (memberName == "retryButton") {
        mRetryButton = dynamic_cast<engine::ControlButton*>(node);
        return true;
    }
    return false;
}

// The three share buttons differ only in the number passed on to postSNS(). An unknown name gives
// an empty handler.
engine::LayoutHandler PlayResultScene::onResolveSelector(const std::string& name) {
    if (name == "onClickRetry") return [this](engine::Ref*) { onClickRetry(); };
    if (name == "onClickNext") return [this](engine::Ref*) { onClickNext(); };
    if (name == "onClickHome") return [this](engine::Ref*) { onClickHome(); };
    if (name == "onClickList") return [this](engine::Ref*) { onClickList(); };
    if (name == "onClickRecommend") return [this](engine::Ref*) { onClickRecommend(); };
    if (name == "onClickWorldRanking") return [this](engine::Ref*) { onClickWorldRanking(); };
    if (name == "onClickGameCenter") return [this](engine::Ref*) { onClickGameCenter(); };
    if (name == "onClickTwitter") return [this](engine::Ref*) { onClickShare(1); };
    if (name == "onClickFacebook") return [this](engine::Ref*) { onClickShare(2); };
    if (name == "onClickLine") return [this](engine::Ref*) { onClickShare(3); };
    if (name == "onClickReview") return [this](engine::Ref*) { onClickReview(); };
    if (name == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    return {};
}

// Copies plain values only; nothing on the screen changes until onLoad().
void PlayResultScene::setFields(const GameRecords::ResultFields& fields) {
    score = fields.score;
    lines = fields.lines;
    cleared = fields.cleared;
    gameId = fields.gameId;
    stars = fields.stars;
    lifeReward = fields.lifeReward;
    stageIndex = fields.stageIndex;
    gameIndex = fields.gameIndex;
    isLastStage = fields.isLastStage;
    highScoreKey = fields.highScoreKey;
    nextStageOpened = fields.nextStageOpened;
}

// Must run once per screen: it enters the score, sends the ranking and adds lives, so a second
// call would repeat all of these.
void PlayResultScene::onLoad() {
    // Set before the ranking request goes out, because its answer is dropped unless this screen is
    // the current one.
    sCurrentScene = this;
    const bool small = MyHelpers::isUnder4InchDevice();

    if (mHeading) {
        MyHelpers::replaceTexture(
            std::string(cleared ? "txt_result_clear_" : "txt_result_failed_") +
                MyHelpers::getLangJaEn(),
            mHeading.get());
        // On the short screen the stage's title is the heading.
        if (small) mHeading->setVisible(false);
    }
    // The stage's title, and the title of the stage this result opened.
    showStageTitle(m_title.get(), gameIndex, stageIndex + 1);
    // Stage indexes count from zero and titles from one. For stageIndex 4 the screen's own title
    // is number 5, and the opened stage's is 6.
    if (nextStageOpened) {
        showStageTitle(m_unlockTitle.get(), gameIndex, stageIndex + 2);
        if (m_nextButtonParent) {
            m_nextButtonParent->setVisible(true);
            if (small) m_nextButtonParent->setScale(0.9f);
        }
    } else if (m_nextButtonParent) {
        m_nextButtonParent->setVisible(false);
    }

    // The lives: one was spent to play, lifeReward come back.
    const int netLives = lifeReward - 1;
    // A reward of 1 cancels the life spent, so heart and label are hidden. A reward of 3 shows
    // "+2", and a reward of 0 shows "-1".
    if (netLives == 0) {
        if (m_heart) m_heart->setVisible(false);
        if (m_lifeLabel) m_lifeLabel->setVisible(false);
    } else if (m_lifeLabel) {
        m_lifeLabel->setSystemFontName(Constant::defaultFontName);
        m_lifeLabel->setString(
            MyHelpers::formatString("%s%d", netLives > 0 ? "+" : "-", std::abs(netLives)));
    }

    Sound::getInstance()->playSE(Constant::SE_BUBBLE::RESULT_CLEAR);

    if (m_nextButton) {
        // The next button needs a cleared stage with valid indexes that is not the mode's last.
        const bool next = cleared && gameIndex >= 0 && stageIndex >= 0 && !isLastStage;
        m_nextButton->setVisible(next);
        // Positions are relative to the parent, so the midpoint makes sense only when both buttons
        // share one. With retry at 100 and next at 300, retry moves to 200 and fills the gap.
        if (!next && mRetryButton && m_nextButton->getParent() == mRetryButton->getParent()) {
            mRetryButton->setPositionX(
                (mRetryButton->getPositionX() + m_nextButton->getPositionX()) / 2);
        }
        if (next) {
            // One second of rest, then a short swell to 1.1 and back, repeated for as long as the
            // button is on the screen.
            m_nextButton->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::DelayTime::create(1.0f), engine::ScaleTo::create(0.2f, 1.1f),
                engine::ScaleTo::create(0.2f, 1.0f))));
        }
    }

    // The high score: its mark, and the lines of a new best.
    if (m_newMark1st) {
        // Place 0 is the top of the list. The starting -1 keeps the mark hidden for a score of
        // zero or less, which is never entered.
        int place = -1;
        if (score > 0) {
            GameRecords::ResultFields entry;
            entry.score = score;
            entry.lines = lines;
            entry.highScoreKey = highScoreKey;
            place = GameRecords::enterHighScore(entry);
        }
        m_newMark1st->setVisible(place == 0);
    }

    // Negative values are shown as 0, here and for the lines and the best score.
    MyHelpers::applyNumberAndInitCenter(m_scoreParent.get(), engine::Vec2(0, 0), SCORE_DIGITS,
                                        mScoreDigits, std::max(score, 0), "num_score_big_%d");
    MyHelpers::applyNumberAndInitCenter(m_linesParent.get(), engine::Vec2(0, 0), LINES_DIGITS,
                                        mLinesDigits, std::max(lines, 0), "drop_num_lv_%d");
    // Read after the entry above, so that a new best can already be in the list when it is shown.
    const int best = MyHelpers::getHighScore(highScoreKey);
    MyHelpers::applyNumberAndInitCenter(m_bestScoreParent.get(), engine::Vec2(0, 0), BEST_DIGITS,
                                        mBestDigits, best > 0 ? best : 0, "drop_num_lv_%d");

    if (small && m_balloon) {
        // Moves the balloon down by a fiftieth of its height: a balloon 200 high drops by 4.
        m_balloon->setPositionY(m_balloon->getPositionY() -
                                0.02f * m_balloon->getBoundingBox().size.height);
    }

    const int boardNo = Constant::RANKING::getLeaderBoardId(gameId, gameIndex, stageIndex);
    if (m_worldRankingLogo) {
        // The whole ranking group starts hidden and appears only when a fitting answer arrives, so
        // a failed or late request leaves no empty rank behind.
        m_worldRankingLogo->setVisible(false);
        if (m_worldRankingUnit) m_worldRankingUnit->setVisible(false);
        if (m_worldRankingRank) m_worldRankingRank->setVisible(false);
        if (boardNo > 0 && score > 0) {
            // The finished game's replay lets the server check the score; a game restored from
            // disk has none and is sent without it.
            const std::optional<Replay>& replay = PlayScene::lastFinishedReplay();
            const std::string field = replay ? ReplayCodec::encode(*replay) : std::string();
            // This reference is captured by the callback, so the layer stays alive until the
            // answer comes, even if the player has left the screen.
            engine::RefPtr<PlayResultScene> keep(this);
            const int myScore = score;
            GameUser::getInstance()->registRanking(
                boardNo, score, field, [keep, myScore](bool ok, engine::Json* root) {
                    // An answer that arrives after the player has moved on is ignored; being alive
                    // is not enough, the screen must still be the current one.
                    if (!ok || root == nullptr || sCurrentScene != keep.get()) return;
                    const auto [rank, best] = GameHelpers::parseRegistRankingMyRank(root);
                    // The rank belongs to the player's best score on the board, so it is shown
                    // only when that best is this game's score. With a best of 9000 and a game of
                    // 7000, nothing appears.
                    if (rank >= 1 && rank <= MAX_WORLD_RANK && best == myScore) {
                        keep->showWorldRank(rank);
                    }
                });
        }
    }

    // The full reward is added, not the net figure from the label: a reward of 3 adds 3 although
    // "+2" is shown, because the label also counts the life spent to play.
    if (lifeReward > 0) GameUser::getInstance()->addLife([](bool) {}, lifeReward);

    showStars();
    // Clears are counted inside askForReview(), so one on a layout without the ranking logo does
    // not add to the count.
    if (m_worldRankingLogo && cleared) askForReview();

    if (m_backgroundParent)
        MyHelpers::addTiledBackground(m_backgroundParent.get(), BACKGROUND_TILE);

    if (m_scoreParent) {
        if (engine::ParticleSystemQuad* particle =
                engine::ParticleSystemQuad::create(PARTICLE_FILE)) {
            // The effect removes itself when it ends, so no pointer to it is kept.
            particle->setAutoRemoveOnFinish(true);
            engine::Node* parent = m_scoreParent->getParent();
            // The particle becomes a child of this layer and not of the score's parent, so the
            // position is converted out of that parent's space first.
            particle->setPosition(parent ? parent->convertToWorldSpace(m_scoreParent->getPosition())
                                         : m_scoreParent->getPosition());
            addChild(particle);
        }
    }

    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_PLAY_RESULT);
    if (boardNo > 0) AdService::showInterstitialAd(true);
}

// Puts a star over each earned place, at most three. With two stars, the first starts at once and
// the second after STAR_INTERVAL.
void PlayResultScene::showStars() {
    engine::Sprite* places[3] = {m_star1.get(), m_star2.get(), m_star3.get()};
    float delay = 0;
    for (int i = 0; i < 3 && i < stars; ++i) {
        engine::Sprite* place = places[i];
        // A missing place is skipped before the delay grows, so the remaining stars follow without
        // a gap.
        if (place == nullptr || place->getParent() == nullptr) continue;
        engine::Sprite* star = MyHelpers::createSprite(STAR_FRAME);
        if (star == nullptr) continue;  // logged where the picture was looked for
        star->setPosition(place->getPosition());
        // The star stays invisible at scale 0 through its delay, then grows to 1.4 with the sound
        // and settles at 1.0.
        star->setScale(0);
        place->getParent()->addChild(star);
        mShownStars.pushBack(star);
        PlayResultScene* self = this;
        star->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay), engine::CallFunc::create([self] {
                // The star's action goes with the screen, so `self` is alive here.
                if (sCurrentScene == self) Sound::getInstance()->playSE(Constant::SE_BUBBLE::STAR);
            }),
            engine::ScaleTo::create(0.2f, 1.4f), engine::ScaleTo::create(0.1f, 1.0f)));
        delay += STAR_INTERVAL;
    }
}

void PlayResultScene::askForReview() {
    const bool inStages = contains(GameCommon::GameConst::REVIEW_STAGES, stageIndex + 1);
    MyUserDefault* store = MyUserDefault::getInstance();
    // The count is raised and stored on every call, whether or not the question is then asked.
    const int count = store->getIntegerForKey(KEY_ALL_CLEAR_COUNT) + 1;
    store->setIntegerForKey(KEY_ALL_CLEAR_COUNT, count);
    // Either a listed count or a listed stage number is enough, as long as the flag is not set.
    // The flag is stored only when the player agrees, so a refusal allows the question again at
    // the next listed count or stage.
    if ((contains(GameCommon::GameConst::REVIEW_CLEAR_COUNTS, count) || inStages) &&
        !store->getBoolForKey(KEY_REVIEW_SHOWN)) {
        MyOSService::showReviewAlert(Constant::APPSTORE_URL, [](bool reviewed) {
            if (reviewed) MyUserDefault::getInstance()->setBoolForKey(KEY_REVIEW_SHOWN, true);
        });
    }
}

// Called only from the ranking answer, with a rank from 1 to MAX_WORLD_RANK. The unit is shown for
// the Japanese locale alone.
void PlayResultScene::showWorldRank(int rank) {
    if (m_worldRankingLogo) m_worldRankingLogo->setVisible(true);
    if (m_worldRankingRank) {
        m_worldRankingRank->setSystemFontName(Constant::defaultFontName);
        m_worldRankingRank->setString(MyHelpers::formatString("%d", rank));
        m_worldRankingRank->setVisible(true);
    }
    if (m_worldRankingUnit && MyHelpers::isLocaleJa()) m_worldRankingUnit->setVisible(true);
}

std::string PlayResultScene::createSnsText() const {
    const std::string text = localizedString(SHARE_TEXT_KEY);
    std::string error;
    // The score is the only value offered to the template. If filling fails, the reason is left in
    // `error` for the log line.
    if (auto filled = DropPiece::Rules::fillIntTemplate(text, {score}, &error)) return *filled;
    // A broken translation must not reach the post as it stands.
    engine::logError("string table: \"%s\": %s; the title screen's text is shared instead",
                     SHARE_TEXT_KEY, error.c_str());
    return localizedString("SNS Initial Text TOP");
}

void PlayResultScene::onEnter() {
    // Set again here because onExit() clears it, so a screen that is covered and then shown again
    // becomes current once more.
    sCurrentScene = this;
    MyBaseScene::onEnter();
    GameUser::getInstance()->updateLifePanel(m_lifePanel.get());
    // Music that is already playing is left to run on, not restarted.
    if (!Sound::getInstance()->isBGMPlaying()) Sound::getInstance()->playBGM(Constant::BGM::TOP);
}

void PlayResultScene::onExit() {
    // With a change of screen, another result screen may have become current before this one
    // exits; its pointer must survive.
    if (sCurrentScene == this) sCurrentScene = nullptr;
    MyBaseScene::onExit();
}

void PlayResultScene::createAd() {
    showSharedBanner(m_adParent.get());
}

void PlayResultScene::onClickRetry() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The stage comes from the play screen's static state, not from this layer's own fields.
    ScreenExits::prePlay(PlayScene::curStage());
}

void PlayResultScene::onClickNext() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // Guards against stepping past the end of the mode. With 20 stages, index 19 gives 20 >= 20
    // and goes to the list, while index 18 goes on to the next stage.
    if (stageIndex + 1 >= DropPiece::GameConst::getStageCount(gameIndex)) {
        engine::logError("PlayResultScene: mode %d has no stage after %d; the list is shown",
                         gameIndex, stageIndex + 1);
        ScreenExits::stageList(gameId, gameIndex);
        return;
    }
    ScreenExits::prePlay(PlayScene::nextStage());
}

void PlayResultScene::onClickList() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    ScreenExits::stageList(gameId, gameIndex);
}

void PlayResultScene::onClickHome() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    ScreenExits::top();
}

void PlayResultScene::onClickRecommend() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // Uses the same stored handle as the pause layer, so a wall started there is not started
    // again.
    if (AdService::wallHandle == AdService::NULL_HANDLE)
        AdService::wallHandle = AdService::startWall();
    AdService::showWall(AdService::wallHandle);
}

void PlayResultScene::onClickWorldRanking() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The board is worked out again from the same three fields onLoad() used, and a negative
    // number opens nothing.
    const int boardNo = Constant::RANKING::getLeaderBoardId(gameId, gameIndex, stageIndex);
    if (boardNo >= 0) MyOSService::showWorldRanking(boardNo);
}

void PlayResultScene::onClickGameCenter() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::showOSLeaderBoard("");
}

void PlayResultScene::onClickShare(int kind) {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The text is built at the tap, from the score this screen was filled with.
    MyOSService::postSNS(kind, createSnsText());
}

void PlayResultScene::onClickReview() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::openURL(Constant::APPSTORE_URL);
}

void PlayResultScene::onClickClose() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
}

void PlayResultScene::onBackKey() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // A game without a stage or mode index has no list to return to, so the title screen is used
    // instead.
    if (stageIndex >= 0 && gameIndex >= 0) {
        ScreenExits::stageList(gameId, gameIndex);
    } else {
        ScreenExits::top();
    }
}
