// One row (or column) of a TableView; the data source fills it, the table places it.
#pragma once

#include <sys/types.h>

#include "engine/scene/Node.h"

namespace engine {

class TableViewCell : public Node {
  public:
    static constexpr ssize_t INVALID_INDEX = -1;

    static TableViewCell* create();

    ssize_t getIdx() const { return mIdx; }
    void setIdx(ssize_t idx) { mIdx = idx; }
    // Forgets the index before the cell is reused.
    void reset() { mIdx = INVALID_INDEX; }

  private:
    ssize_t mIdx = INVALID_INDEX;
};

}  // namespace engine
