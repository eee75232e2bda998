// Turns SVG text into pixels with librsvg and cairo.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace artc {

// A cairo image surface (premultiplied ARGB32) that frees itself.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

class SvgRasterizer {
  public:
    // Renders `svg` scaled to fit `pixelsWide` x `pixelsHigh` (the document's viewBox is
    // stretched to the box, keeping its aspect ratio and centring it). On failure returns null
    // and sets `error` to librsvg's reason.
    static Surface render(const std::string& svg, int pixelsWide, int pixelsHigh,
                          std::string& error);
};

}  // namespace artc
