// A scrolling list of cells supplied by a data source: only the cells in view exist, cells that
// scroll out are kept for reuse (dequeueCell), and a delegate hears taps and highlights.
#pragma once

#include <sys/types.h>

#include <vector>

#include "engine/base/Vector.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"

namespace engine {

class TableView;

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    // The size of every cell, unless tableCellSizeForIndex says otherwise.
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t) {
        return cellSizeForTable(table);
    }
    // A filled cell for `idx` (new, or one from table->dequeueCell()).
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
  public:
    // A tap (a touch that began and ended on the cell without dragging).
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    // The finger went down on the cell / left it (drag, release, cancel).
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
    void scrollViewDidScroll(ScrollView*) override {}
};

class TableView : public ScrollView {
  public:
    // TOP_DOWN puts cell 0 at the top of a vertical table.
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    // Not retained: the data source usually owns the table.
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);

    TableView();
    ~TableView() override;

    void setDataSource(TableViewDataSource* source) { mDataSource = source; }
    TableViewDataSource* getDataSource() const { return mDataSource; }
    void setTableDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getTableDelegate() const { return mTableDelegate; }
    // Same as setTableDelegate, under the usual name.
    void setDelegate(TableViewDelegate* delegate) { setTableDelegate(delegate); }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return mFillOrder; }

    // Asks the data source again for the count and sizes, drops every cell, scrolls to the start
    // (cell 0 in view) and builds the visible cells.
    void reloadData();
    // The cell shown for `idx`, or nullptr when it is not in view.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    // A cell that scrolled out of view, ready for reuse, or nullptr.
    TableViewCell* dequeueCell();
    void updateCellAtIndex(ssize_t idx);

    // The cell's place in the container (its bottom-left corner).
    Vec2 offsetFromIndex(ssize_t idx) const;
    // The index of the cell at a point of the container, or -1.
    ssize_t indexFromOffset(Vec2 offset) const;
    size_t getVisibleCellCount() const { return mCellsUsed.size(); }

  protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    void onScroll() override;

  private:
    void updateContentSize();
    void scrollViewDidScroll();
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t idx);
    // Start of each cell along the scrolling axis, plus the total at the end.
    std::vector<float> mPositions;
    bool isVertical() const { return getDirection() != Direction::HORIZONTAL; }
    ssize_t cellCount() const;
    TableViewCell* cellUnder(const Touch* touch) const;

    TableViewDataSource* mDataSource = nullptr;
    TableViewDelegate* mTableDelegate = nullptr;
    VerticalFillOrder mFillOrder = VerticalFillOrder::BOTTOM_UP;
    Vector<TableViewCell*> mCellsUsed;
    Vector<TableViewCell*> mCellsFreed;
    RefPtr<TableViewCell> mTouchedCell;
    bool mReloading = false;
};

}  // namespace engine
