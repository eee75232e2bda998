// Table views: cell placement, building the cells in view, reuse and taps.
#include "engine/ui/TableView.h"

#include <algorithm>

namespace engine {

// Lays out cells from running sums of their sizes and holds nodes only for the stretch in view.
// reloadData measures the cells into mPositions, then the offset set by updateContentSize leads
// through onScroll to scrollViewDidScroll, which recycles cells outside the range and asks the
// data source for missing ones. Cells pass between mCellsUsed and mCellsFreed, and touches are
// mapped back to a cell through the same mPositions. Nothing but reloadData refreshes mPositions,
// so a changed count or size needs a reload.
TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    auto* table = new TableView();
    if (!table->initWithViewSize(viewSize, nullptr)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    table->setDirection(Direction::VERTICAL);
    table->mDataSource = dataSource;
    table->reloadData();
    return table;
}

TableView::TableView() = default;
TableView::~TableView() = default;

void TableView::setTableDelegate(TableViewDelegate* delegate) {
    mTableDelegate = delegate;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (mFillOrder == order) return;
    mFillOrder = order;
    reloadData();
}

ssize_t TableView::cellCount() const {
    return mDataSource ? std::max<ssize_t>(
                             0, mDataSource->numberOfCellsInTableView(const_cast<TableView*>(this)))
                       : 0;
}

void TableView::reloadData() {
    // A reload requested from a callback during this one is dropped, not queued. The flag also
    // keeps scrollViewDidScroll from building cells while mPositions is out of date.
    if (mReloading) return;
    mReloading = true;
    RefPtr<TableView> keep(this);
    if (mTouchedCell) {
        if (mTableDelegate) mTableDelegate->tableCellUnhighlight(this, mTouchedCell.get());
        mTouchedCell = nullptr;
    }
    while (!mCellsUsed.empty()) moveCellOutOfSight(mCellsUsed.back());

    ssize_t n = cellCount();
    // One entry more than there are cells: sizes 40, 60 and 50 give 0, 40, 100, 150. With no cells
    // the table holds a single 0, which is why other methods test for fewer than two entries.
    mPositions.assign(static_cast<size_t>(n) + 1, 0);
    float total = 0;
    for (ssize_t i = 0; i < n; ++i) {
        mPositions[static_cast<size_t>(i)] = total;
        Size size = mDataSource->tableCellSizeForIndex(this, i);
        total += isVertical() ? size.height : size.width;
    }
    mPositions[static_cast<size_t>(n)] = total;
    // Must be cleared before updateContentSize, because scrollViewDidScroll returns at once while
    // it is set and no cells would be built.
    mReloading = false;
    updateContentSize();
}

void TableView::updateContentSize() {
    float total = mPositions.empty() ? 0 : mPositions.back();
    Size view = getViewSize();
    // Setting the size clamps the offset; the start offset is set right after.
    getContainer()->setContentSize(isVertical() ? Size(view.width, total)
                                                : Size(total, view.height));
    Vec2 start = isVertical() && mFillOrder == VerticalFillOrder::TOP_DOWN
                     ? Vec2(0, minContainerOffset().y)
                     : clampOffset(Vec2(0, 0));
    setContentOffset(start);
}

// With positions 0, 40, 100, 150, TOP_DOWN puts cell 0 at y = 150 - 40 = 110 and cell 2 at 0;
// BOTTOM_UP puts cell 0 at 0. An index out of range gives zero, which is also a valid cell
// position.
Vec2 TableView::offsetFromIndex(ssize_t idx) const {
    if (idx < 0 || static_cast<size_t>(idx) + 1 >= mPositions.size()) return Vec2::ZERO;
    auto i = static_cast<size_t>(idx);
    if (!isVertical()) return {mPositions[i], 0};
    if (mFillOrder == VerticalFillOrder::TOP_DOWN)
        return {0, mPositions.back() - mPositions[i + 1]};
    return {0, mPositions[i]};
}

ssize_t TableView::indexFromOffset(Vec2 offset) const {
    if (mPositions.size() < 2) return -1;
    float v = !isVertical()                               ? offset.x
              : mFillOrder == VerticalFillOrder::TOP_DOWN ? mPositions.back() - offset.y
                                                          : offset.y;
    if (v < 0 || v >= mPositions.back()) return -1;
    // Finds the first start beyond v and steps back one. With positions 0, 40, 100, 150, v = 40
    // gives cell 1, so a shared edge belongs to the later cell, and a cell of zero size is never
    // found.
    auto it = std::upper_bound(mPositions.begin(), mPositions.end(), v);
    return static_cast<ssize_t>(it - mPositions.begin()) - 1;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (TableViewCell* cell : mCellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

TableViewCell* TableView::dequeueCell() {
    if (mCellsFreed.empty()) return nullptr;
    TableViewCell* cell = mCellsFreed.front();
    // Keeps the cell alive for the caller after mCellsFreed lets go of it, until the autorelease
    // pool is cleared.
    cell->retain();
    cell->autorelease();
    mCellsFreed.erase(0);
    return cell;
}

// The delegate is called before reset, so it can still read the cell's index. The local reference
// holds the cell while it changes lists and leaves the container.
void TableView::moveCellOutOfSight(TableViewCell* cell) {
    RefPtr<TableViewCell> keep(cell);
    if (mTableDelegate) mTableDelegate->tableCellWillRecycle(this, cell);
    if (mTouchedCell.get() == cell) {
        if (mTableDelegate) mTableDelegate->tableCellUnhighlight(this, cell);
        mTouchedCell = nullptr;
    }
    mCellsFreed.pushBack(cell);
    mCellsUsed.eraseObject(cell);
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setPosition(offsetFromIndex(idx));
    if (cell->getParent() != getContainer()) {
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        getContainer()->addChild(cell);
    }
    // A data source may return a cell that is still in mCellsFreed; it must leave that list or it
    // could be handed out again while shown.
    mCellsFreed.eraseObject(cell);
    if (!mCellsUsed.contains(cell)) mCellsUsed.pushBack(cell);
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (!mDataSource || idx < 0 || idx >= cellCount()) return;
    // Freed before the data source is asked, so dequeueCell can supply this same cell. If the
    // source returns null the place stays empty, and the next scroll pass tries again while the
    // index is in range.
    if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    TableViewCell* cell = mDataSource->tableCellAtIndex(this, idx);
    if (cell) placeCell(cell, idx);
}

void TableView::onScroll() {
    ScrollView::onScroll();
    if (mTableDelegate) mTableDelegate->scrollViewDidScroll(this);
    scrollViewDidScroll();
}

void TableView::scrollViewDidScroll() {
    if (mReloading || !mDataSource || mPositions.size() < 2) return;
    RefPtr<TableView> keep(this);
    ssize_t n = static_cast<ssize_t>(mPositions.size()) - 1;
    Vec2 o = getContentOffset();
    Size view = getViewSize();
    float total = mPositions.back();
    // The visible stretch along the scrolling axis, measured from cell 0's edge.
    float a, b;
    if (!isVertical()) {
        a = -o.x;
        b = -o.x + view.width;
    } else if (mFillOrder == VerticalFillOrder::TOP_DOWN) {
        // For a total of 150, a view 100 high and an offset of -50, a = 150 - (50 + 100) = 0 and b
        // = 150 - 50 = 100. With starts 0, 40 and 100, that selects cells 0 and 1.
        a = total - (-o.y + view.height);
        b = total + o.y;
    } else {
        a = -o.y;
        b = -o.y + view.height;
    }
    ssize_t first = 0, last = -1;
    for (ssize_t i = 0; i < n; ++i) {
        if (mPositions[static_cast<size_t>(i) + 1] <= a) first = i + 1;
        if (mPositions[static_cast<size_t>(i)] < b) last = i;
    }
    // Scrolled past the end, first would be n; the clamp keeps the last cell in that case.
    first = std::clamp<ssize_t>(first, 0, n - 1);
    last = std::min<ssize_t>(last, n - 1);

    // Collected first because moveCellOutOfSight changes mCellsUsed, which must not happen while
    // iterating it. Recycling before building lets the new cells reuse these.
    std::vector<TableViewCell*> gone;
    for (TableViewCell* cell : mCellsUsed) {
        if (cell->getIdx() < first || cell->getIdx() > last) gone.push_back(cell);
    }
    for (TableViewCell* cell : gone) moveCellOutOfSight(cell);
    for (ssize_t i = first; i <= last; ++i) {
        if (!cellAtIndex(i)) updateCellAtIndex(i);
    }
}

TableViewCell* TableView::cellUnder(const Touch* touch) const {
    Vec2 p = getContainer()->convertToNodeSpace(touch->getLocation());
    ssize_t idx = indexFromOffset(p);
    TableViewCell* cell = idx >= 0 ? cellAtIndex(idx) : nullptr;
    if (!cell) return nullptr;
    Vec2 at = offsetFromIndex(idx);
    Size size = mDataSource->tableCellSizeForIndex(const_cast<TableView*>(this), idx);
    // The index settles only the scrolling axis; the rectangle also rejects a touch beside a cell
    // narrower than the table.
    return Rect(at, size).containsPoint(p) ? cell : nullptr;
}

bool TableView::onTouchBegan(Touch* touch) {
    if (!ScrollView::onTouchBegan(touch)) return false;
    if (TableViewCell* cell = cellUnder(touch)) {
        mTouchedCell = cell;
        if (mTableDelegate) mTableDelegate->tableCellHighlight(this, cell);
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch) {
    ScrollView::onTouchMoved(touch);
    if (mTouchedCell && isTouchMoved()) {
        // Taken out of the member before the callback, so a reload made there does not unhighlight
        // the cell again. With the member empty, releasing after a drag is no tap.
        RefPtr<TableViewCell> cell = std::move(mTouchedCell);
        mTouchedCell = nullptr;
        if (mTableDelegate) mTableDelegate->tableCellUnhighlight(this, cell.get());
    }
}

void TableView::onTouchEnded(Touch* touch) {
    // A tap handler may drop the last outside reference to the table, which is still used
    // afterwards.
    RefPtr<TableView> keep(this);
    if (mTouchedCell) {
        RefPtr<TableViewCell> cell = std::move(mTouchedCell);
        mTouchedCell = nullptr;
        if (mTableDelegate) mTableDelegate->tableCellUnhighlight(this, cell.get());
        // Checked after the unhighlight callback, which may have changed the delegate or recycled
        // the cell.
        if (mTableDelegate && !isTouchMoved() && cellUnder(touch) == cell.get()) {
            mTableDelegate->tableCellTouched(this, cell.get());
        }
    }
    ScrollView::onTouchEnded(touch);
}

void TableView::onTouchCancelled(Touch* touch) {
    if (mTouchedCell) {
        RefPtr<TableViewCell> cell = std::move(mTouchedCell);
        mTouchedCell = nullptr;
        if (mTableDelegate) mTableDelegate->tableCellUnhighlight(this, cell.get());
    }
    ScrollView::onTouchCancelled(touch);
}

}  // namespace engine
