// Group search over the well.
#include "Classes/puzzle/rules/PieceGroups.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace DropPiece::Rules {

namespace {

constexpr int STEP_ROW[4] = {-1, 0, 0, 1};  // up, left, right, down
constexpr int STEP_COL[4] = {0, -1, 1, 0};

// The cells appended by one visit, still to be grown, in order.
struct Pending {
    uint16_t next;
    uint16_t end;
};

constexpr size_t MAX_CELLS = Board::MAX_SIZE * Board::MAX_SIZE;

// A cell without default values, so that scratch arrays of them cost nothing to set up.
struct Spot {
    int row;
    int col;
};

// Grows the group of `start`: each visit's new cells are grown in turn, depth first, which is
// the order a recursive growth gives, without its calls. The neighbour test is branch-free (a
// cell is always written and kept only when it matches): in a crowded well the match is a coin
// toss the processor cannot predict.
void collectInto(const Board& board, Cell start, CellMask& seen, CellList& out) {
    const int type = board.getPieceType(start.row, start.col);
    if (type == PIECE_TYPE_NONE) return;
    std::array<Spot, MAX_CELLS + 4> cells;
    size_t count = 0;
    auto visit = [&](Cell from) {
        const auto first = static_cast<uint16_t>(count);
        for (int k = 0; k < 4; ++k) {
            const int r = from.row + STEP_ROW[k];
            const int c = from.col + STEP_COL[k];
            const bool add = static_cast<int>(board.getNeighbourType(r, c) == type) &
                             static_cast<int>(!seen.test(r, c));
            cells[count] = Spot{r, c};
            count += add;
            seen.setIf(r, c, add);
        }
        return Pending{first, static_cast<uint16_t>(count)};
    };
    seen.set(start);
    cells[count++] = Spot{start.row, start.col};
    // Every pending range holds at least one cell of its own, so the depth stays below the
    // number of cells.
    std::array<Pending, MAX_CELLS + 1> stack;
    size_t depth = 0;
    stack[depth++] = visit(start);
    while (depth > 0) {
        Pending& top = stack[depth - 1];
        if (top.next == top.end) {
            --depth;
            continue;
        }
        const Spot next = cells[top.next++];
        const Pending child = visit(Cell{next.row, next.col});
        if (child.next != child.end) stack[depth++] = child;
    }
    for (size_t i = 0; i < count; ++i) out.push_back(Cell{cells[i].row, cells[i].col});
}

}  // namespace

void collectSamePieces(const Board& board, Cell start, CellList& out) {
    out.clear();
    CellMask seen;
    collectInto(board, start, seen, out);
}

CellList getSamePieceList(const Board& board, Cell start) {
    CellList out;
    collectSamePieces(board, start, out);
    return out;
}

std::vector<CellList> findGroups(const Board& board, int minSize) {
    // One labelling pass (each cell joins its upper and left neighbours of the same type), then
    // the components are gathered: far cheaper than growing every group from its cells.
    constexpr int NO_LABEL = -1;
    std::array<int, MAX_CELLS> parent;
    std::array<int, MAX_CELLS> size{};
    std::array<int, MAX_CELLS> label;
    const int columns = board.columns();
    auto find = [&](int x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    for (int r = 0; r < board.rows(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            const int type = board.at(r, c).type;
            label[index] = NO_LABEL;
            if (type == PIECE_TYPE_NONE) continue;
            parent[index] = index;
            label[index] = index;
            if (r > 0 && board.at(r - 1, c).type == type) parent[index] = find(index - columns);
            if (c > 0 && board.at(r, c - 1).type == type) {
                const int left = find(index - 1);
                const int mine = find(index);
                if (left != mine) parent[std::max(left, mine)] = std::min(left, mine);
            }
        }
    }
    const int cellCount = board.rows() * columns;
    for (int i = 0; i < cellCount; ++i) {
        if (label[i] != NO_LABEL) {
            label[i] = find(i);
            ++size[static_cast<size_t>(label[i])];
        }
    }
    // Roots are the smallest index of their component, so groups come in the order of their
    // first cell in the scan.
    std::vector<CellList> groups;
    std::array<int, MAX_CELLS> groupOf;
    for (int i = 0; i < cellCount; ++i) {
        if (label[i] == NO_LABEL || size[static_cast<size_t>(label[i])] < minSize) continue;
        if (label[i] == i) {
            groupOf[static_cast<size_t>(i)] = static_cast<int>(groups.size());
            groups.emplace_back().reserve(static_cast<size_t>(size[static_cast<size_t>(i)]));
        }
        groups[static_cast<size_t>(groupOf[static_cast<size_t>(label[i])])].push_back(
            Cell{i / columns, i % columns});
    }
    return groups;
}

CellList findChainErase(const Board& board, const CellList& moved, const CellMask& unsettled) {
    CellList result;
    CellMask taken;
    CellList group;
    for (const Cell& m : moved) {
        if (!board.contains(m) || taken.test(m)) continue;
        collectSamePieces(board, m, group);
        if (static_cast<int>(group.size()) < MIN_ERASE_GROUP) continue;
        bool touchesSettled = false;
        for (const Cell& g : group) {
            if (unsettled.test(g)) {
                touchesSettled = true;
                break;
            }
        }
        if (!touchesSettled) continue;
        for (const Cell& g : group) {
            if (!taken.test(g)) {
                taken.set(g);
                result.push_back(g);
            }
        }
    }
    return result;
}

}  // namespace DropPiece::Rules
