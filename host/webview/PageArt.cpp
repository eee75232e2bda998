// page_art: cuts frames out of a built sprite sheet into one PNG each, for the help pages.
//   page_art SHEET.plist SHEET.png OUT_DIR FRAME...
// Writes OUT_DIR/FRAME.png for each frame; fails (exit 1, naming the frame) on a frame the sheet
// does not hold or holds rotated.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file as raw bytes. When the file cannot be opened it returns false and leaves
// `text` as it was.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

struct Frame {
    int x = 0, y = 0, w = 0, h = 0;
    bool rotated = false;
};

// Finds the first `<key>` with exactly this name, then reads the frame entry that follows it. For
// example `{{2,4},{30,40}}` gives x 2, y 4, w 30 and h 40. The pattern takes digits only, so no
// number it yields is negative.
bool findFrame(const std::string& plist, const std::string& name, Frame& frame) {
    const std::string key = "<key>" + name + "</key>";
    const size_t at = plist.find(key);
    if (at == std::string::npos) return false;
    static const std::regex FRAME(
        R"(<key>frame</key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>\s*<key>offset</key>\s*<string>[^<]*</string>\s*<key>rotated</key>\s*<(true|false))");
    std::smatch m;
    // Kept in a named string because the match results point into it until the numbers are read
    // out. The length limit holds the search near the key.
    const std::string rest = plist.substr(at + key.size(), 600);
    if (!std::regex_search(rest, m, FRAME)) return false;
    frame = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5] == "true"};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: page_art SHEET.plist SHEET.png OUT_DIR FRAME...\n");
        return 2;
    }
    std::string plist;
    if (!readText(argv[1], plist)) {
        std::fprintf(stderr, "page_art: %s: cannot read\n", argv[1]);
        return 1;
    }
    png_image sheet{};
    sheet.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&sheet, argv[2])) {
        std::fprintf(stderr, "page_art: %s: %s\n", argv[2], sheet.message);
        return 1;
    }
    sheet.format = PNG_FORMAT_RGBA;
    // The size follows from the format, so RGBA has to be set first: 4 bytes for each pixel, rows
    // packed without padding.
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(sheet));
    if (!png_image_finish_read(&sheet, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "page_art: %s: %s\n", argv[2], sheet.message);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const std::string name = argv[i];
        Frame f;
        // Rejecting frames that reach past the sheet's right or bottom edge keeps the row copy
        // below inside `pixels`. PNGs already written for earlier names stay on disk.
        if (!findFrame(plist, name, f) || f.rotated || f.x + f.w > static_cast<int>(sheet.width) ||
            f.y + f.h > static_cast<int>(sheet.height)) {
            std::fprintf(stderr, "page_art: %s: no unrotated frame \"%s\" inside the sheet\n",
                         argv[1], name.c_str());
            return 1;
        }
        std::vector<unsigned char> out(static_cast<size_t>(f.w) * f.h * 4);
        // Copies row by row, since a frame's rows lie a full sheet width apart. In a sheet 100
        // wide, a frame at 10,20 starts at byte (20 * 100 + 10) * 4 = 8040, and its next row 400
        // bytes later.
        for (int row = 0; row < f.h; ++row) {
            const unsigned char* from =
                pixels.data() + (static_cast<size_t>(f.y + row) * sheet.width + f.x) * 4;
            std::copy(from, from + static_cast<size_t>(f.w) * 4,
                      out.begin() + static_cast<long>(row) * f.w * 4);
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(f.w);
        image.height = static_cast<png_uint_32>(f.h);
        image.format = PNG_FORMAT_RGBA;
        const std::string path = std::string(argv[3]) + "/" + name + ".png";
        if (!png_image_write_to_file(&image, path.c_str(), 0, out.data(), 0, nullptr)) {
            std::fprintf(stderr, "page_art: %s: %s\n", path.c_str(), image.message);
            return 1;
        }
    }
    png_image_free(&sheet);
    return 0;
}
