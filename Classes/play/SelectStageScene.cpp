// The stage list: its rows drawn page by page from the mode's stage records, the page slide, and
// the choice of a stage.
#include "Classes/play/SelectStageScene.h"

#include <algorithm>

#include "Classes/account/GameUser.h"
#include "Classes/play/ModeImages.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Scale9Sprite.h"

// Shows one mode's stages as rows of reusable buttons and passes the index of the chosen one to
// the select action. The keys and the style are per-thread statics, to be set before
// createScene(), which picks the layout by style and runs onLoad(). setStages() must come before
// setup(), which counts the pages, finds the page of the stored stage and draws it. The row
// buttons carry their stage index as tag, and both the click handler and the pop in onEnter() rely
// on it.
thread_local std::string SelectStageScene::selectedStageKey =
    SelectStageScene::DEFAULT_SELECTED_STAGE_KEY;
thread_local std::string SelectStageScene::lastDisplayStageKey =
    SelectStageScene::DEFAULT_LAST_DISPLAY_STAGE_KEY;

namespace {

// Read again at drawing and at clicks, not copied into the list, so a change also reaches a list
// that is already open.
thread_local int tStyle = SelectStageScene::STYLE_PLAIN;

// Where a row draws its parts, in the row button's points (a row is 280 x 72): the stage's title
// at the top left, the stars at the top right, and "BEST 1234 / 12 LINES" along the bottom.
constexpr float TITLE_X = 0.30f, TITLE_Y = 0.68f;
// Points from the right edge to the first star, not a fraction: on a row 280 wide the first star
// sits at 207.
constexpr float STARS_RIGHT = 73, STARS_Y = 0.64f;
constexpr float NUMBERS_Y = 0.28f;
// The caption is a child of the number's node and shrinks with it. On a row 280 wide the number is
// at 109.2, and the caption 85 * 0.8 = 68 points to its left.
constexpr float BEST_X = 0.39f, BEST_CAPTION_X = -85;
constexpr float SLASH_X = 0.545f;
constexpr float LINES_X = 0.635f, LINES_CAPTION_X = 62;
constexpr float NUMBER_SCALE = 0.8f;

}  // namespace

void SelectStageScene::setKeysForMode(int gameIndex) {
    selectedStageKey = engine::formatString(SELECTED_STAGE_KEY_FORMAT, gameIndex);
    lastDisplayStageKey = engine::formatString(LAST_DISPLAY_STAGE_KEY_FORMAT, gameIndex);
}

void SelectStageScene::setMode(int style) {
    tStyle = style;
}

int SelectStageScene::getMode() {
    return tStyle;
}

SelectStageScene* SelectStageScene::create() {
    auto* layer = new SelectStageScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

SelectStageScene* SelectStageScene::createScene() {
    SelectStageScene* layer = create();
    if (layer == nullptr) return nullptr;
    const char* layout = tStyle == STYLE_DROP ? LAYOUT_NAME : PLAIN_LAYOUT_NAME;
    engine::Scene* scene = MyHelpers::createSceneWithLayout(layout, layer);
    // Without a layout no member is bound, which is why the methods below test them for null
    // before use.
    if (scene == nullptr) {
        engine::logError("SelectStageScene: layout \"%s\" could not be read; the list is blank",
                         layout);
        scene = engine::Scene::create();
    }
    MyHelpers::localizeStringAndFont(scene);
    scene->addChild(layer);
    // Comes after the layout is read, since it moves and retextures the bound members.
    layer->onLoad();
    return layer;
}

// Expects the scores in rising order and returns the position of the highest one reached. With
// {1000, 5000, 10000} and a best of 6000, 10000 fails and 5000 passes, so the rating is 2. An
// empty list gives 0.
int SelectStageScene::starRating(const std::vector<int>& starScores, int best) {
    for (size_t n = starScores.size(); n > 0; --n) {
        if (starScores[n - 1] <= best) return static_cast<int>(n);
    }
    return 0;
}

bool SelectStageScene::onAssignMember(engine::Ref*, const std::string& memberName,
                                      engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    // The chain ends at the first bind that returns true; false tells the reader that no member
    // took the name.
    return binder.bind(m_scrollViewParent, "scrollViewParent") || binder.bind(m_menu, "menu") ||
           binder.bind(m_adParent, "adParent") || binder.bind(m_buttonArea, "buttonArea") ||
           binder.bind(m_lifePanel, "lifePanel") || binder.bind(m_totalParent, "totalParent") ||
           binder.bind(m_leftButton, "leftButton") || binder.bind(m_rightButton, "rightButton") ||
           binder.bind(m_title, "title") || binder.bind(m_totalTitle, "totalTitle");
}

// The handlers hold a bare `this`, so the layer has to live as long as the layout's buttons; both
// belong to the same scene. An unknown name gets an empty handler.
engine::LayoutHandler SelectStageScene::onResolveSelector(const std::string& name) {
    if (name == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    if (name == "onClickLeft") return [this](engine::Ref*) { onClickLeft(); };
    if (name == "onClickRight") return [this](engine::Ref*) { onClickRight(); };
    if (name == "onClickPageDot") return [this](engine::Ref* sender) { onClickPageDot(sender); };
    return {};
}

// Null stands both for a name not listed here and for a member the layout did not bind.
engine::Node* SelectStageScene::getMember(const std::string& name) const {
    if (name == "buttonArea") return m_buttonArea.get();
    if (name == "lifePanel") return m_lifePanel.get();
    if (name == "totalParent") return m_totalParent.get();
    if (name == "totalTitle") return m_totalTitle.get();
    if (name == "title") return m_title.get();
    if (name == "leftButton") return m_leftButton.get();
    if (name == "rightButton") return m_rightButton.get();
    if (name == "adParent") return m_adParent.get();
    return nullptr;
}

void SelectStageScene::onLoad() {
    // Taken before the shift for small screens below. The page slide uses just the x of this
    // position and keeps the area's current y, so the shift is not lost.
    if (m_buttonArea) mBasePosition = m_buttonArea->getPosition();
    if (MyHelpers::isUnder4InchDevice() && tStyle == STYLE_DROP) {
        auto moveY = [](engine::Node* node, float by) {
            if (node) node->setPositionY(node->getPositionY() + by);
        };
        // On a short screen the title and rows move down, the total moves up, and the rows shrink
        // to 0.85. The scale must be set before setup() creates the buttons, as they get it at
        // creation.
        moveY(m_title.get(), -15);
        moveY(m_buttonArea.get(), -30);
        moveY(m_totalParent.get(), 10);
        moveY(m_totalTitle.get(), 10);
        mRowScale = SMALL_ROW_SCALE;
    }
    if (m_totalTitle) {
        MyHelpers::replaceTexture(std::string("txt_total_") + MyHelpers::getLangJaEn(),
                                  m_totalTitle.get());
    }
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_SELECT_STAGE);
}

void SelectStageScene::setup() {
    const int count = static_cast<int>(mStages.size());
    // Rounds up: 25 stages give (25 + 11) / 12 = 3 pages, and an empty list gives 0.
    mPageCount = (count + STAGES_PER_PAGE - 1) / STAGES_PER_PAGE;
    // Arrows that can lead nowhere are not shown.
    for (engine::ControlButton* arrow : {m_leftButton.get(), m_rightButton.get()}) {
        if (arrow) arrow->setVisible(mPageCount > 1);
    }
    // The page has to be settled before the drawing, which starts from mCurrentPage.
    updateCurPageIndex();
    updatePage(m_buttonArea.get());
}

void SelectStageScene::updateCurPageIndex() {
    const int selected = MyUserDefault::getInstance()->getIntegerForKey(selectedStageKey, 0);
    int page = selected / STAGES_PER_PAGE;
    // A stored index from another list or a damaged store must not lead off the pages.
    if (selected < 0 || page >= std::max(mPageCount, 1)) {
        engine::logError(
            "SelectStageScene: the stored stage %d (\"%s\") is not in this list of %zu "
            "stages; the first page is shown",
            selected, selectedStageKey.c_str(), mStages.size());
        page = 0;
    }
    mCurrentPage = page;
}

void SelectStageScene::updatePage(engine::Node* area) {
    if (tStyle == STYLE_DROP) updatePageDrop(area);
}

// Draws the current page into `area`. Buttons are created the first time a row is needed and then
// refilled, so whatever a row shows or allows must be set or cleared on each pass, not just at
// creation.
void SelectStageScene::updatePageDrop(engine::Node* area) {
    if (area == nullptr) return;
    const std::string lang = MyHelpers::getLangJaEn();
    if (!mStages.empty() && m_title) {
        if (const char* mode = ModeImages::modeName(mStages.front().gameIndex)) {
            MyHelpers::replaceTexture(std::string("txt_mode_") + mode + "_" + lang, m_title.get());
        }
    }
    const engine::Size areaSize = area->getBoundingBox().size;
    const int x = static_cast<int>(areaSize.width * 0.5f);
    int y = static_cast<int>(areaSize.height);
    // The page is -1 until setup() has run; the first page is drawn then.
    const int page = std::max(mCurrentPage, 0);
    int total = 0;
    const int count = static_cast<int>(mStages.size());

    for (int i = 0; i < ROWS_PER_PAGE; ++i) {
        const int k = i + STAGES_PER_PAGE * page;
        engine::ControlButton* button =
            static_cast<size_t>(i) < mRowButtons.size() ? mRowButtons.at(i) : nullptr;
        // Rows past the last stage are hidden, not removed, so a fuller page can use them again.
        // They keep their old tag while hidden.
        if (k >= count) {
            if (button) button->setVisible(false);
            continue;
        }
        if (button == nullptr) {
            engine::Scale9Sprite* back = engine::Scale9Sprite::createWithSpriteFrameName(
                MyHelpers::formatString("bg_list%02d", i + 1));
            engine::Scale9Sprite* locked =
                engine::Scale9Sprite::createWithSpriteFrameName("bg_list_locked");
            // Stopping here, rather than skipping the row, keeps a button's place in mRowButtons
            // equal to its row number.
            if (back == nullptr || locked == nullptr) {
                engine::logError(
                    "%s: the row pictures bg_list%02d or bg_list_locked are missing; "
                    "the list stops at row %d",
                    LAYOUT_NAME, i + 1, i + 1);
                break;
            }
            button = engine::ControlButton::create(back);
            button->setPreferredSize(back->getPreferredSize());
            locked->setPreferredSize(back->getPreferredSize());
            button->setBackgroundSpriteForState(locked, engine::Control::State::DISABLED);
            mRowButtons.pushBack(button);
            // Measured once, from the first button and before setScale() below, so this is the
            // full height and the scale can be applied separately in the step between rows.
            if (mRowHeight == 0) {
                mRowHeight = static_cast<int>(button->getBoundingBox().size.height);
                mRowGap = ROW_GAP;
            }
            button->setPosition(static_cast<float>(x), static_cast<float>(y - mRowHeight / 2));
            area->addChild(button);
            // The gap is negative, so neighbouring rows overlap slightly. A height of 72 gives a
            // step of 67 at scale 1, and 56.2 at scale 0.85, with the resulting y cut to a whole
            // number.
            y = static_cast<int>(
                static_cast<float>(y) -
                (static_cast<float>(mRowGap) + static_cast<float>(mRowHeight) * mRowScale));
            button->setScale(mRowScale);
        }
        button->setVisible(true);
        // What the row drew for another stage goes first.
        for (int tag :
             {TAG_STAR, TAG_STAR + 1, TAG_STAR + 2, TAG_BEST, TAG_SLASH, TAG_LINES, TAG_TITLE}) {
            while (button->getChildByTag(tag)) button->removeChildByTag(tag);
        }
        const GameLogicBase::StageInfo& stage = mStages[static_cast<size_t>(k)];
        // Without this a refilled button would keep its earlier handlers, and one touch would run
        // onClickBalloon() once for each time the row was drawn.
        button->removeAllHandlers();
        button->setTag(k);
        // A closed stage ends here: the disabled state shows the locked picture, no handler is
        // added, and its score does not enter the total.
        if (!stage.isOpen) {
            button->setEnabled(false);
            continue;
        }
        // The same button may have been disabled for a closed stage on another page.
        button->setEnabled(true);
        const engine::Size content = button->getContentSize();
        const float w = content.width, h = content.height;

        const int best = MyHelpers::getHighScore(stage.highScoreKey);
        // Uses the raw best, where -1 means no score; the number drawn and the total below count
        // that as 0.
        const int rating = starRating(stage.starScores, best);
        float sx = w - STARS_RIGHT;
        for (int j = 0; j < 3; ++j) {
            // Three stars are drawn whatever the rating: with 2, the first two are lit and the
            // third is off.
            engine::Sprite* star = MyHelpers::createSprite(j < rating ? "star_on" : "star_off");
            if (star == nullptr) break;
            star->setTag(TAG_STAR + j);
            star->setPosition(sx, h * STARS_Y);
            button->addChild(star);
            sx += star->getBoundingBox().size.width;
        }

        auto* bestNode = engine::Node::create();
        bestNode->setTag(TAG_BEST);
        bestNode->setPosition(w * BEST_X, h * NUMBERS_Y);
        bestNode->setScale(NUMBER_SCALE);
        button->addChild(bestNode);
        engine::Vector<engine::Sprite*> bestDigits;
        MyHelpers::applyNumberAndInitCenter(bestNode, engine::Vec2(0, 0), 10, bestDigits,
                                            std::max(best, 0), "drop_num_lv_%d");
        if (engine::Sprite* caption = MyHelpers::createSprite("txt_best_" + lang)) {
            caption->setPosition(BEST_CAPTION_X, 0);
            bestNode->addChild(caption);
        }
        total += std::max(best, 0);

        if (engine::Sprite* slash = MyHelpers::createSprite("txt_slash")) {
            slash->setTag(TAG_SLASH);
            slash->setPosition(w * SLASH_X, h * NUMBERS_Y);
            button->addChild(slash);
        }

        // The line count is stored beside the high score, under the same key with ".l" added. A
        // damaged value is held to four digits: 12000 shows as 9999, and a negative one as 0.
        const int lines = std::clamp(
            MyUserDefault::getInstance()->getIntegerForKey(stage.highScoreKey + ".l", 0), 0, 9999);
        auto* linesNode = engine::Node::create();
        linesNode->setTag(TAG_LINES);
        linesNode->setPosition(w * LINES_X, h * NUMBERS_Y);
        linesNode->setScale(NUMBER_SCALE);
        button->addChild(linesNode);
        engine::Vector<engine::Sprite*> lineDigits;
        MyHelpers::applyNumberAndInitCenter(linesNode, engine::Vec2(0, 0), 4, lineDigits, lines,
                                            "drop_num_lv_%d");
        if (engine::Sprite* caption = MyHelpers::createSprite("txt_line_" + lang)) {
            caption->setPosition(LINES_CAPTION_X, 0);
            linesNode->addChild(caption);
        }

        // A mode without a picture name leaves the row without a title, while the rest of the row
        // still works.
        if (const char* mode = ModeImages::modeName(stage.gameIndex)) {
            if (engine::Sprite* title = MyHelpers::createSprite(
                    MyHelpers::formatString("txt_%s_stage%02d_%s", mode, i + 1, lang.c_str()))) {
                title->setTag(TAG_TITLE);
                title->setPosition(w * TITLE_X, h * TITLE_Y);
                button->addChild(title);
            }
        }

        button->addHandlerForControlEvents(
            [this](engine::Ref* sender, engine::Control::EventType) { onClickBalloon(sender); },
            engine::Control::EventType::TOUCH_UP_INSIDE);
    }

    // Covers the open rows drawn in this pass, so turning the page changes it.
    mTotal = total;
    if (m_totalParent) {
        m_totalParent->removeAllChildren();
        mTotalDigits.clear();
        MyHelpers::applyNumberAndInitCenter(m_totalParent.get(), engine::Vec2(0, 0), 10,
                                            mTotalDigits, total, "drop_num_lv_%d");
    }
}

// Slides the old rows out, redraws, and slides the new ones in from the other side. The caller
// must have changed mCurrentPage already, because the redraw reads it.
void SelectStageScene::updatePageWithAnime(bool toRight) {
    if (m_buttonArea == nullptr) return;
    float d = engine::Director::getInstance()->getWinSize().width;
    // With a window 320 wide, going right makes d -320: the area leaves to the left, jumps to 320
    // right of its base position, and moves back to the base.
    if (toRight) d = -d;
    // May be a point in the middle of an earlier slide. The last move aims at mBasePosition.x
    // instead, so quick clicks cannot leave the area off its place.
    const engine::Vec2 from = m_buttonArea->getPosition();
    m_buttonArea->stopAllActions();
    m_buttonArea->runAction(engine::Sequence::create(
        engine::MoveTo::create(SLIDE_TIME, engine::Vec2(from.x + d, from.y)),
        engine::CallFunc::create([this, d, from] {
            updatePage(m_buttonArea.get());
            m_buttonArea->setPosition(mBasePosition.x - d, from.y);
        }),
        engine::MoveTo::create(SLIDE_TIME, engine::Vec2(mBasePosition.x, from.y))));
}

void SelectStageScene::onEnter() {
    MyBaseScene::onEnter();
    // The stored value is the stage index plus 1, so 0 can mean that no stage was shown yet; a
    // stored 3 looks for the row tagged 2.
    const int last = MyUserDefault::getInstance()->getIntegerForKey(lastDisplayStageKey, 0);
    if (last > 0 && m_buttonArea) {
        for (engine::Node* child : m_buttonArea->getChildren()) {
            // The visibility test matters because a hidden row still has the tag of the stage it
            // showed before.
            if (child->getTag() != last - 1 || !child->isVisible()) continue;
            child->stopAllActions();
            // The row starts at 1.5 and shrinks to the scale the list uses, not to 1, so it ends
            // the same size as its neighbours on a small screen too.
            child->setScale(POP_SCALE);
            child->runAction(engine::ScaleTo::create(POP_TIME, mRowScale));
            break;
        }
    }
    // Done on each entry, so the panel is brought up to date when the player returns to this list.
    GameUser::getInstance()->updateLifePanel(m_lifePanel.get());
}

void SelectStageScene::onExit() {
    MyBaseScene::onExit();
}

void SelectStageScene::createAd() {
    showSharedBanner(m_adParent.get());
}

void SelectStageScene::onClickBalloon(engine::Ref* sender) {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    if (tStyle != STYLE_DROP) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr) return;
    const int index = button->getTag();
    // Stored before the action runs, since the action may lead to another screen. The next setup()
    // with the same key opens the page of this stage.
    MyUserDefault::getInstance()->setIntegerForKey(selectedStageKey, index);
    if (mSelectAction) mSelectAction(index);
}

void SelectStageScene::onClickLeft() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    // The sound has been played by now, so a click on the first page is heard but moves nothing;
    // the pages do not wrap round.
    if (mCurrentPage > 0) {
        --mCurrentPage;
        updatePageWithAnime(false);
    }
}

void SelectStageScene::onClickRight() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    const int count = static_cast<int>(mStages.size());
    // Counted again because setStages() may have replaced the list since setup(). With 25 stages
    // the last page is 2, and a click there changes nothing.
    mPageCount = (count + STAGES_PER_PAGE - 1) / STAGES_PER_PAGE;
    if (mCurrentPage < mPageCount - 1) {
        ++mCurrentPage;
        updatePageWithAnime(true);
    }
}

void SelectStageScene::onClickPageDot(engine::Ref* sender) {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (item == nullptr) return;
    // The dots are tagged from 1, so tag 1 is page 0. A sender with a tag outside the pages is
    // ignored.
    const int page = item->getTag() - 1;
    if (page < 0 || page >= std::max(mPageCount, 1)) return;
    mCurrentPage = page;
    // Unlike the arrows, a dot redraws the rows in place, without the slide.
    updatePage(m_buttonArea.get());
}

void SelectStageScene::onClickClose() {
    if (ignoreClick()) return;
    // The back key plays the closing sound.
    onBackKey();
}

void SelectStageScene::onBackKey() {
    // An open popup takes the back key first: it is removed, and the list stays for the next
    // press.
    if (!MyHelpers::mPopups.empty()) {
        MyHelpers::removePopupLayer();
        return;
    }
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    if (engine::Scene* top = AppliTopScene::createScene()) MyHelpers::replaceScene(top);
}
