// Schedules of rising rows.
#include "Classes/puzzle/rules/RowSchedule.h"

namespace DropPiece::Rules {

// Advances the stage's row schedules and decides when the next row is due and what it carries.
// RowProgress ties the steps together: counting a row raises the total that the sleeping-piece
// schedule is checked against, and fills the queue from which each new row takes its special type.
// The row interval is written into the stage itself, where the timer test reads it, so the stage
// passed in must be a copy that may change.
bool addRowsPP(GameConst::GameStage& stage, RowProgress& progress) {
    progress.addRows += 1;
    progress.boardRowIndex += 1;

    bool typesChanged = false;
    int types = 0;
    // The last entry reached in list order wins, so entries must be in ascending row order. With
    // (10, 5) and (20, 6), row 20 gives 6 types. A result of 0 means no entry is reached yet and
    // numType stays.
    for (const auto& [rows, t] : stage.numTypeSchedule) {
        if (rows <= progress.addRows) types = t;
    }
    if (types > 0 && types != progress.numType) {
        progress.numType = types;
        typesChanged = true;
    }

    const auto& bombs = stage.playAreaBombs;
    if (progress.nextPlayAreaBombsIndex >= 0 &&
        progress.nextPlayAreaBombsIndex < static_cast<int>(bombs.size())) {
        const std::vector<int>& entry = bombs[static_cast<size_t>(progress.nextPlayAreaBombsIndex)];
        // The first number is the threshold and the rest are queued. Two entries due at the same
        // row are therefore taken on two successive calls.
        if (!entry.empty() && progress.addRows >= entry[0]) {
            progress.nextPlayAreaBombs.insert(progress.nextPlayAreaBombs.end(), entry.begin() + 1,
                                              entry.end());
            progress.nextPlayAreaBombsIndex += 1;
        }
    }

    for (const auto& [rows, seconds] : stage.addRowSecSchedule) {
        if (rows <= progress.addRows) stage.addRowSec = seconds;
    }
    return typesChanged;
}

int takeRowSpecial(RowProgress& progress) {
    if (progress.nextPlayAreaBombs.empty()) return PIECE_TYPE_NONE;
    const int type = progress.nextPlayAreaBombs.front();
    progress.nextPlayAreaBombs.erase(progress.nextPlayAreaBombs.begin());
    return type;
}

int takeSleepingCount(const GameConst::GameStage& stage, RowProgress& progress, int scorePoint) {
    int count = 0;
    auto entryAt = [&](const std::vector<std::vector<int>>& list) -> const std::vector<int>* {
        if (progress.nextIcesIndex < 0 || progress.nextIcesIndex >= static_cast<int>(list.size()))
            return nullptr;
        const std::vector<int>& entry = list[static_cast<size_t>(progress.nextIcesIndex)];
        return entry.size() >= 2 ? &entry : nullptr;
    };
    // Taking a row entry moves the shared index on before the score list is looked up, so from
    // index 0 the score test then reads entry 1.
    if (const std::vector<int>* e = entryAt(stage.icesByRows); e && progress.addRows >= (*e)[0]) {
        count = (*e)[1];
        progress.nextIcesIndex += 1;
    }
    if (const std::vector<int>* e = entryAt(stage.icesByScore); e && scorePoint >= (*e)[0]) {
        count = (*e)[1];
        progress.nextIcesIndex += 1;
    }
    return count;
}

std::vector<int> getSleepingColumns(const std::vector<int>& rowTypes, int count, int startCol) {
    std::vector<int> columns;
    const int n = static_cast<int>(rowTypes.size());
    if (n == 0 || count <= 0) return columns;
    // The double remainder keeps a negative start in range: -1 with 8 columns becomes 7.
    const int start = ((startCol % n) + n) % n;
    for (int i = 0; i < n && static_cast<int>(columns.size()) < count; ++i) {
        const int col = (start + i) % n;
        const int type = rowTypes[static_cast<size_t>(col)];
        // Passed-over columns do not count toward `count`, so the result can be shorter than
        // asked.
        if (type == PIECE_TYPE_NONE || isSpecialType(type)) continue;
        columns.push_back(col);
    }
    return columns;
}

bool isRowDue(const GameConst::GameStage& stage, const RowTiming& t) {
    if (t.isBusy || t.isShooting) return false;
    const double elapsed = t.now - t.lastAddTime;
    // With addRowSec 8 and 3 seconds taken off, a row is due after 5. An interval of 0 or less
    // switches the timer off and leaves only the refill test.
    if (stage.addRowSec > 0 && stage.addRowSec - t.addTimeMinusSec <= elapsed) return true;
    return stage.refillPieces > 0 && t.piecesInPlay < stage.refillPieces &&
           stage.refillDelaySec <= elapsed;
}

bool isSpeedUpDue(const GameConst::GameStage& stage, double now, double lastSpeedUpTime) {
    return stage.timeLimitSec == 0 && stage.speedUpSec > 0 &&
           stage.speedUpSec <= now - lastSpeedUpTime;
}

bool isShotRowDue(const GameConst::GameStage& stage, int shootCountAddRow) {
    // A dropsPerRow of 0 turns shot-driven rows off.
    return stage.dropsPerRow > 0 && shootCountAddRow >= stage.dropsPerRow;
}

}  // namespace DropPiece::Rules
