// Skyline packing: the sheet's filled outline is a list of horizontal segments; each box goes
// where its top ends lowest (then leftmost), tallest boxes first.
#include "tools/artc/SkylinePacker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace artc {
namespace {

struct Segment {
    int x;
    int y;
    int width;
};

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

SkylinePacker::SkylinePacker(int maxSide, int padding) : mMaxSide(maxSide), mPadding(padding) {}

int SkylinePacker::packInto(int width, const std::vector<Box>& boxes,
                            std::vector<Placement>& out) const {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return boxes[a].height != boxes[b].height ? boxes[a].height > boxes[b].height
                                                  : boxes[a].width > boxes[b].width;
    });
    // Each box takes its padding on the right and below; the sheet's left/top edge gets one
    // more band of padding.
    const int usable = width - mPadding;
    std::vector<Segment> skyline{{mPadding, mPadding, usable - mPadding}};
    int used = 0;
    out.assign(boxes.size(), {});
    for (size_t index : order) {
        const int w = boxes[index].width + mPadding;
        const int h = boxes[index].height + mPadding;
        int bestTop = INT_MAX, bestX = 0, bestY = 0;
        size_t bestSegment = 0;
        for (size_t s = 0; s < skyline.size(); ++s) {
            const int x = skyline[s].x;
            if (x + w > usable + mPadding) break;
            // The box rests on the highest segment it spans.
            int y = 0, spanned = 0;
            for (size_t t = s; t < skyline.size() && spanned < w; ++t) {
                y = std::max(y, skyline[t].y);
                spanned += skyline[t].width;
            }
            if (spanned < w) break;
            if (y + h < bestTop || (y + h == bestTop && x < bestX)) {
                bestTop = y + h;
                bestX = x;
                bestY = y;
                bestSegment = s;
            }
        }
        if (bestTop == INT_MAX) return -1;
        out[index] = {bestX, bestY};
        used = std::max(used, bestTop);
        // Raise the skyline under the box.
        Segment raised{bestX, bestTop, w};
        std::vector<Segment> next(skyline.begin(), skyline.begin() + bestSegment);
        next.push_back(raised);
        const int end = bestX + w;
        for (size_t t = bestSegment; t < skyline.size(); ++t) {
            Segment seg = skyline[t];
            const int segEnd = seg.x + seg.width;
            if (segEnd <= end) continue;
            if (seg.x < end) {
                seg.width = segEnd - end;
                seg.x = end;
            }
            next.push_back(seg);
        }
        // Merge neighbours at the same height so later boxes see wide ledges.
        skyline.clear();
        for (const Segment& seg : next) {
            if (!skyline.empty() && skyline.back().y == seg.y) {
                skyline.back().width += seg.width;
            } else {
                skyline.push_back(seg);
            }
        }
    }
    return used;
}

SkylinePacker::Result SkylinePacker::pack(const std::vector<Box>& boxes) const {
    Result result;
    int widest = 0;
    for (const Box& b : boxes) {
        if (b.width <= 0 || b.height <= 0) return result;
        widest = std::max(widest, b.width);
    }
    long long bestArea = LLONG_MAX;
    std::vector<Placement> placements;
    for (int width = nextPowerOfTwo(std::max(widest + 2 * mPadding, 16)); width <= mMaxSide;
         width <<= 1) {
        int used = packInto(width, boxes, placements);
        if (used < 0) continue;
        int height = nextPowerOfTwo(std::max(used, 1));
        if (height > mMaxSide) continue;
        long long area = static_cast<long long>(width) * height;
        // Prefer the smaller sheet; on a tie the squarer one.
        if (area < bestArea ||
            (area == bestArea &&
             std::abs(width - height) < std::abs(result.sheetWidth - result.sheetHeight))) {
            bestArea = area;
            result.ok = true;
            result.sheetWidth = width;
            result.sheetHeight = height;
            result.placements = placements;
        }
    }
    return result;
}

}  // namespace artc
