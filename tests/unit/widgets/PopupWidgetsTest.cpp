// The popup widgets over a running screen: the list menu (rows, separators, check marks,
// scrolling, a choice, a touch outside, caller errors), the toast and the error popup.
#include <algorithm>

#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/PopupMenu.h"
#include "Classes/shell/Toast.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/KeyValueStore.h"
#include "tests/unit/widgets/WidgetTestSupport.h"

namespace {

using widgettest::WidgetTest;

// Runs the list menu, the toast and the error popup over the fixture's screen and checks what each
// one shows, whether it pauses what lies beneath, and how it goes away. Input comes as touches
// sent through the event dispatcher or as direct calls to the popup's handlers. Time is then moved
// by hand with advance(), because choices and removals can take effect a moment later. Here an
// effect counts as played when the given name occurs anywhere in a recorded entry, so a full path
// matches as well as a bare name.
bool played(const std::vector<std::string>& effects, const std::string& name) {
    return std::any_of(effects.begin(), effects.end(),
                       [&](const std::string& e) { return e.find(name) != std::string::npos; });
}

// Holds the menu in a RefPtr so that tests can still question it after it has closed itself. The
// callback given in showMenu writes into the fixture's fields, so a test reads the outcome from
// them once time has moved on.
class PopupMenuTest : public WidgetTest {
  protected:
    PopupMenu* showMenu(const std::vector<std::string>& items) {
        menu = PopupMenu::createPopup();
        EXPECT_TRUE(menu);
        menu->setItems(items);
        menu->show(screen.get(), [this](int index) {
            chosen.push_back(index);
            // Sampled inside the callback because the menu has lost its parent by the time the
            // test looks. The field starts as null, so finding the screen in it also proves that
            // the callback ran.
            parentWhenChosen = menu->getParent();
        });
        advance(1.0f / 60);
        return menu.get();
    }
    // The world-space centre of row `idx` (null when that row is not built).
    engine::Vec2 rowCenter(int idx) const {
        engine::TableViewCell* cell = menu->getTableView()->cellAtIndex(idx);
        // A row without a cell gives (-1, -1), a point off the screen, so make sure the row is
        // built before touching its centre.
        if (!cell) return {-1, -1};
        auto* item = cell->getChildByTag(PopupMenu::ITEM_TAG);
        const engine::Size s = item->getContentSize();
        // Converting from the item's own space makes the point follow wherever the table has
        // placed the row.
        return item->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    PopupMenuItem* row(int idx) const {
        engine::TableViewCell* cell = menu->getTableView()->cellAtIndex(idx);
        // Null both when the row has no cell and when the cell's tagged child is missing or of
        // another type.
        return cell ? dynamic_cast<PopupMenuItem*>(cell->getChildByTag(PopupMenu::ITEM_TAG))
                    : nullptr;
    }

    engine::RefPtr<PopupMenu> menu;
    std::vector<int> chosen;
    engine::Node* parentWhenChosen = nullptr;
};

TEST_F(PopupMenuTest, TwoRowsFromTheTopOverAFrozenScreen) {
    showMenu({"Leaderboards", "Achievements"});
    ASSERT_TRUE(menu->getTableView());
    EXPECT_EQ(menu->getParent(), screen.get());
    EXPECT_TRUE(scene->isPaused()) << "the screen under the menu is frozen";
    EXPECT_FALSE(menu->isPaused());

    PopupMenuItem* first = row(0);
    PopupMenuItem* last = row(1);
    ASSERT_TRUE(first && last);
    const float rowHeight = first->getContentSize().height;
    const float line = first->getSeparater()->getContentSize().height;
    EXPECT_FLOAT_EQ(menu->getTableView()->getViewSize().height, 2 * rowHeight - line)
        << "two rows high minus one separator";
    EXPECT_GT(rowCenter(0).y, rowCenter(1).y) << "row 0 is on top";
    EXPECT_TRUE(first->getSeparater()->isVisible());
    EXPECT_FALSE(last->getSeparater()->isVisible()) << "no line under the last row";
    EXPECT_EQ(first->getTextLabel()->getString(), "Leaderboards");
    EXPECT_FALSE(first->getCheckBox()->isVisible());

    const engine::Rect box = menu->getTableView()->getBoundingBox();
    // (160, 284) is the middle of a 320 by 568 screen.
    EXPECT_NEAR(box.getMidX(), 160, 0.5f) << "centred on the screen";
    EXPECT_NEAR(box.getMidY(), 284, 0.5f);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PopupMenuTest, ChoosingARowReportsItThenClosesTheMenu) {
    showMenu({"Leaderboards", "Achievements"});
    // Press and release are sent separately so that the grey of the touched row can be seen
    // between them; a tap would leave no moment to look.
    director()->getEventDispatcher()->touchDown(0, rowCenter(1));
    EXPECT_EQ(row(1)->getBack()->getColor(), engine::Color3B(0xCC, 0xCC, 0xCC))
        << "the touched row turns grey";
    director()->getEventDispatcher()->touchUp(0, rowCenter(1));
    EXPECT_TRUE(chosen.empty()) << "the choice comes a moment later";
    advance(0.05f);
    // Comparing the whole list also catches a choice that is reported twice.
    ASSERT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(parentWhenChosen, screen.get()) << "the callback runs before the menu goes";
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_FALSE(scene->isPaused()) << "the screen runs again";
    EXPECT_FALSE(screen->isPaused());
}

TEST_F(PopupMenuTest, ATouchOutsideTheListClosesItAndChoosesNothing) {
    showMenu({"Leaderboards", "Achievements"});
    // Heights grow upwards here, as row 0 has the greater y, so this point is near the bottom
    // edge, well below the middle of the centred list.
    director()->getEventDispatcher()->tap({160, 40});
    advance(0.05f);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_FALSE(scene->isPaused());
}

TEST_F(PopupMenuTest, SevenRowsShowFiveAndScroll) {
    showMenu({"1", "2", "3", "4", "5", "6", "7"});
    const float rowHeight = row(0)->getContentSize().height;
    const float line = row(0)->getSeparater()->getContentSize().height;
    EXPECT_FLOAT_EQ(menu->getTableView()->getViewSize().height, 5 * rowHeight - line);
    // The view stops at five rows less one separator while the container keeps all seven at full
    // height, which leaves 2 * rowHeight + line to scroll.
    EXPECT_FLOAT_EQ(menu->getTableView()->getContainer()->getContentSize().height, 7 * rowHeight)
        << "the list is longer than its view: it scrolls";
    EXPECT_EQ(row(6), nullptr) << "the last rows are out of view";
}

TEST_F(PopupMenuTest, CheckedRowsShowTheirMarkAndBadIndexesAreIgnored) {
    menu = PopupMenu::createPopup();
    menu->setItems({"日本語", "English"});
    // With two items the valid indexes are 0 and 1. The calls that follow try one past the end and
    // one below the start, and each must log an error and change nothing.
    menu->setChecked(1, true);
    menu->setChecked(2, true);
    menu->setChecked(-1, true);
    EXPECT_EQ(errors.size(), 2u) << "each bad index is logged";
    menu->show(screen.get(), [](int) {});
    EXPECT_FALSE(row(0)->getCheckBox()->isVisible());
    EXPECT_TRUE(row(1)->getCheckBox()->isVisible());
    menu->setItems({"a", "b", "c"});
    // Index 1 was checked before and still exists in the new list, so false comes from the reset
    // and not from a range check.
    EXPECT_FALSE(menu->isChecked(1)) << "new items start unchecked";
}

TEST_F(PopupMenuTest, ARowChosenOnAMenuWithoutCallbackOnlyClosesIt) {
    menu = PopupMenu::createPopup();
    menu->setItems({"a", "b"});
    // A menu may be shown without a callback: choosing a row then logs one error, and the menu
    // must still close and let the screen run.
    menu->show(screen.get(), nullptr);
    advance(1.0f / 60);
    director()->getEventDispatcher()->tap(rowCenter(0));
    advance(0.05f);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_FALSE(scene->isPaused());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("without a callback"), std::string::npos) << errors[0];
}

class ToastTest : public WidgetTest {};

TEST_F(ToastTest, GoesAwayAfterItsTimeWithoutFreezingTheScreen) {
    MyHelpers::toast(screen.get(), "ニックネームを入力してください。", 2.0f);
    // Asserted, not merely expected, because the next line reads child 0.
    ASSERT_EQ(screen->getChildrenCount(), 1u);
    auto* toast = dynamic_cast<Toast*>(screen->getChildren().at(0));
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->getTextLabel()->getString(), "ニックネームを入力してください。");
    EXPECT_FALSE(screen->isPaused());
    // The two steps stop at 1.9 s and 2.05 s, on either side of the 2 s lifetime.
    advance(1.9f);
    EXPECT_EQ(screen->getChildrenCount(), 1u);
    advance(0.15f);
    EXPECT_EQ(screen->getChildrenCount(), 0u) << "removed two seconds after it was added";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

class ErrorSceneTest : public WidgetTest {};

TEST_F(ErrorSceneTest, QueuedItPopsUpAndOkClosesIt) {
    engine::RefPtr<ErrorScene> popup = ErrorScene::createLayer();
    ASSERT_TRUE(popup);
    MyHelpers::addPopupLayer(screen.get(), popup.get());
    popup->onLoad();
    EXPECT_TRUE(played(effectsPlayed(), Constant::SE::OK_L));
    EXPECT_TRUE(screen->isPaused());
    advance(0.2f);
    popup->onClickOK(nullptr);
    EXPECT_TRUE(played(effectsPlayed(), Constant::SE::OK_S));
    // Long enough for the popup's 0.1 s shrinking to finish, after which it must have left both
    // its parent and the popup queue.
    advance(0.15f);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_FALSE(screen->isPaused());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ErrorSceneTest, DirectWithACallbackItIsRemovedFirst) {
    engine::RefPtr<ErrorScene> popup = ErrorScene::createLayer();
    // Added straight to the scene, bypassing the popup queue. No time is advanced in this test, so
    // the removal and the callback must both happen within onClickOK.
    scene->addChild(popup.get());
    // Starts as true so that a callback that never runs fails the test too.
    bool stillAttached = true;
    popup->setOKCallback([&] { stillAttached = popup->getParent() != nullptr; });
    popup->onLoad();
    popup->onClickOK(nullptr);
    EXPECT_FALSE(stillAttached);
    EXPECT_EQ(popup->getParent(), nullptr);
}

TEST_F(ErrorSceneTest, TheMessageIsInTheDeviceLanguage) {
    for (const char* lang : {"ja", "en"}) {
        // Set before the popup is created, since the texts are read from it straight after
        // creation.
        setLanguage(lang);
        engine::RefPtr<ErrorScene> popup = ErrorScene::createLayer();
        std::vector<std::string> texts;
        // A std::function captured by reference, so that the lambda can call itself for the
        // children at every depth.
        std::function<void(engine::Node*)> collect = [&](engine::Node* node) {
            if (auto* label = dynamic_cast<engine::Label*>(node))
                texts.push_back(label->getString());
            for (engine::Node* child : node->getChildren()) collect(child);
        };
        collect(popup.get());
        // Wrapping "ja" in a std::string compares the characters; two plain literals would be
        // compared by address.
        const std::string title = lang == std::string("ja") ? "通信エラー" : "Connection Error";
        EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << lang;
    }
}

}  // namespace

namespace {

// A store that cannot be written is told to the player once, in the device's language, by the
// error popup with its own texts; a store without a problem shows nothing.
TEST_F(ErrorSceneTest, AStoreThatCannotSaveIsToldOnceOverTheScreen) {
    // First with the store as the fixture left it: no problem, so no popup may be queued.
    ErrorScene::showSaveProblemIfAny(screen.get());
    EXPECT_TRUE(MyHelpers::mPopups.empty());

    // The open below is meant to fail, as its folder does not exist, so log messages are dropped
    // for that call. The previous sink goes back right after it, and later messages reach it
    // again.
    engine::LogSink previous = engine::setLogSink([](engine::LogLevel, const std::string&) {});
    engine::KeyValueStore::getInstance()->open(
        (writableDir / "no-such-folder" / "s.sqlite").string());
    engine::setLogSink(previous);
    setLanguage("en");
    ErrorScene::showSaveProblemIfAny(screen.get());
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u);
    std::vector<std::string> texts;
    std::function<void(engine::Node*)> collect = [&](engine::Node* node) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) texts.push_back(label->getString());
        for (engine::Node* child : node->getChildren()) collect(child);
    };
    collect(MyHelpers::mPopups.front().popup.get());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Cannot Save"), texts.end());
    // The default error title must be absent as well, which shows that the popup's texts were
    // replaced and not merely added to.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Connection Error"), texts.end());

    // The store is still unusable and the first popup still queued; a second call must not add
    // another.
    ErrorScene::showSaveProblemIfAny(screen.get());
    EXPECT_EQ(MyHelpers::mPopups.size(), 1u) << "told once";
}

}  // namespace
