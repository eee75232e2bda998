// droppiece-verifier: plays score replays headless with the game's own rules, for the game
// server's score checks, one after another in one process. Reads frames "<length>\n<replay
// field>" on stdin and answers each with one JSON line on stdout; announces {"ready":true} once
// the game's resources are loaded. The server bounds the time of each check and ends this process
// when one runs over.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/Replay.h"
#include "Classes/play/ReplayCodec.h"
#include "Classes/shell/Constant.h"

namespace {

// A player taps a few times a second; an hour of taps is far beyond any stage.
constexpr size_t MAX_TOUCHES = 40000;

std::unique_ptr<HeadlessGame> environmentFor(float designHeight) {
    HeadlessGame::Config config = HeadlessGame::playConfig(designHeight, "droppiece-verifier");
    config.engine.drawing = false;
    config.engine.maxErrors = 1000;
    // One language for every check: banners and titles are the same whatever the locale.
    config.language = "en";
    return std::make_unique<HeadlessGame>(config);
}

struct Environment {
    std::unique_ptr<HeadlessGame> game;
    float height = 568;
};

nlohmann::json refuse(const std::string& why) {
    return {{"ok", false}, {"error", why}};
}

nlohmann::json check(const std::string& field, Environment& environment) {
    std::string error;
    std::optional<std::string> json = ReplayCodec::decode(field, error);
    if (!json) return refuse(error);
    std::optional<Replay> replay = Replay::fromJson(*json, "score replay");
    if (!replay) return refuse("not a readable replay");
    if (replay->design.width != 320 ||
        (replay->design.height != 480 && replay->design.height != 568)) {
        return refuse("design size is not 320x480 or 320x568");
    }
    if (replay->touches.size() > MAX_TOUCHES) return refuse("too many touches");
    int board = Constant::RANKING::getLeaderBoardId(Constant::GAME_ID_DROPPIECE, replay->gameIndex,
                                                    replay->stageIndex);
    if (board < 0) return refuse("not a stage with a leader board");
    // What the replay says of its own end is the claim, not the evidence.
    replay->outcome.reset();
    // Every check starts from a new engine and an empty store, as a recording does: what one
    // game leaves behind (records, stars) changes what the next one draws from the shared random
    // generator. One engine per process, so the old one goes before the new one is built.
    environment.game.reset();
    environment.height = replay->design.height;
    environment.game = environmentFor(environment.height);
    std::optional<Replay::Outcome> outcome = environment.game->playBack(*replay);
    environment.game.reset();
    if (!outcome) return refuse("the play screen could not be built");
    return {{"ok", true},
            {"ended", !outcome->reason.empty()},
            {"reason", outcome->reason},
            {"score", outcome->score},
            {"board", board},
            {"seed", replay->seed},
            {"frames", outcome->frames}};
}

bool readFrame(std::FILE* in, std::string& field) {
    char line[32];
    if (!std::fgets(line, sizeof line, in)) return false;
    char* end = nullptr;
    unsigned long length = std::strtoul(line, &end, 10);
    if (end == line || *end != '\n' || length > ReplayCodec::MAX_FIELD + 1024) return false;
    field.assign(length, '\0');
    return length == 0 || std::fread(field.data(), 1, length, in) == length;
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    // Answers go to a private copy of stdout; anything the game prints goes to stderr.
    int answerFd = dup(1);
    dup2(2, 1);
    std::FILE* answers = fdopen(answerFd, "w");
    if (!answers) return 1;
    Environment environment;
    // Proves the game's resources load before the server is told this process is ready.
    environment.game = environmentFor(environment.height);
    environment.game.reset();
    std::fprintf(answers, "{\"ready\":true}\n");
    std::fflush(answers);
    std::string field;
    while (readFrame(stdin, field)) {
        nlohmann::json answer = check(field, environment);
        std::string line = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(answers, "%s\n", line.c_str());
        std::fflush(answers);
    }
    return 0;
}
