// Running the desktop game (or a test's drawing program) under a virtual display and reading its
// screenshots.
#include "tests/screenshot/ScreenshotSupport.h"

#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;

namespace screenshot {

// Turns one run of a program into a Picture that tests can sample by design position. shootGame()
// and shootProgram() build the file name and arguments and pass them to shoot(), which clears old
// output, sets the environment, runs the program and loads the PNG. The environment is set in the
// test process itself and reaches the game because runGame() forks afterwards. The lookup of
// xvfb-run comes first, and its empty result means that no virtual display can be had.
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end so that an empty last entry, as in "/a:", is still tried. An
    // empty entry gives a bare name, which is looked up in the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Runs the game under xvfb-run without a shell; the exit status, or -1.
//
// xvfb-run -a takes the first display without a lock file, so tests started together can pick
// the same one: the second server fails, its game draws on the first's display and dies with an
// X I/O error (exit status 1) when that server goes. Each test process starts its search at a
// display of its own, so parallel runs do not meet.
int runGame(const std::string& xvfbRun, const std::vector<std::string>& gameArgs) {
    // Process 31234 starts at display 1334; the range is 100 to 30099.
    const std::string firstDisplay = std::to_string(100 + getpid() % 30000);
    std::vector<std::string> args = {
        xvfbRun, "-a", "-n", firstDisplay, "-s", "-screen 0 1280x1280x24", DROPPIECE_EXE};
    args.insert(args.end(), gameArgs.begin(), gameArgs.end());
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The pointers lead into the strings of args, which must stay unchanged until execv. The
        // list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // execv does not search PATH, so xvfbRun must be the path found by findOnPath(). It
        // returns only on failure.
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // would otherwise run or be written twice. The parent sees status 127.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Deletes writableDir with everything in it, so it must be a folder used for nothing else. The
// variables stay set in this process until the next call replaces them.
void prepareEnvironment(const std::string& writableDir, const std::string& resourceRoot) {
    fs::remove_all(writableDir);
    fs::create_directories(writableDir);
    setenv("DP_WRITABLE_DIR", writableDir.c_str(), 1);
    setenv("DP_RESOURCE_DIR", resourceRoot.c_str(), 1);
    // No sound card is needed, and none may be touched.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan && *asan ? std::string(asan) : std::string();
    // Added after a colon to options already there: "a=1" becomes "a=1:detect_leaks=0". A repeated
    // call finds the entry and leaves the string alone.
    if (options.find("detect_leaks=0") == std::string::npos) {
        setenv("ASAN_OPTIONS", ((options.empty() ? "" : options + ":") + "detect_leaks=0").c_str(),
               1);
    }
}

// On failure the surface stays null and the scale and origin are not worked out, so callers must
// check isLoaded() before sampling.
Picture::Picture(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return;
    // This format keeps the bytes in the order red, green, blue, alpha on any machine, which
    // pixel() relies on.
    mSurface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!mSurface) return;
    const float w = static_cast<float>(mSurface->w), h = static_cast<float>(mSurface->h);
    // 640x1136 and 320x568 both give exactly 1.775 and so count as tall; 640x960 gives 1.5.
    mDesignHeight = h / w >= 1.775f ? 568 : 480;
    // The smaller scale fits the whole design in, and the rest becomes equal borders. At 800x1000
    // the scale is 2.0833 and the left border 66.67 pixels.
    mScale = std::min(w / 320, h / mDesignHeight);
    mOriginX = (w - 320 * mScale) / 2;
    mOriginY = (h - mDesignHeight * mScale) / 2;
}

Picture::~Picture() {
    if (mSurface) SDL_FreeSurface(mSurface);
}

// Positions outside the picture are moved to the nearest edge pixel, so a box may overhang the
// border.
Color3B Picture::pixel(int x, int y) const {
    x = std::clamp(x, 0, mSurface->w - 1);
    y = std::clamp(y, 0, mSurface->h - 1);
    // Rows are pitch bytes apart, which can be more than four times the width.
    const auto* p = static_cast<const uint8_t*>(mSurface->pixels) + y * mSurface->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

Color3B Picture::at(Vec2 design) const {
    const int x = static_cast<int>(mOriginX + design.x * mScale);
    const int yUp = static_cast<int>(mOriginY + design.y * mScale);
    // Design y grows upwards while rows count down from the top. In a 640x1136 picture (160,440)
    // gives yUp 880 and row 255.
    return pixel(x, mSurface->h - 1 - yUp);
}

int Picture::countBright(Vec2 center, float halfW, float halfH, int level) const {
    int count = 0;
    // Steps are half a design point and both ends count, so half sizes of 1 give 5 by 5 samples.
    // The result counts samples, not pixels.
    for (float y = center.y - halfH; y <= center.y + halfH; y += 0.5f) {
        for (float x = center.x - halfW; x <= center.x + halfW; x += 0.5f) {
            const Color3B c = at({x, y});
            count += c.r > level && c.g > level && c.b > level;
        }
    }
    return count;
}

// The largest difference of a single channel, not a sum: (255,200,100) and (250,190,104) are 10
// apart.
int colourDistance(const Color3B& a, const Color3B& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string describe(const Color3B& c) {
    std::string out = "(";
    out += std::to_string(c.r);
    out += ',';
    out += std::to_string(c.g);
    out += ',';
    out += std::to_string(c.b);
    out += ')';
    return out;
}

::testing::AssertionResult near(const Color3B& actual, const Color3B& expected) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 4; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    // The casts make the stream print numbers; byte channels would come out as characters.
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << ","
                                         << int(actual.b) << ") expected (" << int(expected.r)
                                         << "," << int(expected.g) << "," << int(expected.b) << ")";
}

float shareOf(const Picture& picture, Vec2 at, float halfW, float halfH, Color3B want,
              int tolerance) {
    return picture.share(at, halfW, halfH, [&](const Color3B& c, Vec2) {
        return colourDistance(c, want) <= tolerance;
    });
}

// Returns null if no picture could be loaded, with the failure already recorded. A bad exit status
// is recorded too, but the picture is still returned if it loads.
std::unique_ptr<Picture> shoot(const std::string& xvfbRun, const Folders& folders,
                               const std::string& png, const std::string& writableName,
                               const std::vector<std::string>& args, const std::string& label) {
    fs::create_directories(fs::path(png).parent_path());
    // Must come before the run, or an old picture could pass for a new one.
    fs::remove(png);
    prepareEnvironment((fs::path(folders.outputDir) / writableName).string(), folders.resourceRoot);
    EXPECT_EQ(runGame(xvfbRun, args), 0) << label;
    auto picture = std::make_unique<Picture>(png);
    EXPECT_TRUE(picture->isLoaded()) << png;
    return picture->isLoaded() ? std::move(picture) : nullptr;
}

std::unique_ptr<Picture> shootGame(const std::string& xvfbRun, const Folders& folders,
                                   const std::string& prefix, const SizeAndLang& c,
                                   const std::string& name, std::vector<std::string> args,
                                   const char* after) {
    const std::string png =
        (fs::path(folders.outputDir) / (prefix + "-" + c.size + "-" + c.lang + "-" + name + ".png"))
            .string();
    // args is the caller's list by value, so adding to it changes nothing outside. Each text is
    // copied into a string here, so the pointers need not outlive the loop.
    for (const char* a : {"--screenshot", png.c_str(), "--after", after, "--virtual-time", "--size",
                          c.size, "--lang", c.lang}) {
        args.push_back(a);
    }
    return shoot(xvfbRun, folders, png, "writable-" + prefix + "-" + name + c.size + c.lang, args,
                 name);
}

// Joined with underscores because googletest refuses hyphens in test names. shootProgram() uses
// the same name for its writable folder.
std::string programShotName(const ::testing::TestParamInfo<ProgramShot>& info) {
    return std::string(info.param.shot) + "_" + info.param.lang + "_" + info.param.size;
}

std::unique_ptr<Picture> shootProgram(const std::string& xvfbRun, const Folders& folders,
                                      const std::string& prefix, const ProgramShot& c) {
    const std::string png = (fs::path(folders.outputDir) /
                             (prefix + "-" + c.shot + "-" + c.size + "-" + c.lang + ".png"))
                                .string();
    // The index 0 is only a filler, as programShotName() reads nothing but the parameter.
    return shoot(xvfbRun, folders, png, "writable-" + programShotName({c, 0}),
                 {"--shot", c.shot, "--lang", c.lang, "--size", c.size, "--out", png}, c.shot);
}

}  // namespace screenshot
