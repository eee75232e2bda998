// The pre-play screen: filling it from a stage record, the stage's leader board with its pictures,
// and the play button that spends a life before the play screen opens.
#include "Classes/play/PrePlayScene.h"

#include <algorithm>
#include <cstdio>

#include "Classes/account/GameUser.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/NoLifeScene.h"
#include "Classes/account/UrlPolicy.h"
#include "Classes/play/ModeImages.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionCrossFade.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ClippingNode.h"

namespace {

// Builds the pre-play screen, fills it from a stage record and starts the game from it.
// createScene() comes first, then onLoad(), which also asks for the leader board; the reply runs
// through onRanking() and applyRanking() to downloadPicture(). A click on play leads through
// spendLife() to startPlay(), or straight there when the stage's gameIndex is negative. tCurrent
// names the screen that late board and picture replies may still change: onLoad() and onEnter()
// set it, onExit() and the destructor clear it. It is thread_local, so each thread has its own.
thread_local PrePlayScene* tCurrent = nullptr;

// Letters, digits, "-._~" and the path's own "/" stay; every other byte is percent-encoded.
std::string encodePath(const std::string& path) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // char may be signed, and a negative value would index HEX out of range after the shift.
        // As an unsigned byte, 0xE3 gives HEX[14] and HEX[3], so "%E3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

// Construction has two steps because init() can fail. On success the reference from new goes to
// the autorelease pool, so the caller has to retain the layer or add it to a parent to keep it.
PrePlayScene* PrePlayScene::create() {
    auto* layer = new PrePlayScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PrePlayScene::~PrePlayScene() {
    // A newer screen may already have put itself here, so only this screen's own pointer is
    // cleared.
    if (tCurrent == this) tCurrent = nullptr;
}

PrePlayScene* PrePlayScene::getCurrent() {
    return tCurrent;
}

PrePlayScene* PrePlayScene::createScene() {
    PrePlayScene* layer = create();
    if (layer == nullptr) return nullptr;
    engine::Scene* scene = MyHelpers::createSceneWithLayout(LAYOUT_NAME, layer);
    // Without a readable layout the screen still gets an empty scene, and its members may stay
    // null. That is why the code below tests them before use.
    if (scene == nullptr) {
        engine::logError("PrePlayScene: layout \"%s\" could not be read; the screen is blank",
                         LAYOUT_NAME);
        scene = engine::Scene::create();
    }
    MyHelpers::localizeStringAndFont(scene);
    scene->addChild(layer);
    MyHelpers::localizeStringAndFont(scene);
    return layer;
}

void PrePlayScene::replaceRunningScene(const GameLogicBase::StageInfo& stage) {
    PrePlayScene* screen = createScene();
    if (screen == nullptr || screen->getScene() == nullptr) {
        engine::logError("PrePlayScene: the screen could not be built");
        return;
    }
    // Loading comes before the transition, so the screen fades in already filled. tCurrent then
    // points to the new screen before the old one has left.
    screen->onLoad(stage);
    MyHelpers::replaceScene(engine::TransitionCrossFade::create(CROSS_FADE, screen->getScene()));
}

// Showing the scene is left to the caller. onLoad() has run by then, so getCurrent() already
// returns this screen.
engine::Scene* PrePlayScene::createTutorialScene() {
    PrePlayScene* screen = createScene();
    if (screen == nullptr || screen->getScene() == nullptr) {
        engine::logError("PrePlayScene: the tutorial's screen could not be built");
        return nullptr;
    }
    screen->onLoad(DropPiece::GameLogic::getStageInfo(GameUser::TUTORIAL_GAME_INDEX, 0, -1));
    return screen->getScene();
}

std::string PrePlayScene::pictureUrl(const std::string& base, const std::string& imagePath,
                                     long stamp) {
    // Only a path on the board's own server: one leading "/", no second one that would make it
    // a host, no way up, no query or fragment of its own, nothing a URL cannot carry.
    if (imagePath.size() < 2 || imagePath[0] != '/' || imagePath[1] == '/' ||
        imagePath[1] == '\\') {
        return "";
    }
    if (imagePath.find_first_of("?#\\") != std::string::npos ||
        UrlPolicy::hasControlCharacters(imagePath)) {
        return "";
    }
    // Checks the path one segment at a time: "/a/../b" gives "a" and then "..", which refuses it,
    // while a name such as "..b" passes because the whole segment is compared. A trailing "/"
    // gives one last empty segment, which is accepted.
    size_t start = 1;
    while (start <= imagePath.size()) {
        size_t end = imagePath.find('/', start);
        if (end == std::string::npos) end = imagePath.size();
        const std::string part = imagePath.substr(start, end - start);
        if (part == ".." || part == ".") return "";
        start = end + 1;
    }
    if (!UrlPolicy::mayCarryKey(base)) return "";
    // The path brings its own leading "/", so those at the end of the base are dropped to avoid a
    // double one.
    std::string root = base;
    while (!root.empty() && root.back() == '/') root.pop_back();
    // With stamp 5, "/a b.png" becomes "/a%20b.png?dummy=5" after the base. A "%" already in the
    // path is encoded again as "%25", so the path has to arrive unencoded. A new stamp gives a new
    // address, so a cache keyed by address does not answer with an older picture.
    return root + encodePath(imagePath) + "?dummy=" + std::to_string(stamp);
}

// Searches from the highest star down and stops at the first score that best reaches. With scores
// 100, 200, 300 and a best of 250, 300 fails and 200 passes, so the rating is 2. An empty list
// gives 0.
int PrePlayScene::starRating(const std::vector<int>& starScores, int best) {
    for (size_t n = starScores.size(); n > 0; --n) {
        if (starScores[n - 1] <= best) return static_cast<int>(n);
    }
    return 0;
}

// Tries the members in turn; the first bind() that returns true ends the chain, and a name that
// none of them takes returns false. A new layout member needs an entry here, and another in
// getMember() if it is to be found by name.
bool PrePlayScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    return binder.bind(m_guideText, "guideText") || binder.bind(m_titleLabel, "titleLabel") ||
           binder.bind(m_rankingMyScoreRankLabel, "rankingMyScoreRankLabel") ||
           binder.bind(m_adParent, "adParent") || binder.bind(m_lifePanel, "lifePanel") ||
           binder.bind(m_stageParent, "stageParent") ||
           binder.bind(m_rankingMyScore, "rankingMyScore") ||
           binder.bind(m_rankingFirst, "rankingFirst") ||
           binder.bind(m_rankingSecond, "rankingSecond") ||
           binder.bind(m_rankingThird, "rankingThird") || binder.bind(m_balloon, "balloon") ||
           binder.bind(m_ranking, "ranking") || binder.bind(m_star1, "star1") ||
           binder.bind(m_star2, "star2") || binder.bind(m_star3, "star3") ||
           binder.bind(m_rankingMyScoreRankParent, "rankingMyScoreRankParent") ||
           binder.bind(m_title, "title") || binder.bind(m_playButton, "playButton") ||
           binder.bind(m_liveButton, "liveButton") || binder.bind(m_itemButton, "itemButton") ||
           binder.bind(m_scoreParent, "scoreParent") || binder.bind(m_linesParent, "linesParent") ||
           binder.bind(m_backgroundParent, "backgroundParent");
}

// The handlers hold a plain pointer to the screen, so they may be called only while it lives. An
// unknown name gives an empty handler.
engine::LayoutHandler PrePlayScene::onResolveSelector(const std::string& name) {
    if (name == "onClickPlay") return [this](engine::Ref*) { onClickPlay(); };
    if (name == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    if (name == "onClickLeaderBoard") return [this](engine::Ref*) { onClickLeaderBoard(); };
    return {};
}

// Null has two meanings here: the name is not in this list, which leaves out some bound members
// such as "adParent", or the layout did not supply the node.
engine::Node* PrePlayScene::getMember(const std::string& name) const {
    if (name == "guideText") return m_guideText.get();
    if (name == "title") return m_title.get();
    if (name == "ranking") return m_ranking.get();
    if (name == "rankingMyScore") return m_rankingMyScore.get();
    if (name == "rankingFirst") return m_rankingFirst.get();
    if (name == "rankingSecond") return m_rankingSecond.get();
    if (name == "rankingThird") return m_rankingThird.get();
    if (name == "rankingMyScoreRankLabel") return m_rankingMyScoreRankLabel.get();
    if (name == "star1") return m_star1.get();
    if (name == "star2") return m_star2.get();
    if (name == "star3") return m_star3.get();
    if (name == "playButton") return m_playButton.get();
    if (name == "lifePanel") return m_lifePanel.get();
    if (name == "scoreParent") return m_scoreParent.get();
    if (name == "linesParent") return m_linesParent.get();
    if (name == "balloon") return m_balloon.get();
    return nullptr;
}

void PrePlayScene::onLoad(const GameLogicBase::StageInfo& stage) {
    // Set here and not only in onEnter(), because the ranking reply requested below could come
    // before the screen is entered, and onRanking() would drop it.
    tCurrent = this;
    // The loop goes over pointers to the members so that the assignment clears the members
    // themselves and not copies of them.
    for (engine::RefPtr<engine::Node>* member : {&m_itemButton, &m_liveButton}) {
        if (*member) (*member)->removeFromParentAndCleanup(true);
        *member = nullptr;
    }
    if (m_titleLabel) m_titleLabel->removeFromParentAndCleanup(true);
    m_titleLabel = nullptr;

    mStage = stage;
    if (m_guideText) {
        m_guideText->setString(stage.description);
        if (stage.descriptionFontSize > 0)
            m_guideText->setSystemFontSize(stage.descriptionFontSize);
    }
    // The stored number counts from 1, so stage index 0 is saved as 1. A stage without an index
    // leaves the last saved one alone.
    if (stage.stageIndex >= 0) {
        MyUserDefault::getInstance()->setIntegerForKey(SelectStageScene::lastDisplayStageKey,
                                                       stage.stageIndex + 1);
    }
    // There are three cases: a negative game index hides the title, a game with a mode name gets
    // its own picture, and a game without one keeps the layout's picture. Stage index 4 gives
    // "stage05" in the name.
    if (stage.gameIndex < 0) {
        if (m_title) m_title->setVisible(false);
    } else if (const char* mode = ModeImages::modeName(stage.gameIndex)) {
        MyHelpers::replaceTexture(
            MyHelpers::formatString("txt_%s_stage%02d_%s", mode, stage.stageIndex + 1,
                                    MyHelpers::getLangJaEn()),
            m_title.get());
    }

    const int best = MyHelpers::getHighScore(stage.highScoreKey);
    const int rating = starRating(stage.starScores, best);
    engine::Sprite* stars[] = {m_star1.get(), m_star2.get(), m_star3.get()};
    // A rating of 2 lights the stars at 0 and 1 and leaves the one at 2 off.
    for (int i = 0; i < 3; ++i) {
        MyHelpers::replaceTexture(i < rating ? "star_on" : "star_off", stars[i]);
    }
    // The line count is stored beside the best score, under the same key with ".l" added; a stage
    // with no record gives 0.
    const int lines = MyUserDefault::getInstance()->getIntegerForKey(stage.highScoreKey + ".l", 0);
    engine::Vector<engine::Sprite*> scoreDigits, lineDigits;
    if (m_scoreParent) {
        // A negative best score is shown as 0.
        MyHelpers::applyNumberAndInitCenter(m_scoreParent.get(), engine::Vec2(0, 0), 10,
                                            scoreDigits, std::max(best, 0), "drop_num_lv_%d");
    }
    if (m_linesParent) {
        // More than 9999 lines show as 9999, which keeps the number to four digits.
        MyHelpers::applyNumberAndInitCenter(m_linesParent.get(), engine::Vec2(0, 0), 4, lineDigits,
                                            std::clamp(lines, 0, 9999), "drop_num_lv_%d");
    }
    if (m_playButton) {
        // One pulse takes 1.4 seconds: a wait of 1.0, then 0.2 to grow and 0.2 to shrink back.
        m_playButton->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::DelayTime::create(1.0f), engine::ScaleTo::create(0.2f, 1.1f),
            engine::ScaleTo::create(0.2f, 1.0f))));
    }
    // The board stays hidden until its reply arrives. onRanking() shows the board itself, and
    // applyRanking() shows each entry it could fill.
    for (engine::Node* node : {m_rankingMyScore.get(), m_rankingFirst.get(), m_rankingSecond.get(),
                               m_rankingThird.get(), m_ranking.get()}) {
        if (node) node->setVisible(false);
    }
    const int boardId =
        Constant::RANKING::getLeaderBoardId(stage.gameId, stage.gameIndex, stage.stageIndex);
    if (boardId > 1) {
        // The reference keeps the screen alive until the reply comes, even if the player has left
        // it; onRanking() then sees that it is no longer current and does nothing.
        engine::RefPtr<PrePlayScene> keep(this);
        GameUser::getInstance()->getRanking(
            boardId, [keep](bool ok, engine::Json* root) { keep->onRanking(ok, root); });
    }
    if (MyHelpers::isUnder4InchDevice() && m_balloon) {
        // The shift is measured before the balloon is scaled down: a box 400 high moves it up by
        // 12.
        m_balloon->setPositionY(m_balloon->getPositionY() +
                                m_balloon->getBoundingBox().size.height * 0.03f);
        m_balloon->setScale(0.88f);
    }
    MyHelpers::addTiledBackground(m_backgroundParent.get(), BACKGROUND_TILE);
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_PRE_PLAY);
}

void PrePlayScene::onEnter() {
    // Another screen of this class may have been loaded since onLoad(), so the one being entered
    // claims the pointer again.
    tCurrent = this;
    MyBaseScene::onEnter();
    GameUser::getInstance()->updateLifePanel(m_lifePanel.get());
}

void PrePlayScene::onExit() {
    // When one pre-play screen replaces another, the new one has set the pointer before this one
    // leaves; clearing it without the test would make the new screen ignore its replies.
    if (tCurrent == this) tCurrent = nullptr;
    MyBaseScene::onExit();
}

void PrePlayScene::createAd() {
    showSharedBanner(m_adParent.get());
}

// The board becomes visible before its contents are checked, so a successful reply without
// "myBest" shows it with no entries. The top three are read only when "myBest" is there.
void PrePlayScene::onRanking(bool ok, const engine::Json* root) {
    if (!ok || root == nullptr || tCurrent != this) return;
    if (m_ranking) m_ranking->setVisible(true);
    const engine::Json* my = root->getItem("myBest");
    if (my == nullptr) return;
    // The name passed here becomes the picture's file name in downloadPicture(), so each entry
    // needs its own; two entries with one name would overwrite each other's picture.
    const int rank = applyRanking(m_rankingMyScore.get(), my, "rankingMyscore");
    if (m_rankingMyScoreRankLabel) {
        m_rankingMyScoreRankLabel->setSystemFontName(Constant::defaultFontName);
        // Covers both the -1 from applyRanking() and a rank of 0 in the reply.
        m_rankingMyScoreRankLabel->setString(rank < 1 ? "---" : std::to_string(rank));
    }
    if (m_rankingMyScoreRankParent) m_rankingMyScoreRankParent->setLocalZOrder(1);
    const engine::Json* list = root->getItem("rankings");
    if (list == nullptr || !list->isArray()) return;
    engine::Node* entries[] = {m_rankingFirst.get(), m_rankingSecond.get(), m_rankingThird.get()};
    const char* names[] = {"rankingFirst", "rankingSecond", "rankingThird"};
    // A list shorter than three leaves the remaining entries hidden.
    for (size_t i = 0; i < 3 && i < list->size(); ++i) {
        applyRanking(entries[i], list->at(i), names[i]);
    }
}

// Each early return leaves the entry as hidden as onLoad() made it. A -1 can also come back for an
// entry that is shown, when the reply holds no "ranking" value.
int PrePlayScene::applyRanking(engine::Node* entry, const engine::Json* item,
                               const std::string& name) {
    if (entry == nullptr || item == nullptr) return -1;
    const engine::Json* ranks = item->getItem("ranks");
    if (ranks == nullptr || !ranks->isObject()) return -1;
    const std::string nickname = ranks->getString("user_nickname", "");
    std::string score = ranks->getString("score", "---");
    // The default above covers a missing score only; a score sent as an empty string is caught
    // here.
    if (score.empty()) score = "---";
    const std::string url = ranks->getString("image_url", "");
    const int rank = MyHelpers::Json_getInt(ranks, "ranking", -1);

    auto* nicknameLabel = dynamic_cast<engine::Label*>(entry->getChildByTag(TAG_NICKNAME));
    auto* scoreLabel = dynamic_cast<engine::Label*>(entry->getChildByTag(TAG_SCORE));
    if (nicknameLabel == nullptr || scoreLabel == nullptr) {
        engine::logError("%s: the board entry \"%s\" lacks its nickname or score label",
                         LAYOUT_NAME, name.c_str());
        return -1;
    }
    nicknameLabel->setSystemFontName(Constant::defaultFontName);
    nicknameLabel->setString(nickname);
    scoreLabel->setSystemFontName(Constant::defaultFontName);
    scoreLabel->setString(score);

    auto* picture = dynamic_cast<engine::Sprite*>(entry->getChildByTag(TAG_PICTURE));
    if (picture != nullptr) {
        // An empty or default address starts no download, and the picture from the layout stays.
        if (!url.empty() && url != Constant::RANKING::DEFAULT_IMAGE_URL) {
            const std::string address = pictureUrl(Constant::RANKING::BASE_URL(), url,
                                                   static_cast<long>(MyHelpers::getCurrentTime()));
            if (address.empty()) {
                engine::logError(
                    "%s: the picture of board entry \"%s\" is not a path on the "
                    "board's server; the default picture is shown",
                    LAYOUT_NAME, name.c_str());
            } else {
                // The download may finish after the sprite has moved under the mask below; its
                // callback holds the sprite itself and does not look it up in the entry again.
                downloadPicture(picture, address, name);
            }
        }
        // The mask takes the picture's place; the picture sits at its centre.
        engine::Node* mask = MyHelpers::createSprite(PICTURE_MASK);
        engine::ClippingNode* clip =
            mask ? engine::ClippingNode::create(mask) : engine::ClippingNode::create();
        clip->setInverted(false);
        // With a threshold of 0, the picture shows wherever the mask is not fully transparent.
        clip->setAlphaThreshold(0);
        // The position and drawing order are copied before the picture is moved to the origin of
        // its new parent.
        clip->setPosition(picture->getPosition());
        clip->setLocalZOrder(picture->getLocalZOrder());
        // Removing the picture drops its parent's reference, which may be the last one; this one
        // keeps it alive until the clip takes it. Passing false leaves its running actions in
        // place.
        engine::RefPtr<engine::Sprite> keep(picture);
        picture->removeFromParentAndCleanup(false);
        picture->setPosition(0, 0);
        clip->addChild(picture);
        entry->addChild(clip);
        // The clip was added last and would cover a frame of the same order, so the frame is
        // raised above a clip at order 0.
        if (engine::Node* frame = entry->getChildByTag(TAG_FRAME)) frame->setLocalZOrder(1);
    }
    entry->setVisible(true);
    return rank;
}

void PrePlayScene::downloadPicture(engine::Sprite* picture, const std::string& url,
                                   const std::string& name) {
    // The file name depends only on the entry, so a later board's picture overwrites the earlier
    // one on disk.
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + name + ".png";
    // The callback's two references keep the sprite and the screen valid until the download ends,
    // whether or not the screen is still on show.
    engine::RefPtr<engine::Sprite> target(picture);
    engine::RefPtr<PrePlayScene> screen(this);
    MyHelpers::download(url, {}, {}, path, [target, path, screen](int, bool saved) {
        // An older picture under this name must never be shown for a new one.
        engine::TextureCache::getInstance()->removeTextureForKey(path);
        if (!saved || tCurrent != screen.get()) return;
        if (!MyHelpers::addTextureCache(path)) return;
        engine::Texture2D* texture = engine::TextureCache::getInstance()->getTextureForKey(path);
        if (texture == nullptr) return;
        target->setTexture(texture);
        // The rectangle is set along with the texture, because the downloaded picture need not be
        // the size of the one it replaces.
        target->setTextureRect(engine::Rect(engine::Vec2(0, 0), texture->getContentSize()));
        if (!MyHelpers::isRetina()) target->setScale(target->getScale() * 0.5f);
    });
}

// mPlayStarted blocks a second click while the heart flies and the server answers, so one start
// cannot spend two lives. It is cleared again when the life request fails or the play screen
// cannot be built. A stage with a negative gameIndex skips the life altogether.
void PrePlayScene::onClickPlay() {
    if (ignoreClick() || mPlayStarted) return;
    if (mStage.gameIndex < 0) {
        mPlayStarted = true;
        startPlay();
        return;
    }
    GameUser* user = GameUser::getInstance();
    // mPlayStarted is still false here, so the button works again once the popup is closed.
    if (user->life < 1) {
        NoLifeScene* popup = NoLifeScene::createLayer();
        if (popup == nullptr) return;  // logged where it was built
        MyHelpers::addPopupLayer(this, popup);
        popup->onLoad();
        return;
    }
    Sound::getInstance()->playSE(Constant::SE_BUBBLE::LIFE);
    mPlayStarted = true;
    // Raised before the panel is updated, and lowered in the reply in spendLife() before the panel
    // is updated again.
    user->lifeSpending = true;
    user->updateLifePanel(m_lifePanel.get());

    engine::Sprite* heart = MyHelpers::createSprite(HEART_FRAME);
    // The flying heart is decoration: if its picture or either end of its path is missing, the
    // life is spent at once.
    if (heart == nullptr || m_lifePanel == nullptr || m_playButton == nullptr) {
        spendLife();
        return;
    }
    heart->setScale(1.5f);
    engine::Vec2 from = m_lifePanel->getPosition();
    if (engine::Node* parent = m_lifePanel->getParent()) {
        // The panel's position is relative to its own parent, while the heart becomes a child of
        // this layer, so the point is converted by way of world coordinates.
        from = convertToNodeSpace(parent->convertToWorldSpace(from));
    }
    heart->setPosition(from);
    addChild(heart);
    const engine::Vec2 buttonWorld =
        m_playButton->getParent()
            ? m_playButton->getParent()->convertToWorldSpace(m_playButton->getPosition())
            : m_playButton->getPosition();
    // Only the height of the button is used, so the heart moves straight up or down: from (50,
    // 900) to a button at height 300 it ends at (50, 300).
    const float toY = convertToNodeSpace(buttonWorld).y;
    // Keeps the sprite alive while the callback removes it from inside its own action. The life is
    // spent after 0.75 seconds, 0.45 of moving and 0.3 of growing and fading.
    engine::RefPtr<engine::Sprite> flying(heart);
    heart->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.45f, engine::Vec2(from.x, toY)),
        engine::Spawn::create(engine::ScaleBy::create(0.3f, 1.4f), engine::FadeOut::create(0.3f)),
        engine::CallFunc::create([this, flying] {
            flying->removeFromParentAndCleanup(true);
            spendLife();
        })));
}

// Requests a life change of -1 and opens play only when the reply reports success. On failure it
// shows the error popup and clears mPlayStarted, so the player can try again.
void PrePlayScene::spendLife() {
    LoadingScene* loading = LoadingScene::createLayer();
    engine::RefPtr<LoadingScene> overlay(loading);
    // The overlay is attached to this layer's parent, so a layer that is in no scene runs the
    // request without it.
    if (loading && getParent()) loading->startAnimation(getParent());
    // The reply may come after the screen has been left; this reference and the overlay's keep
    // both objects valid for it.
    engine::RefPtr<PrePlayScene> keep(this);
    GameUser::getInstance()->addLife(
        [keep, overlay](bool ok) {
            GameUser* user = GameUser::getInstance();
            // Cleared for success and failure alike, before the panel is redrawn and before play
            // can start.
            user->lifeSpending = false;
            user->updateLifePanel(keep->m_lifePanel.get());
            if (overlay) overlay->stopAnimation();
            if (ok) {
                keep->startPlay();
                return;
            }
            if (ErrorScene* popup = ErrorScene::createLayer()) {
                MyHelpers::addPopupLayer(keep.get(), popup);
                popup->onLoad();
            }
            keep->mPlayStarted = false;
        },
        -1);
}

void PrePlayScene::startPlay() {
    Sound::getInstance()->stopBGM();
    engine::TextureCache::getInstance()->removeUnusedTextures();
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    // The clean-up above may have dropped frames of this sheet that nothing was using, so it is
    // loaded again before the play screen is built.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("02_Common.plist");
    // The stage reaches the play screen through these static fields, since createScene() takes no
    // arguments; they have to be set before that call.
    PlayScene::gameIndex = mStage.gameIndex;
    PlayScene::stageIndex = mStage.stageIndex;
    PlayScene::gameId = mStage.gameId;
    engine::Scene* scene = PlayScene::createScene();
    if (scene == nullptr) {
        engine::logError("PrePlayScene: the play screen could not be built");
        // The player stays on this screen, so the play button is freed for another try.
        mPlayStarted = false;
        return;
    }
    if (!scene->getChildren().empty()) {
        // The play layer is looked for as the scene's last child; if something else is there, play
        // opens without the start delay.
        if (auto* play = dynamic_cast<PlayScene*>(scene->getChildren().back())) {
            play->setStartDelay(true);
        }
    }
    if (m_ranking) m_ranking->setVisible(false);
    MyHelpers::replaceScene(engine::TransitionCrossFade::create(PLAY_CROSS_FADE, scene));
}

void PrePlayScene::onClickLeaderBoard() {
    const int id =
        Constant::RANKING::getLeaderBoardId(mStage.gameId, mStage.gameIndex, mStage.stageIndex);
    // A negative id means there is no board to open, and the click passes without a sound.
    if (id < 0) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::showWorldRanking(id);
}

// Shares the back key's path, so an open popup is closed first and the screen is left only by the
// next click.
void PrePlayScene::onClickClose() {
    onBackKey();
}

// One call takes one step back. An open popup is removed and the screen stays; otherwise a stage
// with both indices set returns to its game's stage selection, and a stage with either one
// negative goes to the top screen.
void PrePlayScene::onBackKey() {
    if (!MyHelpers::mPopups.empty()) {
        MyHelpers::removePopupLayer();
        return;
    }
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    if (mStage.stageIndex >= 0 && mStage.gameIndex >= 0) {
        AppliTopScene::replaceStageSelectScene(mStage.gameId, mStage.gameIndex);
        return;
    }
    if (engine::Scene* top = AppliTopScene::createScene()) MyHelpers::replaceScene(top);
}
