// The stage list and the pre-play screen as a player sees them, in both languages and both
// designs at the phones' resolution. The list shows open and locked rows; the pre-play screen
// shows a board read from the real reference server, with the players' own pictures downloaded
// from it. Parts are looked for by colour where the layouts put them; the PNGs stay in the build
// folder for a person to look at.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/screenshot/ScreenshotSupport.h"
#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using screenshot::colourDistance;
using screenshot::describe;
using screenshot::Picture;

namespace {

// Runs the screenshot program once per case on a virtual display and judges the PNG by the colours
// found at fixed layout points. The suite's setup starts one server, registers four players with
// scores and pictures, and keeps the last player's id in a static field. Each case then goes
// through shoot(), which passes the server's URL and that id to the program and loads the picture
// it wrote. The test body splits by shot name: the list checks return early, and the rest applies
// to the pre-play screen. Without xvfb-run the setup returns early and each case skips itself.
struct Case {
    const char* shot;
    const char* lang;
    const char* size;
};

// Builds names such as list_ja_640x1136. GoogleTest accepts only letters, digits and underscores
// here, and the names must be unique. shoot() also uses the result as a folder name.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.shot) + "_" + info.param.lang + "_" + info.param.size;
}

// A player's picture: a square of `back` with a round face of `face`, 100 pixels wide, as PNG.
void writeAvatar(const fs::path& path, Color3B back, Color3B face) {
    constexpr int N = 100;
    // Uncompressed PNG rows: one filter byte, then three bytes per pixel, so 100 rows of 301 bytes
    // make 30100.
    std::vector<unsigned char> raw;
    for (int y = 0; y < N; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < N; ++x) {
            // The face's centre sits 6 pixels below the middle, at (50, 56), which leaves room for
            // the ears above it.
            const int dx = x - N / 2, dy = y - N / 2 - 6;
            const bool head = dx * dx + dy * dy < 30 * 30;
            // Two triangles that widen downwards by integer halves: at y = 20 the half width is 4,
            // so the left ear covers x from 23 to 29.
            const bool ear = y < 40 && y > 12 &&
                             (std::abs(x - 26) < (y - 12) / 2 || std::abs(x - 74) < (y - 12) / 2);
            const bool eye =
                head && dy > -8 && dy < 0 && (std::abs(dx + 11) < 4 || std::abs(dx - 11) < 4);
            // The eyes lie inside the head, so they must be tested first or the face colour would
            // cover them.
            const Color3B c = eye ? Color3B{0x3A, 0x2E, 0x3C} : (head || ear) ? face : back;
            raw.insert(raw.end(), {c.r, c.g, c.b});
        }
    }
    // compressBound gives the worst case for the buffer. compress then overwrites `size` with the
    // length really used, and the buffer is cut to it.
    uLongf size = compressBound(raw.size());
    std::vector<unsigned char> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, raw.data(), raw.size()), Z_OK);
    packed.resize(size);
    std::ofstream out(path, std::ios::binary);
    // PNG stores its integers with the highest byte first, whatever the machine's own order.
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    // The length field counts the data alone, while the CRC covers the four type letters and the
    // data. Taking `type + 4` leaves out the string's closing zero.
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        u32(static_cast<uint32_t>(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.write(reinterpret_cast<const char*>(body.data()),
                  static_cast<std::streamsize>(body.size()));
        u32(static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    // Width and height are four bytes each, with N in the lowest, so this form holds only up to
    // 255. The 8 and 2 mean eight bits per channel and plain RGB, matching the three bytes written
    // per pixel above.
    chunk("IHDR", {0, 0, 0, N, 0, 0, 0, N, 8, 2, 0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
}

constexpr Color3B ORANGE_BUTTON{0xFF, 0x9A, 0x1F};
constexpr Color3B AVATAR_BLUE{0x8C, 0xCB, 0xFA};
constexpr Color3B AVATAR_GREEN{0x98, 0xE2, 0x7A};
constexpr Color3B AVATAR_PINK{0xFF, 0xA8, 0xD3};

class StageScreenshotTest : public ::testing::TestWithParam<Case> {
  protected:
    // Runs once before the first case. The early return leaves sServer null and sWork empty, and
    // TearDownTestSuite checks for both.
    static void SetUpTestSuite() {
        sXvfbRun = screenshot::findOnPath("xvfb-run");
        if (sXvfbRun.empty()) return;
        // One server for every shot: four players on the first stage's board (311), three
        // with their own pictures.
        sWork = makeTempDir("dp-stage-shots");
        // The folder is made before the server starts because its path is one of the server's
        // arguments.
        fs::create_directories(sWork + "/pictures");
        std::string error;
        sServer = std::make_unique<ServerProcess>();
        ASSERT_TRUE(sServer->start(DP_SERVER_BINARY, sWork + "/run",
                                   {"--content", DP_SERVER_CONTENT, "--pictures",
                                    sWork + "/pictures", "--no-verify", "--quiet"},
                                   error))
            << error;
        struct Player {
            const char* name;
            int score;
            bool picture;
            Color3B back, face;
        };
        // Listed from the highest score down. The pre-play checks rely on this order: blue, green
        // and the default picture from left to right, with the fourth player looked for in a
        // separate entry.
        const Player players[] = {
            {"Mike", 48210, true, AVATAR_BLUE, {0xFF, 0xFF, 0xFF}},
            {"Sora", 35120, true, AVATAR_GREEN, {0xFF, 0xB0, 0x61}},
            {"Kotori", 20990, false, {}, {}},
            {"Tama", 18250, true, AVATAR_PINK, {0x4A, 0x45, 0x50}},
        };
        httplib::Client client("127.0.0.1", sServer->port());
        for (const Player& p : players) {
            auto reg = client.Post("/rest/wapi/ranking/@regist_user/",
                                   std::string("app_id=43&nickname=") + p.name,
                                   "application/x-www-form-urlencoded");
            ASSERT_TRUE(reg && reg->status == 200);
            const std::string id = nlohmann::json::parse(reg->body).value("userId", "");
            ASSERT_FALSE(id.empty()) << reg->body;
            auto score =
                client.Post(("/ranking/en/" + id + "/311/5/leader_board_f/").c_str(),
                            "reg=1&access_key=a31d2ac571c1423a&score=" + std::to_string(p.score),
                            "application/x-www-form-urlencoded");
            ASSERT_TRUE(score && score->status == 200);
            // The file is named after the id the server handed out, so it can be written only
            // after registration.
            if (p.picture)
                writeAvatar(fs::path(sWork) / "pictures" / (id + ".png"), p.back, p.face);
            // Overwritten on each pass, so it ends as Tama's id; the pink picture checked last in
            // the test is this player's.
            sPlayerId = id;  // the last one plays
        }
    }
    static void TearDownTestSuite() {
        // The server runs in a folder under sWork, so it is stopped before that tree is deleted.
        if (sServer) sServer->stop();
        sServer.reset();
        if (!sWork.empty()) fs::remove_all(sWork);
    }

    std::unique_ptr<Picture> shoot() {
        const Case& c = GetParam();
        const fs::path png = fs::path(SCREENSHOT_DIR) / (std::string("stage-") + c.shot + "-" +
                                                         c.size + "-" + c.lang + ".png");
        fs::create_directories(png.parent_path());
        // A PNG left by an earlier run would otherwise be loaded and judged if the program wrote
        // nothing this time.
        fs::remove(png);
        // Each case gets a writable folder of its own, so nothing one shot saves there can change
        // the next. The 0 is the parameter index, which caseName does not use.
        screenshot::prepareEnvironment(
            (fs::path(SCREENSHOT_DIR) / ("writable-" + caseName({GetParam(), 0}))).string(),
            DP_BUILD_RESOURCES);
        const int status = screenshot::runGame(
            sXvfbRun, {"--shot", c.shot, "--lang", c.lang, "--size", c.size, "--out", png.string(),
                       "--server", sServer->baseUrl(), "--user", sPlayerId});
        EXPECT_EQ(status, 0);
        auto picture = std::make_unique<Picture>(png.string());
        EXPECT_TRUE(picture->isLoaded()) << png;
        // Null tells the test to stop at its ASSERT instead of sampling a picture that did not
        // load.
        return picture->isLoaded() ? std::move(picture) : nullptr;
    }
    // Tells the two designs apart: the 640x1136 cases count as tall and the 640x960 ones as short.
    static bool tall(const Picture& p) { return p.designHeight() > 500; }

    static std::string sXvfbRun;
    static std::string sWork;
    static std::string sPlayerId;
    static std::unique_ptr<ServerProcess> sServer;
};
std::string StageScreenshotTest::sXvfbRun;
std::string StageScreenshotTest::sWork;
std::string StageScreenshotTest::sPlayerId;
std::unique_ptr<ServerProcess> StageScreenshotTest::sServer;

// Measures how much of a small box around `at` is within `tol` of the wanted colour. The callers
// set a lower bound to prove a part is there, or an upper bound to prove it is not.
float shareNear(const Picture& p, Vec2 at, float halfW, float halfH, Color3B want, int tol) {
    return p.share(at, halfW, halfH,
                   [&](const Color3B& c, Vec2) { return colourDistance(c, want) <= tol; });
}

TEST_P(StageScreenshotTest, ThePartsAreWhereThePlayerLooksForThem) {
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    auto shot = shoot();
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    if (std::string(GetParam().shot) == "list") {
        // Rows: 72 points apart less the overlap, from the top of the area down; the short
        // design draws them at 0.85 of their size, lower.
        const float first = t ? 421.0f : 354.0f, step = t ? 67.0f : 56.2f;
        const Color3B rowColours[] = {{0xFF, 0xD3, 0xE0}, {0xFF, 0xE0, 0xB8}, {0xFF, 0xF2, 0xA8}};
        for (int i = 0; i < 3; ++i) {
            // Samples near each row's left end. In the tall design x is 160 - 110 = 50 and the
            // third row lies at 421 - 2 * 67 = 287; in the short one x is 66.5 and that row lies
            // at 241.6.
            const Vec2 at{160 - 110 * (t ? 1.0f : 0.85f), first - step * i};
            EXPECT_GE(shareNear(*shot, at, 6, 4, rowColours[i], 16), 0.5f)
                << "open row " << i + 1 << " at " << describe(shot->at(at));
        }
        const Color3B locked{0xE1, 0xE4, 0xEA};
        // The program opens stages up to index 2, so indexes 3 and 4 must be grey.
        for (int i = 3; i < 5; ++i) {
            const Vec2 at{160 - 110 * (t ? 1.0f : 0.85f), first - step * i};
            EXPECT_GE(shareNear(*shot, at, 6, 4, locked, 16), 0.5f)
                << "locked row " << i + 1 << " at " << describe(shot->at(at));
        }
        // The first row's three lit stars (gold) at its top right.
        const Vec2 stars{160 + (t ? 85.0f : 72.0f), first + (t ? 10.0f : 8.5f)};
        // Stars fill only part of the box, hence the low share. The program gives this first stage
        // a score above its last star threshold, which lights them all.
        EXPECT_GE(
            shot->share(stars, 30, 5,
                        [](const Color3B& c, Vec2) { return c.r > 220 && c.g > 160 && c.b < 110; }),
            0.15f)
            << "no lit stars at " << describe(shot->at(stars));
        return;
    }
    // Pre-play: the orange play button, the board with two downloaded pictures and a default
    // one, and the player's own picture in their entry.
    const float play = t ? 84.0f : 77.0f;
    EXPECT_GE(shareNear(*shot, {120, play - 8}, 20, 4, ORANGE_BUTTON, 40), 0.4f)
        << "no play button at " << describe(shot->at({120, play - 8}));
    const float board = t ? 210.0f : 187.0f;
    // Board entries are 90 points apart, and the extra 20 leads into the entry's picture. The box
    // is tiny because it must hit the avatar's plain background: its face has another colour. In
    // the tall design the point is (90, 234).
    EXPECT_GE(shareNear(*shot, {160 - 90 + 20, board + 24}, 2, 2, AVATAR_BLUE, 12), 0.6f)
        << "the first player's picture at " << describe(shot->at({90, board + 24}));
    EXPECT_GE(shareNear(*shot, {160 + 20, board + 24}, 2, 2, AVATAR_GREEN, 12), 0.6f)
        << "the second player's picture at " << describe(shot->at({180, board + 24}));
    // Kotori has no file, so this only rules out that a neighbour's picture was drawn in her
    // place.
    EXPECT_LT(shareNear(*shot, {160 + 90 + 20, board + 24}, 2, 2, AVATAR_GREEN, 12), 0.1f)
        << "the third player has the default picture";
    // Tama ranks fourth, outside the three board entries, so the pink must come from the player's
    // own entry lower down, at (100, 144) in the tall design.
    EXPECT_GE(shareNear(*shot, {160 - 70 + 10, board - 56 - 10}, 3, 3, AVATAR_PINK, 12), 0.6f)
        << "the player's own picture at " << describe(shot->at({100, board - 66}));
}

// Both shots in both languages and both sizes, eight cases in all. A new size needs layout numbers
// of its own in the test, which knows only tall and short.
INSTANTIATE_TEST_SUITE_P(
    ListAndPrePlay, StageScreenshotTest,
    ::testing::Values(Case{"list", "ja", "640x1136"}, Case{"list", "en", "640x1136"},
                      Case{"list", "ja", "640x960"}, Case{"list", "en", "640x960"},
                      Case{"preplay", "ja", "640x1136"}, Case{"preplay", "en", "640x1136"},
                      Case{"preplay", "ja", "640x960"}, Case{"preplay", "en", "640x960"}),
    caseName);

}  // namespace
