// A list menu that pops up over a screen, freezes it, and reports the row the player chose; rows
// may carry a check mark. More than five rows scroll. A touch outside the list closes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/shell/PopupMenuItem.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/TableView.h"

class PopupMenu : public engine::Layer,
                  public engine::LayoutNodeLoadedListener,
                  public engine::LayoutMemberAssigner,
                  public engine::TableViewDataSource,
                  public engine::TableViewDelegate {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupMenu";
    static constexpr int MAX_VISIBLE_ROWS = 5;
    // Tag of the row inside each table cell.
    static constexpr int ITEM_TAG = 99;
    // Grey of a touched row (0xAARRGGBB).
    static constexpr uint32_t HIGHLIGHT_COLOR = 0xFFCCCCCC;
    // The choice is reported a moment after the tap, once the row has been drawn grey.
    static constexpr float CHOICE_DELAY = 0.01f;

    using Callback = std::function<void(int index)>;

    static PopupMenu* create();
    // The menu read from its layout, localized, listening for touches outside the list.
    static PopupMenu* createPopup();

    // The row texts (already localized); every check mark is cleared.
    void setItems(const std::vector<std::string>& items);
    // Marks row `index`; an index outside the rows is logged and ignored.
    void setChecked(int index, bool on);
    bool isChecked(int index) const;
    // Freezes the screen under `parent` and shows the list over it; `callback(index)` runs when
    // a row is chosen, before the menu goes away.
    void show(engine::Node* parent, Callback callback);
    // Removes the menu and lets the screen run again.
    void close();

    void onNodeLoaded(engine::Node* root) override;
    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;

    // The list.
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellUnhighlight(engine::TableView* table, engine::TableViewCell* cell) override;

    const std::vector<std::string>& getItems() const { return mItems; }
    engine::TableView* getTableView() const { return mTableView.get(); }
    engine::Node* getTopView() const { return m_topView.get(); }
    engine::Label* getTextLabel() const { return m_textLabel.get(); }

  private:
    PopupMenu() = default;
    // The row of a table cell, or null.
    static PopupMenuItem* itemOf(engine::TableViewCell* cell);
    void choose(int index);

    engine::RefPtr<engine::Node> m_topView;
    engine::RefPtr<engine::Label> m_textLabel;
    std::vector<std::string> mItems;
    std::vector<bool> mChecks;
    engine::RefPtr<engine::TableView> mTableView;
    engine::RefPtr<PopupMenuItem> mPrototype;
    Callback mCallback;
    bool mTouchListenerAdded = false;
};
