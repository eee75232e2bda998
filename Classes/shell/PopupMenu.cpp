// The popup menu: showing the list over a frozen screen, its rows, highlights and the choice.
#include "Classes/shell/PopupMenu.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Touch.h"

// Shows a list of rows over a frozen screen and reports the row that was tapped. createPopup reads
// the layout with the menu as owner and installs the outside-touch listener; setItems must come
// before show, which sizes the table from the rows. The table then calls back into the menu for
// its cells, highlights and taps. A tap leads through a short delay to choose, which runs the
// callback and then close, and close lets the screen run again.
PopupMenu* PopupMenu::create() {
    auto* layer = new PopupMenu();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PopupMenu* PopupMenu::createPopup() {
    PopupMenu* menu = create();
    if (!menu) return nullptr;
    engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, menu);
    if (node) {
        MyHelpers::localizeStringAndFont(node);
        menu->addChild(node);
    }
    // Runs even when the layout gave no node, so such a menu still gets its touch listener.
    menu->onNodeLoaded(node);
    return menu;
}

bool PopupMenu::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    if (memberName == "topView") {
        m_topView = node;
        return true;
    }
    if (memberName == "textLabel") {
        m_textLabel = dynamic_cast<engine::Label*>(node);
        return true;
    }
    return false;
}

void PopupMenu::onNodeLoaded(engine::Node*) {
    // A repeated call must not register a second listener for the same menu.
    if (mTouchListenerAdded) return;
    mTouchListenerAdded = true;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        if (!mTableView || !getParent()) return false;
        // The table is a child of the menu, so its bounding box is in the menu's own space and the
        // touch has to be converted to it first.
        const engine::Vec2 local = convertToNodeSpace(touch->getLocation());
        // A touch on the list is declined, so it neither closes the menu nor is swallowed here.
        if (mTableView->getBoundingBox().containsPoint(local)) return false;
        close();
        return true;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void PopupMenu::setItems(const std::vector<std::string>& items) {
    mItems = items;
    // Keeps one flag per row, the length setChecked and isChecked test against; marks therefore
    // have to be set after the rows.
    mChecks.assign(mItems.size(), false);
    if (mTableView) mTableView->reloadData();
}

void PopupMenu::setChecked(int index, bool on) {
    if (index < 0 || static_cast<size_t>(index) >= mChecks.size()) {
        engine::logError("PopupMenu: setChecked(%d) on a menu of %zu rows; ignored", index,
                         mChecks.size());
        return;
    }
    mChecks[index] = on;
    if (mTableView) mTableView->updateCellAtIndex(index);
}

bool PopupMenu::isChecked(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mChecks.size() && mChecks[index];
}

void PopupMenu::show(engine::Node* parent, Callback callback) {
    if (!parent) {
        engine::logError("PopupMenu: no screen to show the menu on");
        return;
    }
    // Freezes from the parent's own parent down, siblings included. It comes before the menu joins
    // the tree, so the menu is not paused with the screen. close resumes the same node.
    MyHelpers::pauseAll(parent->getParent());

    // One hidden row, kept between shows, gives the cell size and the normal background colour.
    if (!mPrototype) {
        mPrototype = PopupMenuItem::createItem();
        mPrototype->setVisible(false);
        addChild(mPrototype.get());
    }
    const engine::Size row = mPrototype->getBoundingBox().size;
    const engine::Size menu = getContentSize();
    const int shown = std::min<int>(static_cast<int>(mItems.size()), MAX_VISIBLE_ROWS);
    engine::Node* separater = mPrototype->getSeparater();
    const float separaterHeight = separater ? separater->getContentSize().height : 0;
    // The last row hides its separator, so one separator height is cut off. With eight items, rows
    // 40 high and a separator of 2, five rows show and the height is 5 * 40 - 2 = 198. An empty
    // list gets 0, not a negative height.
    const engine::Size tableSize(row.width, shown > 0 ? shown * row.height - separaterHeight : 0);

    if (mTableView) mTableView->removeFromParent();
    mTableView = engine::TableView::create(this, tableSize);
    mTableView->setDelegate(this);
    mTableView->setAnchorPoint({0, 0.5f});
    // Centres the table: the anchor is its left edge at mid-height, so a menu 320 wide with rows
    // of 200 puts it at x = 60.
    mTableView->setPosition({(menu.width - tableSize.width) * 0.5f, menu.height * 0.5f});
    mTableView->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
    mTableView->reloadData();
    addChild(mTableView.get());

    parent->addChild(this);
    mCallback = std::move(callback);
}

void PopupMenu::close() {
    // Removal may drop the last reference to the menu, and the parent is still needed afterwards.
    engine::RefPtr<PopupMenu> keep(this);
    engine::Node* parent = getParent();
    // A menu already taken down stops here, so a second close does not resume the screen again.
    if (!parent) return;
    engine::RefPtr<engine::Node> keepParent(parent);
    removeFromParentAndCleanup(true);
    MyHelpers::resumeAll(parent->getParent());
}

engine::Size PopupMenu::cellSizeForTable(engine::TableView*) {
    return mPrototype ? mPrototype->getBoundingBox().size : engine::Size::ZERO;
}

ssize_t PopupMenu::numberOfCellsInTableView(engine::TableView*) {
    return static_cast<ssize_t>(mItems.size());
}

engine::TableViewCell* PopupMenu::tableCellAtIndex(engine::TableView*, ssize_t idx) {
    auto* cell = engine::TableViewCell::create();
    PopupMenuItem* item = PopupMenuItem::createItem();
    // A row that cannot be built leaves an empty cell, which itemOf later answers with null.
    if (!item) return cell;
    item->setTag(ITEM_TAG);
    const size_t i = static_cast<size_t>(idx);
    if (item->getTextLabel() && i < mItems.size()) item->getTextLabel()->setString(mItems[i]);
    if (item->getCheckBox()) item->getCheckBox()->setVisible(isChecked(static_cast<int>(idx)));
    // With three items, rows 0 and 1 show their separator and row 2 does not.
    if (item->getSeparater()) item->getSeparater()->setVisible(i + 1 < mItems.size());
    cell->addChild(item);
    return cell;
}

PopupMenuItem* PopupMenu::itemOf(engine::TableViewCell* cell) {
    return cell ? dynamic_cast<PopupMenuItem*>(cell->getChildByTag(ITEM_TAG)) : nullptr;
}

void PopupMenu::tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) {
    PopupMenuItem* item = itemOf(cell);
    if (item && item->getBack()) {
        item->getBack()->setColor(MyHelpers::color2Color3B(HIGHLIGHT_COLOR));
    }
}

void PopupMenu::tableCellUnhighlight(engine::TableView*, engine::TableViewCell* cell) {
    PopupMenuItem* item = itemOf(cell);
    if (item && item->getBack() && mPrototype && mPrototype->getBack()) {
        item->getBack()->setColor(mPrototype->getBack()->getColor());
    }
}

void PopupMenu::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    // Read now as a plain number, so the delayed step does not depend on the cell.
    const int index = static_cast<int>(cell->getIdx());
    // The screen under the menu is frozen, so the delayed choice runs on the menu itself.
    runAction(engine::Sequence::create(engine::DelayTime::create(CHOICE_DELAY),
                                       engine::CallFunc::create([this, index] {
                                           // choose ends by removing the menu, so this reference
                                           // holds it until the lambda returns.
                                           engine::RefPtr<PopupMenu> keep(this);
                                           choose(index);
                                       })));
}

void PopupMenu::choose(int index) {
    if (mCallback) {
        // Runs a copy, so a callback that sets a new one through show does not destroy the
        // function being executed.
        Callback callback = mCallback;
        callback(index);
    } else {
        engine::logError("PopupMenu: row %d chosen on a menu shown without a callback; closed",
                         index);
    }
    close();
}
