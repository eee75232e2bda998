// What the flow tests do as a player does, shared by them: a tap in the middle of a node, frames
// of virtual time while the reference server answers in real time, the button with a caption or
// a picture, and the shot a simple player picks on a board.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/PieceGroups.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"

namespace flowtest {

// A mouse click in the middle of `node`.
inline void tapMiddle(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    const engine::Size size = node->getContentSize();
    engine::Director::getInstance()->getEventDispatcher()->tap(
        node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
}

// Frames of 1/60 s of virtual time until `done` holds, sleeping a little between them so that
// a server on another process can answer; false after `realSeconds` of real time.
inline bool waitReal(const std::function<bool()>& done, double realSeconds = 10) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::Director::getInstance()->advance(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The button under `root` whose caption reads `text` (the layouts put the label in the button).
inline engine::ControlButton* buttonWithText(engine::Node* root, const std::string& text) {
    if (!root) return nullptr;
    for (engine::Node* child : root->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) {
            if (label->getString() == text) {
                if (auto* button = dynamic_cast<engine::ControlButton*>(root)) return button;
            }
        }
        if (engine::ControlButton* found = buttonWithText(child, text)) return found;
    }
    return nullptr;
}

// The same picture: the same frame, or the same part of the same sheet (a frame dropped from the
// cache at a screen change comes back as a new object when it is asked for again).
inline bool samePicture(const engine::SpriteFrame* a, const engine::SpriteFrame* b) {
    return a == b || (a && b && a->getTexture() == b->getTexture() &&
                      a->getRectInPixels() == b->getRectInPixels());
}

// The visible button under `root` whose normal background is the sheet's frame `frame` (for
// the buttons a layout does not name).
inline engine::ControlButton* buttonWithFrame(engine::Node* root, const std::string& frame) {
    if (!root) return nullptr;
    engine::SpriteFrame* wanted =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (!wanted) return nullptr;
    for (engine::Node* child : root->getChildren()) {
        if (auto* button = dynamic_cast<engine::ControlButton*>(child)) {
            engine::Scale9Sprite* back =
                button->getBackgroundSpriteForState(engine::Control::State::NORMAL);
            if (button->isVisible() && back && samePicture(back->getSpriteFrame(), wanted)) {
                return button;
            }
        }
        if (engine::ControlButton* found = buttonWithFrame(child, frame)) return found;
    }
    return nullptr;
}

// The middle of the well's cell (row, col) on the screen.
inline engine::Vec2 wellPoint(DropPiece::GameLogic* rules, int row, int col) {
    return rules->getPlayArea()->convertToWorldSpace(rules->getPointPiece(row, col));
}

// True when the rules wait for the next shot: no piece flies, nothing is erased or settles, the
// shooter holds its piece (or the game is not running at all).
inline bool isReadyForShot(DropPiece::GameLogic* rules) {
    return !rules || !rules->isPlaying ||
           (!rules->isShotFlying() && !rules->isBoardBusy() && rules->getShootPiece() != nullptr);
}

// The column where the shooter's piece makes the largest group (the lowest pile when none makes
// one); -1 without rules or a shooter's piece.
inline int bestColumn(DropPiece::GameLogic* rules) {
    if (!rules || !rules->getShootPiece()) return -1;
    const DropPiece::Rules::Board board = rules->getBoardData();
    int best = -1, bestSize = 0, lowest = -1, lowestRow = 0;
    for (int col = 0; col < board.columns(); ++col) {
        int top = board.rows() - 1;
        for (int row = 0; row < board.rows(); ++row) {
            if (board.isOccupied(row, col)) {
                top = row - 1;
                break;
            }
        }
        if (top <= 1) continue;
        if (top > lowestRow) {
            lowestRow = top;
            lowest = col;
        }
        DropPiece::Rules::Board next = board;
        next.set(top, col, rules->getShootPiece()->type);
        int size = static_cast<int>(DropPiece::Rules::getSamePieceList(next, {top, col}).size());
        if (size >= DropPiece::Rules::MIN_ERASE_GROUP && size > bestSize) {
            best = col;
            bestSize = size;
        }
    }
    return best >= 0 ? best : lowest;
}

}  // namespace flowtest
