// Replays: the JSON file, recording touches from the event dispatcher and playing them back in
// the frames they came in.
#include "Classes/play/Replay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonReader.h"
#include "engine/media/SpriteFrameCache.h"

namespace {

using json = nlohmann::ordered_json;

// The recorder sees every touch before any screen does, and the player delivers its touches
// before anything else of the frame runs.
constexpr int RECORDER_LISTENER_PRIORITY = -1000000;
constexpr int UPDATE_PRIORITY = INT_MIN;

// getline drops the newline and yields no extra empty line after a final one, so "ab\ncd\n" gives
// two lines and an empty text gives none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

engine::Director* director() {
    return engine::Director::getInstance();
}

// The banner the end of a game put up: "complete" or "failed", "" when none shows.
std::string shownEndBanner(PlayScene* scene) {
    engine::Sprite* telop = scene->getTelop();
    // A frame that is null must be ruled out here, or it would match a name whose lookup gives
    // null in the loop below.
    if (!telop || !telop->isVisible() || !telop->getSpriteFrame()) return "";
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (const char* reason : {"complete", "failed"}) {
        for (const char* lang : {"ja", "en"}) {
            const std::string name = std::string("telop_") + reason + "_" + lang;
            // Frames are matched by pointer, not by content: the banner counts only when it shows
            // the very frame the cache holds under that name.
            if (frames->getSpriteFrameByName(name) == telop->getSpriteFrame()) return reason;
        }
    }
    return "";
}

// How a game that is over must have ended when its banner cannot tell (no banner art).
std::string inferredEndReason(const DropPiece::GameLogic& rules) {
    // Goes by the stage's goals: a run-out clock, enough rows on a stage that stops at its goal,
    // or enough erasures count as complete. With goalRows 10 and 10 rows added the answer is
    // "complete", unless continueAfterGoal is set, when the row goal is passed over. A limit or
    // goal of 0 is not in force.
    const auto& stage = rules.getStage();
    if (stage.timeLimitSec > 0 && rules.getRemainSec() < 1) return "complete";
    if (stage.goalRows >= 1 && !stage.continueAfterGoal && rules.getAddRows() >= stage.goalRows) {
        return "complete";
    }
    if (stage.goalErase > 0 && rules.getAllEraseCount() >= stage.goalErase) return "complete";
    return "failed";
}

// A JSON integer as the writer writes it (a signed 64-bit number); anything else, a number past
// it included, is not one.
std::optional<long long> integerOf(const json& value) {
    // The parser keeps non-negative integers as unsigned, and is_number_integer() is true for
    // those too, so this test has to come first. Otherwise 9223372036854775808, one past
    // LLONG_MAX, would reach the signed read and come out negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (value.is_number_integer()) return value.get<long long>();
    return std::nullopt;
}

// A coordinate or size as the writer writes it: a finite float.
std::optional<float> floatOf(const json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    // The range is checked on the double because converting one beyond a float's range is
    // undefined. 1e39 is finite as a double but is refused here.
    if (!std::isfinite(d) || d > FLT_MAX || d < -FLT_MAX) return std::nullopt;
    return static_cast<float>(d);
}

// `key` of `node`, an integer from `lo` to `hi` (the range of the field it is read into).
bool readInt(const json& node, const char* key, const std::string& source, long long& out,
             long long lo = LLONG_MIN, long long hi = LLONG_MAX) {
    auto it = node.find(key);
    if (it == node.end()) {
        engine::logError("Replay %s: \"%s\" is missing", source.c_str(), key);
        return false;
    }
    // A value of the wrong kind and one out of range share one error. A fraction such as 3.0 is
    // refused as well, since it is held as a floating-point number.
    std::optional<long long> value = integerOf(*it);
    if (!value || *value < lo || *value > hi) {
        engine::logError("Replay %s: \"%s\" must be an integer from %lld to %lld", source.c_str(),
                         key, lo, hi);
        return false;
    }
    // Written on success alone, so after a failure the caller's variable still holds its earlier
    // value.
    out = *value;
    return true;
}

}  // namespace

// --- The file ---------------------------------------------------------------------------------

const char* Replay::phaseName(Phase phase) {
    // These strings are the file format: toJson writes them and phaseOfName matches against them,
    // so changing one makes files already written unreadable.
    switch (phase) {
        case Phase::DOWN:
            return "down";
        case Phase::MOVE:
            return "move";
        case Phase::UP:
            return "up";
        case Phase::CANCEL:
            return "cancel";
    }
    return "down";
}

std::optional<Replay::Phase> Replay::phaseOfName(const std::string& name) {
    // Searches the names phaseName gives instead of keeping a second table. A new phase has to be
    // added to this list too, or files holding it are refused.
    for (Phase phase : {Phase::DOWN, Phase::MOVE, Phase::UP, Phase::CANCEL}) {
        if (name == phaseName(phase)) return phase;
    }
    return std::nullopt;
}

std::string Replay::toJson() const {
    // The ordered json type keeps keys in the order they are set, so the order of these
    // assignments is the order in the file.
    json root;
    root["format"] = FORMAT_NAME;
    root["version"] = FORMAT_VERSION;
    root["seed"] = seed;
    root["gameIndex"] = gameIndex;
    root["stageIndex"] = stageIndex;
    root["design"] = json::array({design.width, design.height});
    // A replay without an outcome leaves the key out altogether, and fromJson accepts that as "no
    // outcome".
    if (outcome) {
        json out;
        out["reason"] = outcome->reason;
        out["cleared"] = outcome->cleared;
        out["score"] = outcome->score;
        out["stars"] = outcome->stars;
        out["addRows"] = outcome->addRows;
        out["allEraseCount"] = outcome->allEraseCount;
        out["frames"] = outcome->frames;
        out["board"] = outcome->board;
        root["outcome"] = std::move(out);
    }
    // One touch per line keeps the files readable and their diffs small.
    std::string text = root.dump(2);
    // The last closing brace is the root's own. Cutting it and the white space before it leaves
    // the object open, so the touches can be appended by hand as its last key. The comma added
    // next is valid because the root already holds other keys.
    text.erase(text.find_last_of('}'));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    text += ",\n  \"touches\": [";
    for (size_t i = 0; i < touches.size(); ++i) {
        const Touch& t = touches[i];
        // dump() without an indent puts the array on one line, such as [12,"down",0,100.5,200.0].
        // The order of the five parts is what fromJson reads by index.
        json item = json::array({t.frame, phaseName(t.phase), t.id, t.point.x, t.point.y});
        text += (i ? ",\n    " : "\n    ") + item.dump();
    }
    // An empty list closes on the line it opened on, giving "touches": [], and both endings
    // restore the root's brace that was cut off above.
    text += touches.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

// Stops at the first thing wrong and returns nullopt, so a caller never gets a half-filled replay.
// Keys it does not know are ignored.
std::optional<Replay> Replay::fromJson(const std::string& text, const std::string& source) {
    std::string error;
    std::optional<json> document = engine::readJson<json>(text, source, &error);
    if (!document || !document->is_object()) {
        engine::logError("Replay %s: not a JSON object%s", source.c_str(),
                         error.empty() ? "" : (" (" + error + ")").c_str());
        return std::nullopt;
    }
    const json& root = *document;
    // Checked before it is read: a "format" of another kind must be refused, not thrown on.
    auto format = root.find("format");
    if (format == root.end() || !format->is_string() || format->get<std::string>() != FORMAT_NAME) {
        engine::logError("Replay %s: \"format\" is not \"%s\"", source.c_str(), FORMAT_NAME);
        return std::nullopt;
    }
    // Shared by the integer reads below: each value must be copied out before the next readInt
    // overwrites it.
    long long number = 0;
    if (!readInt(root, "version", source, number)) return std::nullopt;
    if (number != FORMAT_VERSION) {
        engine::logError("Replay %s: version %lld is not supported (only %d)", source.c_str(),
                         number, FORMAT_VERSION);
        return std::nullopt;
    }
    Replay replay;
    // The width of long depends on the platform. Where it has 32 bits, a seed written with 64 is
    // refused here instead of being cut down to another seed, which would start a different game.
    if (!readInt(root, "seed", source, number, LONG_MIN, LONG_MAX)) return std::nullopt;
    replay.seed = static_cast<long>(number);
    if (!readInt(root, "gameIndex", source, number)) return std::nullopt;
    // The range is tested while the value is still a long long, so a huge number cannot wrap into
    // a valid mode when it is narrowed to int.
    if (number < -1 || number > 2) {
        engine::logError("Replay %s: \"gameIndex\" %lld is not a mode (-1..2)", source.c_str(),
                         number);
        return std::nullopt;
    }
    replay.gameIndex = static_cast<int>(number);
    if (!readInt(root, "stageIndex", source, number)) return std::nullopt;
    if (number < 0 || number >= DropPiece::GameConst::STAGES_PER_MODE) {
        engine::logError("Replay %s: \"stageIndex\" %lld is not a stage (0..4)", source.c_str(),
                         number);
        return std::nullopt;
    }
    replay.stageIndex = static_cast<int>(number);

    auto design = root.find("design");
    // A file without "design" keeps the default of 320 by 568, but one that is present and
    // malformed is an error.
    if (design != root.end()) {
        std::optional<float> width, height;
        // Anything but a two-element array leaves both sizes empty, so wrong shapes, non-numbers
        // and sizes of zero or less all end in the one error below.
        if (design->is_array() && design->size() == 2) {
            width = floatOf((*design)[0]);
            height = floatOf((*design)[1]);
        }
        if (!width || !height || *width <= 0 || *height <= 0) {
            engine::logError("Replay %s: \"design\" must be [width, height]", source.c_str());
            return std::nullopt;
        }
        replay.design = engine::Size(*width, *height);
    }

    auto touches = root.find("touches");
    // The list must be there but may be empty: a game can run to its end without a touch.
    if (touches == root.end() || !touches->is_array()) {
        engine::logError("Replay %s: \"touches\" must be a list", source.c_str());
        return std::nullopt;
    }
    // Starting from 0 makes the order check below refuse a negative first frame too. Equal frames
    // pass, since several touches can arrive in one frame and their order in the list is kept.
    int64_t lastFrame = 0;
    for (size_t i = 0; i < touches->size(); ++i) {
        const json& item = (*touches)[i];
        // Each part within what the writer writes: a 64-bit frame, an int id, float points.
        const bool shaped = item.is_array() && item.size() == 5;
        // Every part is read only once the shape is known, because indexing a const json value
        // that is not an array throws and an index past its end is undefined.
        std::optional<long long> frame = shaped ? integerOf(item[0]) : std::nullopt;
        std::optional<long long> id = shaped ? integerOf(item[2]) : std::nullopt;
        std::optional<float> x = shaped ? floatOf(item[3]) : std::nullopt;
        std::optional<float> y = shaped ? floatOf(item[4]) : std::nullopt;
        std::optional<Phase> phase =
            shaped && item[1].is_string() ? phaseOfName(item[1].get<std::string>()) : std::nullopt;
        if (!phase || !frame || !id || *id < INT_MIN || *id > INT_MAX || !x || !y) {
            engine::logError(
                "Replay %s: touch %zu must be [frame, \"down\"|\"move\"|\"up\"|\"cancel\", id, x, "
                "y] with an integer frame and id and finite coordinates",
                source.c_str(), i);
            return std::nullopt;
        }
        Touch touch;
        touch.frame = *frame;
        // The player walks the list with a single cursor and stops at the first touch that is not
        // yet due, so an earlier frame placed after a later one would be delivered late.
        if (touch.frame < lastFrame) {
            engine::logError("Replay %s: touch %zu goes back in time (frame %lld after %lld)",
                             source.c_str(), i, static_cast<long long>(touch.frame),
                             static_cast<long long>(lastFrame));
            return std::nullopt;
        }
        lastFrame = touch.frame;
        touch.phase = *phase;
        touch.id = static_cast<int>(*id);
        touch.point = engine::Vec2(*x, *y);
        replay.touches.push_back(touch);
    }

    auto out = root.find("outcome");
    if (out != root.end()) {
        if (!out->is_object()) {
            engine::logError("Replay %s: \"outcome\" must be an object", source.c_str());
            return std::nullopt;
        }
        Outcome outcome;
        // Passed to readInt as the source, so an error about "score" or "frames" says that it is
        // the one inside the outcome.
        const std::string where = source + " outcome";
        auto reason = out->find("reason");
        auto cleared = out->find("cleared");
        auto board = out->find("board");
        // Each key is tested for presence before its type, as the end iterator must not be
        // dereferenced.
        if (reason == out->end() || !reason->is_string() || cleared == out->end() ||
            !cleared->is_boolean() || board == out->end() || !board->is_array()) {
            engine::logError("Replay %s: needs \"reason\", \"cleared\" and \"board\"",
                             where.c_str());
            return std::nullopt;
        }
        outcome.reason = reason->get<std::string>();
        outcome.cleared = cleared->get<bool>();
        for (const json& line : *board) {
            if (!line.is_string()) {
                engine::logError("Replay %s: \"board\" must be a list of lines", where.c_str());
                return std::nullopt;
            }
            outcome.board.push_back(line.get<std::string>());
        }
        // Pairs each key with the field it fills, so the four counters share one range check that
        // makes the narrowing to int lossless.
        const std::pair<const char*, int*> ints[] = {{"score", &outcome.score},
                                                     {"stars", &outcome.stars},
                                                     {"addRows", &outcome.addRows},
                                                     {"allEraseCount", &outcome.allEraseCount}};
        for (const auto& [key, field] : ints) {
            if (!readInt(*out, key, where, number, INT_MIN, INT_MAX)) return std::nullopt;
            *field = static_cast<int>(number);
        }
        // A 64-bit count, unlike the four above, and it may not be negative.
        if (!readInt(*out, "frames", where, number, 0)) return std::nullopt;
        outcome.frames = number;
        replay.outcome = std::move(outcome);
    }
    return replay;
}

bool Replay::save(const std::string& path) const {
    // The text is built in full before it is handed to the file writer.
    if (!engine::FileUtils::getInstance()->writeStringToFile(toJson(), path)) {
        engine::logError("Replay: could not write \"%s\"", path.c_str());
        return false;
    }
    return true;
}

std::optional<Replay> Replay::load(const std::string& path) {
    auto* files = engine::FileUtils::getInstance();
    // Asked first so that a missing file is reported as such and not as text that is no JSON
    // object.
    if (!files->isFileExist(path)) {
        engine::logError("Replay: \"%s\" does not exist", path.c_str());
        return std::nullopt;
    }
    return fromJson(files->getStringFromFile(path), "\"" + path + "\"");
}

std::vector<std::string> Replay::compareOutcomes(const Outcome& expected, const Outcome& actual) {
    std::vector<std::string> diffs;
    // Compares texts, so numbers, flags and board rows share one path. A score of 1200 against
    // 1150 adds "score: expected 1200, got 1150"; equal values add nothing.
    auto differ = [&](const char* what, const std::string& want, const std::string& got) {
        if (want != got) diffs.push_back(std::string(what) + ": expected " + want + ", got " + got);
    };
    differ("reason", expected.reason, actual.reason);
    differ("cleared", expected.cleared ? "true" : "false", actual.cleared ? "true" : "false");
    differ("score", std::to_string(expected.score), std::to_string(actual.score));
    differ("stars", std::to_string(expected.stars), std::to_string(actual.stars));
    differ("addRows", std::to_string(expected.addRows), std::to_string(actual.addRows));
    differ("allEraseCount", std::to_string(expected.allEraseCount),
           std::to_string(actual.allEraseCount));
    differ("frames", std::to_string(expected.frames), std::to_string(actual.frames));
    // Runs to the longer board, with "(none)" standing in for a row one side lacks. Boards of 20
    // and 19 rows thus report row 19 even when the first 19 agree.
    const size_t lines = std::max(expected.board.size(), actual.board.size());
    for (size_t i = 0; i < lines; ++i) {
        const std::string want = i < expected.board.size() ? expected.board[i] : "(none)";
        const std::string got = i < actual.board.size() ? actual.board[i] : "(none)";
        differ(("board row " + std::to_string(i)).c_str(), want, got);
    }
    return diffs;
}

// --- Starting a game and reading its end ------------------------------------------------------

engine::Scene* Replay::createPlayScene() const {
    // createScene takes no arguments: the choice travels through these static fields, so they must
    // be set before the call. The touches and outcome play no part, which lets the recorder build
    // a game from an otherwise empty Replay.
    PlayScene::nextSeed = seed;
    PlayScene::gameId = Constant::GAME_ID_DROPPIECE;
    PlayScene::gameIndex = gameIndex;
    PlayScene::stageIndex = stageIndex;
    return PlayScene::createScene();
}

DropPiece::GameLogic* Replay::currentRules() {
    PlayScene* scene = PlayScene::getCurrentScene();
    GameLogicBase* logic = scene ? scene->getGameLogic() : nullptr;
    if (!logic) return nullptr;
    // Asked on every frame of a recorded game: the exact type is a pointer comparison, the
    // cast a walk of the class hierarchy.
    if (typeid(*logic) == typeid(DropPiece::GameLogic)) {
        // Valid without a check because the exact type has just been confirmed.
        return static_cast<DropPiece::GameLogic*>(logic);
    }
    // Reached by classes derived from DropPiece::GameLogic, which still count, and by the rules of
    // other games, for which it gives null.
    return dynamic_cast<DropPiece::GameLogic*>(logic);
}

std::optional<Replay::Outcome> Replay::captureOutcome(int64_t frames) {
    DropPiece::GameLogic* rules = currentRules();
    if (!rules) return std::nullopt;
    Outcome outcome;
    // While the game runs, the reason stays empty and the other fields show the state so far. Once
    // it is over, the banner is asked first and the stage's goals are used only when it gives no
    // answer.
    if (!rules->isPlaying) {
        outcome.reason = shownEndBanner(PlayScene::getCurrentScene());
        if (outcome.reason.empty()) outcome.reason = inferredEndReason(*rules);
    }
    outcome.cleared = rules->isCleared();
    outcome.score = rules->scorePoint;
    outcome.stars = rules->getStars();
    outcome.addRows = rules->getAddRows();
    outcome.allEraseCount = rules->getAllEraseCount();
    outcome.frames = frames;
    // Kept as rows so that compareOutcomes can name the one that differs.
    outcome.board = splitLines(rules->dumpBoard());
    return outcome;
}

// --- Recorder ---------------------------------------------------------------------------------

Replay::Recorder::Recorder() = default;

Replay::Recorder::~Recorder() {
    // The listener and the scheduled update both capture this object, so they must be gone before
    // it is, or the next touch or frame would call into freed memory.
    stop();
}

// Builds the screen first and attaches straight after, within the same frame. When the build
// fails, the recorder stays stopped and the previous recording is kept.
engine::Scene* Replay::Recorder::startGame(int gameIndex, int stageIndex, long seed) {
    stop();
    Replay game;
    game.seed = seed;
    game.gameIndex = gameIndex;
    game.stageIndex = stageIndex;
    engine::Scene* scene = game.createPlayScene();
    if (!scene) return nullptr;
    attach(gameIndex, stageIndex, seed);
    return scene;
}

void Replay::Recorder::attach(int gameIndex, int stageIndex, long seed) {
    // Ends an earlier recording before its listener is replaced, as stop() needs the old pointer
    // to take it off the dispatcher.
    stop();
    mReplay = Replay();
    mReplay.seed = seed;
    mReplay.gameIndex = gameIndex;
    mReplay.stageIndex = stageIndex;
    mReplay.design = director()->getDesignResolutionSize();
    // Set by watch() once the game is seen running. Until then a game that is not playing is taken
    // as not begun, not as over.
    mSawPlaying = false;
    mStartFrame = director()->getTotalFrames();
    mListener = engine::EventListenerTouchOneByOne::create();
    // The touches must travel on to the game's own listeners; recording only looks on.
    mListener->setSwallowTouches(false);
    mListener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        record(Phase::DOWN, touch->getId(), touch->getLocation());
        return true;  // claimed, so that its moves and end come here too
    };
    mListener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        record(Phase::MOVE, touch->getId(), touch->getLocation());
    };
    mListener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
        record(Phase::UP, touch->getId(), touch->getLocation());
    };
    mListener->onTouchCancelled = [this](engine::Touch* touch, engine::Event*) {
        record(Phase::CANCEL, touch->getId(), touch->getLocation());
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(mListener.get(),
                                                                        RECORDER_LISTENER_PRIORITY);
    // The update is keyed by this object, and stop() removes it by the same key.
    director()->getScheduler()->scheduleUpdate(this, UPDATE_PRIORITY, false,
                                               [this](float) { watch(); });
    mRecording = true;
}

void Replay::Recorder::stop() {
    // Makes repeated calls harmless, which matters because watch() stops the recorder itself and
    // finish(), the destructor and attach() call this again.
    if (!mRecording) return;
    mRecording = false;
    director()->getScheduler()->unscheduleUpdate(this);
    if (mListener) {
        director()->getEventDispatcher()->removeEventListener(mListener.get());
        mListener.reset();
    }
}

// Shifts the zero point and the touches together. With a start at frame 100 and a hold of 30, the
// start becomes 130, a touch at 45 moves to 15 and one at 10 is held at 0. Clamping keeps the list
// in order. After the outcome is taken nothing moves, as its frame count is already fixed.
void Replay::Recorder::holdStart(int64_t frames) {
    if (!mRecording || mReplay.outcome || frames <= 0) return;
    mStartFrame += static_cast<uint64_t>(frames);
    for (Touch& touch : mReplay.touches) touch.frame = std::max<int64_t>(0, touch.frame - frames);
}

int64_t Replay::Recorder::framesSinceStart() const {
    // During a hold the start lies ahead of the current frame. The unsigned difference wraps and
    // the cast turns it back into a negative count: 110 less 130 gives -20.
    return static_cast<int64_t>(director()->getTotalFrames() - mStartFrame);
}

void Replay::Recorder::record(Phase phase, int id, const engine::Vec2& point) {
    // Once the outcome is in, the recording is closed, so taps on the end screen do not get into
    // the file.
    if (!mRecording || mReplay.outcome) return;
    // A touch during a held start (the rules ignore it) counts as the first frame's.
    mReplay.touches.push_back(Touch{std::max<int64_t>(0, framesSinceStart()), phase, id, point});
}

void Replay::Recorder::finish() {
    // Watches only while still recording, so a finished replay is left alone. If watch() finds the
    // game over, it stops the recorder and calls the callback itself, and the stop below then does
    // nothing.
    if (mRecording) watch();
    stop();
}

// Looks for the change from playing to not playing. Without rules it waits, so leaving the play
// screen does not by itself produce an outcome.
void Replay::Recorder::watch() {
    DropPiece::GameLogic* rules = currentRules();
    if (!rules || mReplay.outcome) return;
    if (rules->isPlaying) {
        mSawPlaying = true;
        return;
    }
    if (!mSawPlaying) return;
    // The outcome is stored before the recorder stops and the callback comes last, so the callback
    // gets a complete replay from a recorder that no longer listens.
    mReplay.outcome = captureOutcome(framesSinceStart());
    stop();
    if (mOnFinished && mReplay.outcome) mOnFinished(mReplay);
}

// --- Player -----------------------------------------------------------------------------------

Replay::Player::~Player() {
    stop();
}

engine::Scene* Replay::Player::startGame(const Replay& replay) {
    stop();
    // A copy, so the caller's replay need not outlive the playback.
    mReplay = replay;
    mNext = 0;
    mSawPlaying = false;
    mOutcome.reset();
    const engine::Size design = director()->getDesignResolutionSize();
    // Only logged, and the playback goes on: the points are delivered as recorded, without
    // scaling.
    if (design.width != replay.design.width || design.height != replay.design.height) {
        engine::logError(
            "Replay: recorded on a %gx%g design, played on %gx%g; the touches will not land "
            "where they were made",
            replay.design.width, replay.design.height, design.width, design.height);
    }
    mStartFrame = director()->getTotalFrames();
    engine::Scene* scene = mReplay.createPlayScene();
    // Nothing is scheduled yet, so a failed build leaves the player stopped.
    if (!scene) return nullptr;
    director()->getScheduler()->scheduleUpdate(this, UPDATE_PRIORITY, false,
                                               [this](float) { update(); });
    mStarted = true;
    return scene;
}

void Replay::Player::stop() {
    // Playback position and outcome are kept, so isFinished() and getOutcome() still answer after
    // a stop, while isDone() turns false.
    if (!mStarted) return;
    director()->getScheduler()->unscheduleUpdate(this);
    mStarted = false;
}

int64_t Replay::Player::framesSinceStart() const {
    return static_cast<int64_t>(director()->getTotalFrames() - mStartFrame);
}

void Replay::Player::update() {
    // Frames completed before this one: a touch recorded after frame n arrives here, at the
    // start of frame n + 1, before any timer or action of it runs.
    const int64_t frame = framesSinceStart();
    // The end is looked for before any touch goes out, at the same point of the frame where the
    // recorder looks. Both therefore count the same number of frames for the same game, which
    // compareOutcomes relies on.
    if (DropPiece::GameLogic* rules = currentRules(); rules && !mOutcome) {
        if (rules->isPlaying) {
            mSawPlaying = true;
        } else if (mSawPlaying) {
            // Storing the outcome also closes this branch, so the callback runs once. The return
            // holds back touches due in this frame, as the game is already over.
            mOutcome = captureOutcome(frame);
            if (mOnFinished && mOutcome) mOnFinished(*mOutcome);
            return;
        }
    }
    // Touches left over after the end are not delivered, so a player can be finished without being
    // done.
    if (mOutcome) return;
    auto* events = director()->getEventDispatcher();
    // Takes all touches that are due, in list order. With touches at frames 5, 5 and 6, the update
    // at frame 5 sends two and leaves the cursor on the third. Using <= rather than == means a
    // touch at frame 0 still goes out if the first update comes at frame 1.
    while (mNext < mReplay.touches.size() && mReplay.touches[mNext].frame <= frame) {
        // The cursor moves on before the touch is dispatched, so no touch is sent twice.
        const Touch& touch = mReplay.touches[mNext++];
        switch (touch.phase) {
            case Phase::DOWN:
                events->touchDown(touch.id, touch.point);
                break;
            case Phase::MOVE:
                events->touchMove(touch.id, touch.point);
                break;
            case Phase::UP:
                events->touchUp(touch.id, touch.point);
                break;
            case Phase::CANCEL:
                // A cancel goes by id alone; the point recorded with it is not used in playback.
                events->touchCancel(touch.id);
                break;
        }
    }
}
