// The art build, one pass over the manifest per resolution.
#include "tools/artc/ArtCompiler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/base/Value.h"
#include "engine/io/FileUtils.h"
#include "engine/io/PropertyList.h"
#include "tools/artc/SkylinePacker.h"

namespace artc {
namespace {

// Turns the manifest's items into finished images: each item's SVG template is expanded,
// rasterized at the wanted scale and then packed onto a sheet or saved as a PNG of its own. run
// drives the work and passes lists of items to renderAll, which hands back surfaces in the same
// order; writeSheet, writePng or writeContactSheet then puts them on disk. Worker threads exist
// only inside renderAll, so packing and writing happen on the calling thread. A failed step
// returns false up through run, and files written before it stay on disk.
constexpr int PADDING = 2;
constexpr int MAX_SHEET_SIDE = 4096;

// Rounds to the nearest pixel, halves away from zero: 15 points at 1.5 give 22.5, so 23. The lower
// limit of 1 keeps a tiny picture at a small scale, such as 1 point at 0.25, from having no
// pixels.
int toPixels(int points, double scale) {
    return std::max(1, static_cast<int>(std::lround(points * scale)));
}

bool writePng(cairo_surface_t* surface, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The image goes to a temporary name beside the target and is renamed only once it is
    // complete, so a failed write leaves the previous picture at path untouched.
    std::string temp = path + ".tmp";
    if (cairo_surface_write_to_png(surface, temp.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "artc: cannot write %s\n", path.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::fprintf(stderr, "artc: cannot move %s into place: %s\n", path.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

// The manifest is kept by reference and must outlive the compiler. The template takes its folder
// from mOptions because the parameter has been moved from by then; this relies on mOptions being
// declared before mTemplate.
ArtCompiler::ArtCompiler(const ArtManifest& manifest, Options options)
    : mManifest(manifest), mOptions(std::move(options)), mTemplate(mOptions.artDir) {}

// Workers draw item indices from a shared counter until the list runs out or one of them fails. On
// success out[i] belongs to items[i]; on failure some entries can still be empty, so callers drop
// the whole list.
bool ArtCompiler::renderAll(double scale, const std::vector<const ArtItem*>& items,
                            std::vector<Rendered>& out) {
    out.clear();
    // All slots exist before the threads start, so each worker fills its own out[i] without a lock
    // and the vector does not reallocate under them.
    out.resize(items.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    auto worker = [&]() {
        for (size_t i = next++; i < items.size() && !failed; i = next++) {
            const ArtItem& item = *items[i];
            std::string svg, error;
            Surface surface;
            // Templates may size themselves to the item: {{W}} and {{H}} are its points.
            std::map<std::string, std::string> params = item.params;
            // emplace keeps a W or H that the manifest sets itself. The values are points, not
            // pixels, so a template expands to the same text at 1x and 2x and only the raster size
            // differs.
            params.emplace("W", std::to_string(item.width));
            params.emplace("H", std::to_string(item.height));
            if (mTemplate.expand(item.source, params, svg, error)) {
                surface = SvgRasterizer::render(svg, toPixels(item.width, scale),
                                                toPixels(item.height, scale), error);
            }
            // Covers both stages: when the expansion fails, rendering is skipped, the surface is
            // still empty and error holds the reason from expand.
            if (!surface) {
                std::lock_guard<std::mutex> lock(errorMutex);
                std::fprintf(stderr, "artc: \"%s\" (from %s): %s\n", item.name.c_str(),
                             item.source.c_str(), error.c_str());
                failed = true;
                return;
            }
            out[i] = {&item, std::move(surface)};
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so 4 jobs start three extra threads, and 0 or a negative count
    // still leaves one worker. The joins must come before the return because the workers use this
    // function's locals.
    int jobs = std::max(1, mOptions.jobs);
    for (int t = 1; t < jobs; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    return !failed;
}

// boxes, packed.placements and frames share one index, so their order must not change between the
// steps. A sheet without frames is still written, as a blank 16x1 page.
bool ArtCompiler::writeSheet(const std::string& sheet, const Resolution& res,
                             std::vector<Rendered>& frames) {
    std::vector<SkylinePacker::Box> boxes;
    for (const Rendered& r : frames) {
        boxes.push_back({cairo_image_surface_get_width(r.surface.get()),
                         cairo_image_surface_get_height(r.surface.get())});
    }
    SkylinePacker packer(MAX_SHEET_SIDE, PADDING);
    SkylinePacker::Result packed = packer.pack(boxes);
    if (!packed.ok) {
        std::fprintf(stderr, "artc: sheet %s at %s does not fit in %dx%d\n", sheet.c_str(),
                     res.folder.c_str(), MAX_SHEET_SIDE, MAX_SHEET_SIDE);
        return false;
    }
    Surface page(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, packed.sheetWidth, packed.sheetHeight));
    cairo_t* cr = cairo_create(page.get());
    // SOURCE copies pixels with their alpha instead of blending. The fill is limited to the
    // frame's rectangle because painting the whole page with this operator would clear the frames
    // already placed.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    engine::ValueMap frameMap;
    for (size_t i = 0; i < frames.size(); ++i) {
        const SkylinePacker::Placement& at = packed.placements[i];
        cairo_set_source_surface(cr, frames[i].surface.get(), at.x, at.y);
        cairo_rectangle(cr, at.x, at.y, boxes[i].width, boxes[i].height);
        cairo_fill(cr);
        engine::ValueMap entry;
        // The rectangle is in sheet pixels and leaves out the padding: a 40x30 frame placed first
        // has x 2, y 2, width 40 and height 30.
        entry["frame"] = engine::PropertyList::formatRect(
            engine::Rect(static_cast<float>(at.x), static_cast<float>(at.y),
                         static_cast<float>(boxes[i].width), static_cast<float>(boxes[i].height)));
        // Frames are neither trimmed nor rotated, so the offset is zero and the source size equals
        // the packed size.
        entry["offset"] = std::string("{0,0}");
        entry["rotated"] = false;
        entry["sourceSize"] = engine::PropertyList::formatSize(
            engine::Size(static_cast<float>(boxes[i].width), static_cast<float>(boxes[i].height)));
        frameMap[frames[i].item->name] = std::move(entry);
    }
    cairo_destroy(cr);
    cairo_surface_flush(page.get());

    std::string folder = mOptions.resourceRoot + "/" + res.folder + "/";
    // The PNG goes first because writePng also creates the folder that the property list is
    // written to.
    if (!writePng(page.get(), folder + sheet + ".png")) return false;
    engine::ValueMap metadata;
    metadata["format"] = 2;
    metadata["textureFileName"] = sheet + ".png";
    metadata["size"] = engine::PropertyList::formatSize(engine::Size(
        static_cast<float>(packed.sheetWidth), static_cast<float>(packed.sheetHeight)));
    engine::ValueMap root;
    root["frames"] = std::move(frameMap);
    root["metadata"] = std::move(metadata);
    if (!engine::FileUtils::getInstance()->writeValueMapToFile(root, folder + sheet + ".plist")) {
        std::fprintf(stderr, "artc: cannot write %s%s.plist\n", folder.c_str(), sheet.c_str());
        return false;
    }
    return true;
}

// An item with a sheet name goes to that sheet even if it also has a folder, and fileScale counts
// only for sheetless items with a folder.
bool ArtCompiler::run() {
    if (mOptions.contactOnly) return writeContactSheet();
    const Resolution resolutions[] = {{"resources-iphone", 1.0}, {"resources-iphonehd", 2.0}};
    for (const Resolution& res : resolutions) {
        for (const std::string& sheet : mManifest.sheets()) {
            std::vector<const ArtItem*> items;
            for (const ArtItem& item : mManifest.items()) {
                if (item.sheet == sheet) items.push_back(&item);
            }
            std::vector<Rendered> rendered;
            if (!renderAll(res.scale, items, rendered)) return false;
            if (!writeSheet(sheet, res, rendered)) return false;
        }
        std::vector<const ArtItem*> files;
        for (const ArtItem& item : mManifest.items()) {
            if (item.sheet.empty() && item.folder.empty()) files.push_back(&item);
        }
        std::vector<Rendered> rendered;
        if (!renderAll(res.scale, files, rendered)) return false;
        for (const Rendered& r : rendered) {
            // The name already ends in ".png", since ArtManifest::load refuses sheetless items
            // whose names do not.
            std::string path = mOptions.resourceRoot + "/" + res.folder + "/" + r.item->name;
            if (!writePng(r.surface.get(), path)) return false;
        }
    }
    // Pictures that exist once, whatever the resolution (particle textures).
    for (const ArtItem& item : mManifest.items()) {
        if (!item.sheet.empty() || item.folder.empty()) continue;
        std::vector<Rendered> rendered;
        if (!renderAll(item.fileScale, {&item}, rendered)) return false;
        std::string path = mOptions.resourceRoot + "/" + item.folder + "/" + item.name;
        if (!writePng(rendered[0].surface.get(), path)) return false;
    }
    return mOptions.contactSheet.empty() || writeContactSheet();
}

// A review picture: the chosen frames at 1x on the top half and at 2x below, on a soft
// background like the play screen's, so a person can judge them at the size players see.
bool ArtCompiler::writeContactSheet() {
    std::vector<const ArtItem*> items;
    for (const ArtItem& item : mManifest.items()) {
        bool wanted = mOptions.contactPrefixes.empty();
        // Searching backwards from position 0 can match only at the beginning, so this is a
        // starts-with test.
        for (const std::string& p : mOptions.contactPrefixes) wanted |= item.name.rfind(p, 0) == 0;
        if (wanted) items.push_back(&item);
    }
    const double scales[] = {1.0, 2.0};
    std::vector<Rendered> rendered[2];
    for (int s = 0; s < 2; ++s) {
        if (!renderAll(scales[s], items, rendered[s])) return false;
    }
    const int width = 1200, gap = 6;
    // Lay out twice: first to find the height, then to draw.
    auto layout = [&](cairo_t* cr) {
        // Both passes must take the same path, so cr decides only whether something is drawn. Of
        // pictures 100 wide, eleven fit in a row: a twelfth would need 6 + 11 * 106 + 100 + 6 =
        // 1278 of the 1200.
        int x = gap, y = gap, rowHeight = 0;
        for (int s = 0; s < 2; ++s) {
            for (const Rendered& r : rendered[s]) {
                int w = cairo_image_surface_get_width(r.surface.get());
                int h = cairo_image_surface_get_height(r.surface.get());
                if (x + w + gap > width) {
                    x = gap;
                    y += rowHeight + gap;
                    rowHeight = 0;
                }
                if (cr) {
                    cairo_set_source_surface(cr, r.surface.get(), x, y);
                    cairo_paint(cr);
                }
                x += w + gap;
                rowHeight = std::max(rowHeight, h);
            }
            x = gap;
            // Closes the last row of this scale and leaves a wider band below it, which after the
            // 2x half is the bottom margin. One row 50 high at 1x and 100 at 2x gives 6 + 50 + 18
            // = 74, then 74 + 100 + 18 = 192.
            y += rowHeight + 3 * gap;
            rowHeight = 0;
        }
        return y;
    };
    int height = layout(nullptr);
    Surface page(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(page.get());
    cairo_set_source_rgb(cr, 0.55, 0.78, 0.93);
    cairo_paint(cr);
    layout(cr);
    cairo_destroy(cr);
    return writePng(page.get(), mOptions.contactSheet);
}

}  // namespace artc
