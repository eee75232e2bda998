// Table views: which cells exist for a count and an offset, fill order, reuse, taps and drags.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/TableView.h"

using namespace engine;

namespace {

// Feeds a table view from a small recording data source and checks which rows exist, where they
// sit and how they answer touches. Rows serves as source and delegate at once: the table asks it
// for cells of 100x40 and reports highlights and touches, which it logs as text. makeTable puts a
// 100x200 table into the scene, and visible() then probes which indexes have a cell. A different
// row count is set before makeTable, as no test reloads a table.
class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    ssize_t count = 7;
    std::vector<std::string> calls;
    int created = 0;

    Size cellSizeForTable(TableView*) override { return Size(100, 40); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        // Null means no spare cell is waiting; only then is one created and counted, so an
        // unchanged created proves reuse. The index is not set here, yet the callbacks read
        // getIdx, so the table has to number the cell.
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        cell->setContentSize(Size(100, 40));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override {
        calls.push_back("touched " + std::to_string(cell->getIdx()));
    }
    void tableCellHighlight(TableView*, TableViewCell* cell) override {
        calls.push_back("highlight " + std::to_string(cell->getIdx()));
    }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override {
        calls.push_back("unhighlight " + std::to_string(cell->getIdx()));
    }
};

class TableViewTest : public uitest::UiTest {
  protected:
    // A 100x200 view (five rows) with its bottom-left at (50, 100).
    TableView* makeTable(TableView::VerticalFillOrder order) {
        TableView* table = TableView::create(&mRows, Size(100, 200));
        table->setDelegate(&mRows);
        table->setVerticalFillOrder(order);
        table->setPosition(Vec2(50, 100));
        scene()->addChild(table);
        return table;
    }
    std::vector<ssize_t> visible(TableView* table) {
        std::vector<ssize_t> out;
        for (ssize_t i = 0; i < mRows.count; ++i) {
            if (table->cellAtIndex(i)) out.push_back(i);
        }
        return out;
    }
    // The table is given plain pointers to it; TearDown drops the scene and the engine before the
    // fixture's members are destroyed.
    Rows mRows;
};

TEST_F(TableViewTest, TopDownPutsCellZeroAtTheTopAndBuildsOnlyVisibleCells) {
    TableView* table = makeTable(TableView::VerticalFillOrder::TOP_DOWN);
    // Seven rows of 40 make 280. Cell 0 sits at 280 - 40 = 240, and the offset that aligns the
    // tops is 200 - 280 = -80.
    EXPECT_EQ(table->getContainerSize(), Size(100, 280));
    EXPECT_EQ(table->offsetFromIndex(0), Vec2(0, 240));
    EXPECT_EQ(table->offsetFromIndex(6), Vec2(0, 0));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -80));
    EXPECT_EQ(visible(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    // Cell 0's top edge sits on the view's top edge.
    TableViewCell* first = table->cellAtIndex(0);
    EXPECT_EQ(first->convertToWorldSpace(Vec2(0, 40)), Vec2(50, 300));

    // Scrolled to the end: the last five, the cells that left are reused.
    int created = mRows.created;
    // The view now covers content y 0 to 200; cell 1 starts exactly at 200 and does not count as
    // visible. Cells 5 and 6 take over the two that left.
    table->setContentOffset(Vec2(0, 0));
    EXPECT_EQ(visible(table), (std::vector<ssize_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(mRows.created, created);
}

TEST_F(TableViewTest, CountsAndOffsets) {
    struct Case {
        ssize_t count;
        TableView::VerticalFillOrder order;
        float offsetY;
        std::vector<ssize_t> cells;
    };
    const Case cases[] = {
        {0, TableView::VerticalFillOrder::TOP_DOWN, 200, {}},
        {2, TableView::VerticalFillOrder::TOP_DOWN, 120, {0, 1}},
        {7, TableView::VerticalFillOrder::BOTTOM_UP, 0, {0, 1, 2, 3, 4}},
        {7, TableView::VerticalFillOrder::TOP_DOWN, -40, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        mRows.count = c.count;
        TableView* table = makeTable(c.order);
        // Only the last case scrolls; the others check the initial offset: 200 - 0 = 200, 200 - 80
        // = 120, and 0 when filled from the bottom. At -40 the view covers 40 to 240, so cells 1
        // to 5.
        if (c.count == 7 && c.order == TableView::VerticalFillOrder::TOP_DOWN) {
            table->setContentOffset(Vec2(0, c.offsetY));
        }
        SCOPED_TRACE(c.count);
        EXPECT_EQ(table->getContentOffset().y, c.offsetY);
        EXPECT_EQ(visible(table), c.cells);
        EXPECT_EQ(table->getVisibleCellCount(), c.cells.size());
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, TapTouchesTheCellUnderTheFingerDragDoesNot) {
    makeTable(TableView::VerticalFillOrder::TOP_DOWN);
    tap(Vec2(100, 250));  // second row from the top: cell 1
    EXPECT_EQ(mRows.calls, (std::vector<std::string>{"highlight 1", "unhighlight 1", "touched 1"}));

    mRows.calls.clear();
    drag(Vec2(100, 250), Vec2(100, 200));
    EXPECT_EQ(mRows.calls, (std::vector<std::string>{"highlight 1", "unhighlight 1"}));

    mRows.calls.clear();
    tap(Vec2(10, 250));  // outside the view
    EXPECT_TRUE(mRows.calls.empty());
}

TEST_F(TableViewTest, DragScrollsAndBouncesBackInsideTheLimits) {
    TableView* table = makeTable(TableView::VerticalFillOrder::TOP_DOWN);
    drag(Vec2(100, 200), Vec2(100, 260));  // finger up: content moves up, towards the end
    EXPECT_GT(table->getContentOffset().y, -80);
    // Dragged far past the end, then released: it slides back to the limit.
    drag(Vec2(100, 110), Vec2(100, 290));
    EXPECT_GT(table->getContentOffset().y, 0);
    engine::Director::getInstance()->advance(0.5f);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(visible(table), (std::vector<ssize_t>{2, 3, 4, 5, 6}));
}

TEST_F(TableViewTest, AnchorCentresTheViewOnItsPosition) {
    TableView* table = makeTable(TableView::VerticalFillOrder::TOP_DOWN);
    table->setAnchorPoint(Vec2(0, 0.5f));
    table->setPosition(Vec2(50, 240));
    // Half of the height lies below the position: 240 - 100 = 140, so the view spans 140 to 340
    // and a tap at 330 is in the top row.
    EXPECT_EQ(table->convertToWorldSpace(Vec2(0, 0)), Vec2(50, 140));
    tap(Vec2(60, 330));  // top row
    EXPECT_EQ(mRows.calls.back(), "touched 0");
}

}  // namespace
