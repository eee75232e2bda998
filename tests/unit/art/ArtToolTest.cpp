// The art compiler's own parts: sheet packing, SVG templates and manifest checking.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>

#include "tools/artc/ArtManifest.h"
#include "tools/artc/SkylinePacker.h"

namespace {

using artc::SkylinePacker;

// Every box inside the sheet, at least `padding` from the edges and from every other box.
void expectPackedCleanly(const std::vector<SkylinePacker::Box>& boxes,
                         const SkylinePacker::Result& r, int padding) {
    // These ASSERTs leave only this helper, not the calling test, but they must come first: the
    // loop below reads placements by box index, so a refused or short result would be read out of
    // bounds.
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.placements.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& a = r.placements[i];
        // The padding is also owed to the sheet's edges. With padding 2, a 60 wide box at x 2 ends
        // at 62 and needs a sheet at least 64 wide.
        EXPECT_GE(a.x, padding);
        EXPECT_GE(a.y, padding);
        EXPECT_LE(a.x + boxes[i].width + padding, r.sheetWidth) << "box " << i;
        EXPECT_LE(a.y + boxes[i].height + padding, r.sheetHeight) << "box " << i;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const auto& b = r.placements[j];
            // One free axis is enough, so any of the four tests settles it. With padding 2, a 60
            // wide box at x 2 leaves x 64 as the first column for a neighbour on its right,
            // whatever their heights. Starting j at i + 1 looks at each pair once.
            bool apart =
                a.x + boxes[i].width + padding <= b.x || b.x + boxes[j].width + padding <= a.x ||
                a.y + boxes[i].height + padding <= b.y || b.y + boxes[j].height + padding <= a.y;
            EXPECT_TRUE(apart) << "boxes " << i << " and " << j << " touch";
        }
    }
    // Both sides must be powers of two: n & (n - 1) clears the lowest set bit, so 256 & 255 gives
    // 0 while 260 & 259 leaves 256.
    EXPECT_EQ(r.sheetWidth & (r.sheetWidth - 1), 0);
    EXPECT_EQ(r.sheetHeight & (r.sheetHeight - 1), 0);
}

TEST(SkylinePackerTest, MixedSizesNeverOverlapAndKeepPadding) {
    // The fixed seed repeats the same generator output on each run, so a failure can be
    // reproduced. The checks hold for whatever sizes the distribution makes of it.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 180);
    std::vector<SkylinePacker::Box> boxes;
    for (int i = 0; i < 150; ++i) boxes.push_back({side(random), side(random)});
    boxes.push_back({640, 1136});  // a full-screen backdrop among small frames
    expectPackedCleanly(boxes, SkylinePacker(4096, 2).pack(boxes), 2);
}

TEST(SkylinePackerTest, EqualTilesFillASmallSheet) {
    // 16 tiles of 60x60 with 2 px padding fit exactly in 256x256 (4 rows of 62 + 2).
    std::vector<SkylinePacker::Box> boxes(16, {60, 60});
    SkylinePacker::Result r = SkylinePacker(4096, 2).pack(boxes);
    expectPackedCleanly(boxes, r, 2);
    // Only the area is compared, so the shape stays the packer's choice: 128x512 would pass as
    // well, with 2 columns (2 * 62 + 2 = 126) and 8 rows (8 * 62 + 2 = 498).
    EXPECT_EQ(r.sheetWidth * r.sheetHeight, 256 * 256);
}

TEST(SkylinePackerTest, RefusesWhatCannotFit) {
    // The first constructor argument limits the side of the sheet, so a box 300 wide is refused at
    // 256 even though it is alone.
    EXPECT_FALSE(SkylinePacker(256, 2).pack({{300, 10}}).ok);
    // An empty box is an error and is not given a place.
    EXPECT_FALSE(SkylinePacker(256, 2).pack({{10, 0}}).ok);
    // Each box fits by itself, but two side by side need 2 + 30 + 2 + 30 + 2 = 66, more than 64.
    // The sheet has room for one of the ten, and a partial packing counts as a failure.
    EXPECT_FALSE(SkylinePacker(64, 2).pack(std::vector<SkylinePacker::Box>(10, {30, 30})).ok);
}

class ArtFilesTest : public ::testing::Test {
  protected:
    // The process id and the test name keep the folders apart when several tests run at the same
    // time, since TearDown deletes the whole folder.
    void SetUp() override {
        mDir = std::filesystem::temp_directory_path() /
               ("art_tool_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }
    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((mDir / name).parent_path());
        // The stream is a temporary, so the file is flushed and closed before write returns and
        // can be read at once. Writing the same name again replaces the old text.
        std::ofstream(mDir / name) << text;
    }
    std::filesystem::path mDir;
};

TEST_F(ArtFilesTest, TemplatesTakeParametersDefaultsAndNestedIncludes) {
    write("parts/face_happy.svg", "<face mood='happy' ink='{{INK}}'/>");
    write("piece.svg", "<svg fill='{{BOX}}' w='{{W|80}}'>{{>parts/face_{{FACE}}.svg}}</svg>");
    artc::SvgTemplate svgTemplate(mDir.string());
    std::string out, error;
    // FACE is filled in inside the include's own name, giving parts/face_happy.svg. The included
    // file sees the same parameters, which is how INK reaches it, and W is not passed, so the 80
    // after the bar is used.
    ASSERT_TRUE(svgTemplate.expand(
        "piece.svg", {{"BOX", "#f00"}, {"FACE", "happy"}, {"INK", "#000"}}, out, error))
        << error;
    EXPECT_EQ(out, "<svg fill='#f00' w='80'><face mood='happy' ink='#000'/></svg>");
}

TEST_F(ArtFilesTest, TemplateErrorsNameTheProblem) {
    // A template that includes itself would expand without end, so the nesting depth has to be
    // limited and reported.
    write("loop.svg", "a{{>loop.svg}}");
    write("open.svg", "a{{BOX");
    write("needs.svg", "{{BOX}}");
    artc::SvgTemplate svgTemplate(mDir.string());
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {{"loop.svg", "nest too deep"},
                 {"open.svg", "without"},
                 {"needs.svg", "\"BOX\" has no value"},
                 {"absent.svg", "absent.svg: cannot read"}};
    // No parameters are passed, so BOX in needs.svg has neither a value nor a default after a bar
    // to fall back on.
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_FALSE(svgTemplate.expand(c.file, {}, out, error)) << c.file;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(ArtFilesTest, ManifestExpandsRangesAndVariants) {
    write("m.json", R"({"sheets": ["s"], "items": [
        {"name": "n_%d", "range": [0, 2], "source": "d.svg", "size": [10, 12], "sheet": "s",
         "params": {"T": "v{{i}}"}},
        {"source": "b.svg", "size": [5, 5], "sheet": "s",
         "each": [{"name": "b_ja", "params": {"L": "ja"}}, {"name": "b.png", "sheet": ""}]}]})");
    artc::ArtManifest manifest;
    ASSERT_TRUE(manifest.load((mDir / "m.json").string())) << manifest.error();
    // The range includes both ends, so 0 to 2 gives three items, and the two entries of "each"
    // bring the total to five, in the order of the file.
    ASSERT_EQ(manifest.items().size(), 5u);
    EXPECT_EQ(manifest.items()[2].name, "n_2");
    // The counter is itself a parameter named i, and it is also filled into the other parameters:
    // "v{{i}}" becomes "v2" for the third item.
    EXPECT_EQ(manifest.items()[2].params.at("T"), "v2");
    EXPECT_EQ(manifest.items()[2].params.at("i"), "2");
    EXPECT_EQ(manifest.items()[3].params.at("L"), "ja");
    EXPECT_EQ(manifest.items()[4].name, "b.png");
    // A variant's own field wins over the shared one, even when it is empty. b.png depends on
    // this, because a name ending in .png is refused on a sheet.
    EXPECT_TRUE(manifest.items()[4].sheet.empty());
}

TEST_F(ArtFilesTest, BadManifestsAreRefusedWithTheItemNamed) {
    // Each entry breaks one rule of an otherwise valid item list. A range needs %d in the name,
    // for instance, because otherwise [0, 1] would produce the same name twice.
    struct Case {
        const char* items;
        const char* expected;
    } cases[] = {
        {R"([{"name": "a", "source": "a.svg", "size": [1, 1]}])", "needs a \"sheet\""},
        {R"([{"name": "a.png", "source": "a.svg", "size": [1, 1], "sheet": "s"}])",
         "cannot be on a sheet"},
        {R"([{"name": "a", "source": "a.svg", "size": [1, 1], "sheet": "t"}])", "unknown sheet"},
        {R"([{"name": "a", "source": "a.svg", "size": [1, 1], "sheet": "s"},
             {"name": "a", "source": "b.svg", "size": [1, 1], "sheet": "s"}])",
         "listed twice"},
        {R"([{"name": "a", "source": "a.svg", "sheet": "s"}])", "items[0] \"a\": missing or empty"},
        {R"([{"name": "a%d", "range": [3, 1], "source": "a.svg", "size": [1, 1], "sheet": "s"}])",
         "\"range\" must be"},
        {R"([{"name": "a", "range": [0, 1], "source": "a.svg", "size": [1, 1], "sheet": "s"}])",
         "needs one %d"},
        {R"([{"name": "a", "source": "a.svg", "size": [1, 1], "sheet": "s", "colour": 1}])",
         "unknown field \"colour\""},
    };
    for (const Case& c : cases) {
        write("bad.json", std::string(R"({"sheets": ["s"], "items": )") + c.items + "}");
        // A fresh manifest for each case keeps the error of the previous one out of the checks.
        artc::ArtManifest manifest;
        EXPECT_FALSE(manifest.load((mDir / "bad.json").string())) << c.items;
        EXPECT_NE(manifest.error().find(c.expected), std::string::npos)
            << c.items << "\n-> " << manifest.error();
        EXPECT_NE(manifest.error().find("bad.json"), std::string::npos) << manifest.error();
    }
}

}  // namespace
