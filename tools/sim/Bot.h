// The balancing bot's mind: given the well, the shooter's piece and the waiting piece, it picks
// the column to shoot into and whether to swap the two pieces first. It thinks over plain boards
// with the rules' pure functions on copies; it never touches the game itself.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "Classes/puzzle/rules/Board.h"
#include "Classes/puzzle/rules/GameStage.h"

class Bot {
  public:
    enum class Strength {
        RANDOM,     // any column, never swaps
        GREEDY,     // the best single shot of either piece
        LOOKAHEAD,  // the best shot counting the best follow-up of the other piece
    };

    // The bot's view of the game at the moment it decides.
    struct View {
        DropPiece::Rules::Board board;
        int shootType = DropPiece::Rules::PIECE_TYPE_NONE;
        // PIECE_TYPE_NONE when there is no waiting piece (no swap possible).
        int nextType = DropPiece::Rules::PIECE_TYPE_NONE;
        int numType = 4;
    };

    struct Decision {
        int col = 0;
        bool swap = false;
        double value = 0;
    };

    // What one shot does to a board, as the bot foresees it.
    struct ShotForecast {
        bool fatal = false;  // the column is full up to row 1: the game would end
        int erased = 0;      // pieces that vanish, chains included
        int points = 0;      // score of those erases, chains and all-clear included
        int chains = 0;      // erases caused by settling
    };

    Bot(Strength strength, const DropPiece::GameConst::GameStage& stage, uint64_t seed);

    Decision decide(const View& view);

    // A casual player's slips: with this chance (0..1) a decision's column is another one,
    // picked at random among the columns that do not end the game (the bot's own numbers).
    void setMistakeRate(double rate) { mMistakeRate = rate; }
    double getMistakeRate() const { return mMistakeRate; }

    // Plays a shot of `type` into `col` on `board` (landing, erase, sleeping pieces waking,
    // settling and chains). The game's random generator is left as it was.
    static ShotForecast forecastShot(DropPiece::Rules::Board& board, int type, int col, int numType,
                                     const DropPiece::GameConst::GameStage& stage);

    static std::optional<Strength> strengthOfName(const std::string& name);
    static const char* strengthName(Strength strength);

  private:
    Decision decideBest(const View& view);
    double positionValue(const DropPiece::Rules::Board& board) const;
    double shotValue(DropPiece::Rules::Board& board, int type, int col) const;
    double bestFollowUp(const DropPiece::Rules::Board& board, int type) const;

    Strength mStrength;
    DropPiece::GameConst::GameStage mStage;
    std::mt19937_64 mRandom;
    // Piece types in use at the current decision (the colour change draws among them).
    int mViewNumType = 4;
    double mMistakeRate = 0;
};
