// The base of the rules engine: score and its display, start/stop of play, and the banner,
// particle, rising-digit and message animations the rules share.
#include "Classes/puzzle/GameLogicBase.h"

#include <cmath>

#include "Classes/puzzle/Piece.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/ui/Label.h"
#include "engine/ui/ParticleSystemQuad.h"

namespace {

// Shared by the rising digits, the message and the numbered image, so they climb the same 31 units
// in the same 1.2 seconds; a change here alters all three.
constexpr float RISE_DISTANCE = 31.0f;
constexpr float RISE_SECONDS = 1.2f;

// Turns a world point into the play layer's own coordinates. Without a host or a layer the point
// comes back unchanged. The animations call this inside their delayed callbacks, so the conversion
// uses where the layer is at that moment, not where it was when the effect was requested.
engine::Vec2 toLayer(PlayHost* host, const engine::Vec2& world) {
    engine::Node* layer = host ? host->getPlayLayer() : nullptr;
    return layer ? layer->convertToNodeSpace(world) : world;
}

}  // namespace

GameLogicBase::GameLogicBase(PlayHost* scene) : playScene(scene) {}

GameLogicBase::~GameLogicBase() = default;

// The flag is set before the timer starts, so the first tick already finds play switched on.
// GameLogic::start calls this and then clears the flag again for its opening sequence.
void GameLogicBase::start() {
    isPlaying = true;
    startRepeatTimer();
}

// Stops only the ticks: isPlaying keeps its value, so a paused game still counts as being played
// and resume needs nothing but the timer.
void GameLogicBase::pause() {
    stopRepeatTimer();
}

void GameLogicBase::resume() {
    startRepeatTimer();
}

void GameLogicBase::onTouchDown(const engine::Vec2&) {}
void GameLogicBase::onTouchMove(const engine::Vec2&) {}
void GameLogicBase::onTouchUp(const engine::Vec2&) {}
void GameLogicBase::onDebug() {}
void GameLogicBase::onUndo() {}
void GameLogicBase::onHint() {}
void GameLogicBase::onMenu() {}
void GameLogicBase::onButton1() {}
void GameLogicBase::save(engine::ValueMap&) {}

// The label is looked up on each call, so a layout without a pointLabel simply shows no text.
void GameLogicBase::updateScorePoint() {
    if (!playScene) return;
    if (auto* label = playScene->member<engine::Label>("pointLabel")) {
        label->setString(MyHelpers::formatString("%d", scorePoint));
    }
}

void GameLogicBase::onRepeatTimer(float) {}
void GameLogicBase::updateGame(double) {}

// The total changes first, because the label shows the sum. The label is written here directly and
// not through the virtual updateScorePoint, so an override that draws the score differently has to
// be called by the derived class itself.
void GameLogicBase::addScorePoint(int points, const std::string& digitImageFormat) {
    scorePoint += points;
    if (playScene) {
        if (auto* label = playScene->member<engine::Label>("pointLabel")) {
            label->setString(MyHelpers::formatString("%d", scorePoint));
        }
    }
    // The zero vector stands for "no position set", which means digits cannot be asked to rise
    // from exactly (0, 0) this way.
    if (!(scorePointAnimePos == engine::Vec2::ZERO)) {
        addScorePointAnime(points, scorePointAnimePos, digitImageFormat);
    }
}

void GameLogicBase::addScorePointAnime(int points, const engine::Vec2& at,
                                       const std::string& digitImageFormat) {
    if (points <= 0 || !playScene || !isDrawing()) return;
    std::vector<int> digits;  // least significant first
    // Peels digits off from the right: 250 gives 0, 5, 2. Zero would give no digits at all, but
    // points <= 0 has already returned.
    for (int v = points; v > 0; v /= 10) digits.push_back(v % 10);
    engine::Vec2 start = at;
    // Shifts the rightmost digit by half the width of the others so that the number is centred on
    // `at`. Three digits 20 wide start at +20 and then fall at 0 and -20. The width of the "0"
    // image stands for every digit here; if it cannot be made, the number starts at `at` and grows
    // to the left.
    if (digits.size() > 1) {
        engine::RefPtr<engine::Sprite> zero =
            MyHelpers::createSprite(MyHelpers::formatString(digitImageFormat.c_str(), 0));
        if (zero) {
            start.x += static_cast<float>(digits.size() - 1) * zero->getContentSize().width / 2;
        }
    }
    // The callback captures the host instead of this object, so it needs nothing from the rules
    // when it runs a quarter of a second later. The other delayed animations do the same.
    PlayHost* host = playScene;
    playScene->runActionDelayed(
        engine::CallFunc::create([host, digits, start, digitImageFormat]() {
            // The layer is fetched again because it may be gone by the time the delay has passed.
            engine::Node* layer = host->getPlayLayer();
            if (!layer) return;
            engine::Vec2 point = start;
            for (int digit : digits) {
                engine::Sprite* sprite = MyHelpers::createSprite(
                    MyHelpers::formatString(digitImageFormat.c_str(), digit));
                if (!sprite) continue;
                // `point` stays in world coordinates throughout the loop and is converted for each
                // digit, so the step to the left below is also measured in world units.
                sprite->setPosition(toLayer(host, point));
                layer->addChild(sprite);
                // Each digit removes itself after the rise, so nothing has to keep track of it.
                sprite->runAction(engine::Sequence::create(
                    engine::Spawn::create(
                        engine::MoveBy::create(RISE_SECONDS, engine::Vec2(0, RISE_DISTANCE)),
                        engine::FadeOut::create(RISE_SECONDS)),
                    engine::RemoveSelf::create()));
                point.x -= sprite->getContentSize().width;
            }
        }),
        0.25f);
}

void GameLogicBase::messageAnime(const std::string& text, const engine::Vec2& at) {
    if (!playScene || !isDrawing()) return;
    PlayHost* host = playScene;
    playScene->runActionDelayed(
        engine::CallFunc::create([host, text, at]() {
            engine::Node* layer = host->getPlayLayer();
            if (!layer) return;
            engine::Label* label =
                engine::Label::createWithSystemFont(text, Constant::defaultFontName, 14);
            label->setTextColor(engine::Color4B(255, 0, 0, 255));
            label->enableOutline(engine::Color4B(255, 255, 0, 255), 1);
            label->setPosition(toLayer(host, at));
            layer->addChild(label);
            // The eased fade starts slowly, which keeps the text readable for most of the rise,
            // and RemoveSelf then takes the label off the layer.
            label->runAction(engine::Sequence::create(
                engine::Spawn::create(
                    engine::MoveBy::create(RISE_SECONDS, engine::Vec2(0, RISE_DISTANCE)),
                    engine::EaseIn::create(engine::FadeOut::create(RISE_SECONDS), 5.0f)),
                engine::RemoveSelf::create()));
        }),
        0.3f);
}

// Waits 0.3 seconds before making the image, so a missing image or layer shows up only in the
// callback and ends it quietly. A negative `value` means the image is shown alone, while 0 is
// drawn as a number.
void GameLogicBase::imageNumAnime(const std::string& imageName, const engine::Vec2& at, int value) {
    if (!playScene || !isDrawing()) return;
    PlayHost* host = playScene;
    playScene->runActionDelayed(
        engine::CallFunc::create([host, imageName, at, value]() {
            engine::Node* layer = host->getPlayLayer();
            engine::Sprite* sprite = MyHelpers::createSprite(imageName);
            if (!layer || !sprite) return;
            sprite->setPosition(toLayer(host, at));
            layer->addChild(sprite);
            if (value >= 0) {
                const engine::Size size = sprite->getContentSize();
                engine::Vector<engine::Sprite*> digits;
                MyHelpers::applyNumberAndInitCenter(
                    sprite, engine::Vec2(size.width * 0.5f, size.height * 0.7f), 5, digits, value,
                    "num_medium_%d.png");
                // The digits get a fade of their own, eased so that they stay readable longer than
                // the image, which fades evenly over the same time.
                for (engine::Sprite* digit : digits) {
                    digit->runAction(
                        engine::EaseIn::create(engine::FadeOut::create(RISE_SECONDS), 5.0f));
                }
            }
            sprite->runAction(engine::Sequence::create(
                engine::Spawn::create(
                    engine::MoveBy::create(RISE_SECONDS, engine::Vec2(0, RISE_DISTANCE)),
                    engine::FadeOut::create(RISE_SECONDS)),
                engine::RemoveSelf::create()));
        }),
        0.3f);
}

// Running moves or scales are stopped first, or they would compete with the shrink. The action is
// only returned: the caller has to run it, and also has to remove the piece, since shrinking to 0
// leaves it in the scene. A null piece still yields a usable action.
engine::FiniteTimeAction* GameLogicBase::pieceEraseAction(Piece* piece, float duration) {
    if (piece) piece->stopAllActions();
    return engine::Spawn::create(engine::RotateBy::create(duration, 45),
                                 engine::ScaleTo::create(duration, 0));
}

float GameLogicBase::calcPieceDownSec(float unit, int rows) {
    return DropPiece::Rules::calcPieceDownSec(unit, rows);
}

// Reduces the groups to their sizes, so the scoring rule works on plain numbers and knows nothing
// of Piece. Groups of 3 and 5 pieces are passed on as {3, 5}.
int GameLogicBase::calcScorePoint(int count, const std::vector<std::vector<Piece*>>& groups,
                                  int unit) {
    std::vector<int> sizes;
    sizes.reserve(groups.size());
    for (const auto& group : groups) sizes.push_back(static_cast<int>(group.size()));
    return DropPiece::Rules::calcScorePoint(count, sizes, unit);
}

int GameLogicBase::calcScorePoint(int count, int unit) {
    return DropPiece::Rules::calcScorePoint(count, unit);
}

void GameLogicBase::telop(const std::string& imageName, const std::function<void()>& onDone) {
    // Read once, at the call. A caller may therefore raise telopDelay, call telop and put the old
    // value back at once, as gameOverTelop does, without shortening the banner.
    const float delay = telopDelay;
    engine::Sprite* sprite = getTelopSprite();
    if (!sprite) {
        // Without a banner the game must still reach its callback (the end of a game waits on
        // it), after the time the banner would have taken.
        if (playScene && onDone) {
            playScene->runActionDelayed(engine::CallFunc::create(onDone),
                                        0.1f + 0.05f + delay + 0.2f);
        }
        return;
    }
    // The sprite is reused for every banner and the previous one left it transparent and at scale
    // 0.7, so its look is reset before the new image is animated.
    MyHelpers::replaceTexture(imageName, sprite);
    sprite->setVisible(true);
    sprite->setOpacity(255);
    sprite->setSkewX(0);
    sprite->setScale(0.7f);
    // An empty std::function throws when called, so a missing callback is replaced by one that
    // does nothing.
    std::function<void()> done = onDone ? onDone : [] {};
    // The banner swells past full size, settles, holds for `delay`, then shrinks and fades. onDone
    // comes last, after 0.35 seconds plus the delay: 0.85 seconds with the default of 0.5.
    sprite->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.1f, 1.2f), engine::ScaleTo::create(0.05f, 1.0f),
        engine::DelayTime::create(delay),
        engine::Spawn::create(engine::ScaleTo::create(0.2f, 0.7f), engine::FadeOut::create(0.2f)),
        engine::CallFunc::create(done)));
}

void GameLogicBase::telopStop(const std::string& imageName, const std::function<void()>& onDone) {
    telop(imageName, onDone);
}

engine::ParticleSystemQuad* GameLogicBase::addParticle(engine::Node* parent, engine::Sprite* anchor,
                                                       const char* particleFile, int z, float scale,
                                                       const engine::Vec2& at) {
    // Nobody sees an effect of a run that draws nothing (the simulator, server-side checks).
    if (!parent || !isDrawing()) return nullptr;
    engine::ParticleSystemQuad* particle = engine::ParticleSystemQuad::create(particleFile);
    if (!particle) return nullptr;
    // The system leaves its parent when it has finished, so the returned pointer is for immediate
    // adjustments and should not be stored without a reference.
    particle->setAutoRemoveOnFinish(true);
    particle->setPosition(at);
    if (anchor) scale *= anchor->getScale();
    particle->setScale(scale);
    parent->addChild(particle, z);
    return particle;
}

// The anchor's position is used without conversion, so `parent` should share the coordinate space
// of the anchor's own parent. With neither an anchor nor a play area the effect lands at (0, 0).
engine::ParticleSystemQuad* GameLogicBase::addParticle(engine::Node* parent, engine::Sprite* anchor,
                                                       const char* particleFile, int z,
                                                       float scale) {
    engine::Vec2 at;
    if (anchor) {
        at = anchor->getPosition();
    } else if (engine::Node* area = getPlayArea()) {
        const engine::Size size = area->getContentSize();
        at = engine::Vec2(size.width / 2, size.height / 2);
    }
    return addParticle(parent, anchor, particleFile, z, scale, at);
}

// A missing play area needs no check here: it arrives as a null parent, for which the full
// overload returns nullptr.
engine::ParticleSystemQuad* GameLogicBase::addParticle(engine::Sprite* anchor,
                                                       const char* particleFile, int z,
                                                       float scale) {
    return addParticle(getPlayArea(), anchor, particleFile, z, scale);
}

void GameLogicBase::addEraseParticle(engine::Sprite* anchor, float scale) {
    addParticle(anchor, "light_candy.plist", 111, scale);
    addParticle(anchor, "ring_candy.plist", 111, scale);
}

bool GameLogicBase::isDrawing() {
    return engine::Director::getInstance()->isDrawingEnabled();
}

engine::Rect GameLogicBase::calcBounds(const engine::Vector<Piece*>& pieces) {
    engine::Rect bounds;
    // The first rectangle replaces the empty one instead of being joined to it; a union with the
    // zero rectangle would stretch the bounds to the origin.
    bool first = true;
    for (Piece* piece : pieces) {
        const engine::Size size = piece->getContentSize();
        const float w = size.width * std::fabs(piece->getScaleX());
        const float h = size.height * std::fabs(piece->getScaleY());
        const engine::Vec2 p = piece->getPosition();
        const engine::Rect rect(p.x - w / 2, p.y - h / 2, w, h);
        bounds = first ? rect : bounds.unionWithRect(rect);
        first = false;
    }
    return bounds;
}

engine::Node* GameLogicBase::getPlayArea() const {
    return playScene ? playScene->getMember("playArea") : nullptr;
}
