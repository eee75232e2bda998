// One block of the puzzle: a sprite that knows its type, its cell in the well and whether it is
// asleep. Pieces are recycled by the rules, never destroyed while a game runs.
#pragma once

#include <string>

#include "Classes/puzzle/rules/PieceTypes.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"
#include "engine/scene/Sprite.h"

class Piece : public engine::Sprite {
  public:
    static constexpr int PIECE_TYPE_NONE = DropPiece::Rules::PIECE_TYPE_NONE;
    static constexpr int PIECE_TYPE_SPEC_CROSS_OFF = DropPiece::Rules::PIECE_TYPE_SPEC_CROSS_OFF;
    static constexpr int PIECE_TYPE_SPEC_HORIZON_LINE_OFF =
        DropPiece::Rules::PIECE_TYPE_SPEC_HORIZON_LINE_OFF;
    static constexpr int PIECE_TYPE_SPEC_LOW_BOMB = DropPiece::Rules::PIECE_TYPE_SPEC_LOW_BOMB;
    static constexpr int PIECE_TYPE_SPEC_VERTICAL_LINE_OFF =
        DropPiece::Rules::PIECE_TYPE_SPEC_VERTICAL_LINE_OFF;
    static constexpr int PIECE_TYPE_SPEC_AROUND_BOMB =
        DropPiece::Rules::PIECE_TYPE_SPEC_AROUND_BOMB;
    static constexpr int PIECE_TYPE_SPEC_AROUND_BOMB_L =
        DropPiece::Rules::PIECE_TYPE_SPEC_AROUND_BOMB_L;
    static constexpr int PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE =
        DropPiece::Rules::PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE;
    static constexpr int PIECE_TYPE_SPEC_TILT_LINE_OFF =
        DropPiece::Rules::PIECE_TYPE_SPEC_TILT_LINE_OFF;
    static constexpr int PIECE_TYPE_SPEC_COLOR_CHANGE_OFF =
        DropPiece::Rules::PIECE_TYPE_SPEC_COLOR_CHANGE_OFF;
    static constexpr int PIECE_TYPE_OBSTACLE = DropPiece::Rules::PIECE_TYPE_OBSTACLE;
    static constexpr int PIECE_TYPE_TARGET = DropPiece::Rules::PIECE_TYPE_TARGET;

    // Size of one cell in points; every piece is scaled to exactly this size.
    static thread_local float width;
    static thread_local float height;
    // Image set of the pieces; 2 until a rules engine sets its stage's set.
    static thread_local int pieceGroupNo;

    // A new autoreleased piece of `type`, or nullptr when its image or frame cannot be found.
    static Piece* create(int type);
    // Image name of `type` in the current image set (a frame name unless it ends in ".png").
    static std::string getTypeFileName(int type, bool withPngSuffix);
    static bool isSpecial(int type) { return DropPiece::Rules::isSpecialType(type); }

    // Saved form: {"type", "type2", "row", "col"} as ints.
    engine::Value toValue() const;
    static engine::ValueVector toValueVector(const engine::Vector<Piece*>& pieces);
    // Creates a piece per map (missing keys read as 0) and appends it to `out`; pieces whose
    // image cannot be created are skipped with a logged error.
    static void restorePieceVector(const engine::ValueVector& maps, engine::Vector<Piece*>& out);

    ~Piece() override;

    // Stores `type` and shows its image, keeping position, scale and children.
    void changeType(int type);
    void resetScale();
    // Pieces of this puzzle have no physics body: nothing to reset.
    void resetForces() {}
    // Makes a used piece fresh: scale, unrotated, visible, no children, opaque, awake.
    void resetAtRecycle();
    bool isAsleep() const { return type2 == DropPiece::Rules::PIECE_TYPE2_ASLEEP; }

    bool touchable = false;
    int row = 0;
    int col = 0;
    int type = PIECE_TYPE_NONE;
    int type2 = 0;

  protected:
    Piece() = default;
};
