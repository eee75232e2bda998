// librsvg does the SVG work; we only hand it a viewport of the pixel size we want.
#include "tools/artc/SvgRasterizer.h"

#include <librsvg/rsvg.h>

namespace artc {

// Parses the SVG text into a librsvg handle, paints it through a cairo context onto a new image
// surface and hands that surface to the caller, who then owns it. Each failure copies the GError's
// message into `error` before freeing it, and returns null.
Surface SvgRasterizer::render(const std::string& svg, int pixelsWide, int pixelsHigh,
                              std::string& error) {
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!handle) {
        error = gerror ? gerror->message : "unreadable SVG";
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh));
    cairo_t* cr = cairo_create(surface.get());
    RsvgRectangle viewport{0, 0, static_cast<double>(pixelsWide), static_cast<double>(pixelsHigh)};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        error = gerror ? gerror->message : "render failed";
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    // Cairo may hold drawing back, so it is flushed before the caller reads the pixels directly.
    cairo_surface_flush(surface.get());
    return surface;
}

}  // namespace artc
