#include "formats/metafile/metafile_player.h"

#include <cairo.h>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "formats/metafile/metafile_records.h"
#include "imaging/render_surface.h"
#include "platform/byte_order.h"

namespace QV {

namespace {

// Neither library says that it may run on two threads at once; metafiles are
// rare enough to play one at a time.
std::mutex g_libraryLock;

// a × b / c rounded to the nearest, halves away from zero, in 64 bits.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    const int64_t product = a * b;
    const int64_t half = (c < 0 ? -c : c) / 2;
    return (product < 0) != (c < 0) ? (product - (product < 0 ? half : -half)) / c
                                    : (product + (product < 0 ? -half : half)) / c;
}

struct WmfApiDestroy {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

struct CairoSurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// libwmf's SVG places a bitmap twice, by its position and size and again by
// a transform that maps the bitmap's pixels onto the same rectangle, and uses
// the xlink namespace without declaring it (librsvg then drops the document).
// The position and size stay; the namespace is declared.
std::string RepairLibwmfSvg(std::string svg)
{
    constexpr std::string_view kImage = "<image";
    constexpr std::string_view kTransform = "transform=\"";
    for (std::size_t at = svg.find(kImage); at != std::string::npos; at = svg.find(kImage, at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::size_t transform = svg.find(kTransform, at);
        if (end == std::string::npos || transform == std::string::npos || transform > end)
            continue;
        const std::size_t closing = svg.find('"', transform + kTransform.size());
        if (closing != std::string::npos && closing < end)
            svg.erase(transform, closing + 1 - transform);
    }
    constexpr std::string_view kRoot = "<svg ";
    const std::size_t root = svg.find(kRoot);
    if (root != std::string::npos && svg.find("xmlns:xlink") == std::string::npos)
        svg.insert(root + kRoot.size(), "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
    return svg;
}

} // namespace

std::string WindowsMetaFileToSvg(std::span<const uint8_t> metafile, int xExtent, int yExtent, int width, int height)
{
    std::vector<uint8_t> prepared = PrepareWindowsMetaFile(metafile);
    if (prepared.empty() || width <= 0 || height <= 0)
        return {};
    const MetaFileWindow window = FindMetaFileWindow(prepared);
    SIZE extent = window.Extent.value_or(SIZE{xExtent, yExtent});
    if (extent.cx == 0 || extent.cy == 0)
        extent = SIZE{xExtent, yExtent};
    if (extent.cx == 0 || extent.cy == 0)
        return {};

    const std::lock_guard lock(g_libraryLock);
    wmfAPI* created = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    const wmf_error_t made = wmf_api_create(&created, flags, &options);
    const std::unique_ptr<wmfAPI, WmfApiDestroy> api(created);
    if (made != wmf_E_None || api == nullptr)
        return {};
    if (wmf_mem_open(api.get(), prepared.data(), static_cast<long>(prepared.size())) != wmf_E_None)
        return {};
    wmfD_Rect scanned{};
    if (wmf_scan(api.get(), 0, &scanned) != wmf_E_None)
        return {};

    // libwmf places a plain metafile's logical point p at (p - window origin),
    // mirrored where the extent is negative, and its SVG device maps the box
    // it is given onto the picture: the window's box maps the window onto the
    // whole surface, as the system's playback does.
    wmf_svg_t* device = WMF_SVG_GetData(api.get());
    device->out = wmf_stream_create(api.get(), nullptr);
    if (device->out == nullptr)
        return {};
    device->Description = nullptr;
    device->bbox.TL = wmfD_Coord{0, 0};
    device->bbox.BR = wmfD_Coord{static_cast<float>(std::abs(extent.cx)), static_cast<float>(std::abs(extent.cy))};
    device->width = static_cast<unsigned int>(width);
    device->height = static_cast<unsigned int>(height);
    device->flags |= WMF_SVG_INLINE_IMAGES;  // never image files beside the picture
    wmfD_Rect box = device->bbox;
    const wmf_error_t played = wmf_play(api.get(), 0, &box);
    char* text = nullptr;
    unsigned long length = 0;
    // The text belongs to the library's memory and goes with the API.
    wmf_stream_destroy(api.get(), device->out, &text, &length);
    device->out = nullptr;
    if (played != wmf_E_None || text == nullptr)
        return {};
    return RepairLibwmfSvg(std::string(text, length));
}

std::string EnhancedMetaFileToSvg(std::span<const uint8_t> metafile, int width, int height)
{
    std::vector<uint8_t> prepared = PrepareEnhancedMetaFile(metafile);
    if (prepared.empty() || width <= 0 || height <= 0)
        return {};
    const std::optional<EnhancedMetaFileHeader> header = ReadEnhancedMetaFileHeader(prepared);
    if (!header)
        return {};

    // libemf2svg maps the header's bounds (the extent of what was drawn) onto
    // the picture, the system the picture frame: bounds of the frame, in the
    // reference device's pixels, make them agree.
    RECT bounds = header->Bounds;
    const SIZE pixels = header->DevicePixels;
    const SIZE millimetres = header->DeviceMillimetres;
    if (pixels.cx > 0 && pixels.cy > 0 && millimetres.cx > 0 && millimetres.cy > 0) {
        const RECT& frame = header->Frame;
        const int64_t framed[4] = {MulDiv64(frame.left, pixels.cx, int64_t{millimetres.cx} * 100),
                                   MulDiv64(frame.top, pixels.cy, int64_t{millimetres.cy} * 100),
                                   MulDiv64(frame.right, pixels.cx, int64_t{millimetres.cx} * 100),
                                   MulDiv64(frame.bottom, pixels.cy, int64_t{millimetres.cy} * 100)};
        const bool fits = std::all_of(std::begin(framed), std::end(framed), [](int64_t v) {
            return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
        });
        if (fits && framed[2] > framed[0] && framed[3] > framed[1]) {
            for (std::size_t i = 0; i < 4; ++i)
                QV::StoreLE32(&prepared[QV::kEnhancedMetaFileBounds + 4 * i],
                              static_cast<uint32_t>(static_cast<int32_t>(framed[i])));
            bounds = RECT{static_cast<LONG>(framed[0]), static_cast<LONG>(framed[1]), static_cast<LONG>(framed[2]),
                          static_cast<LONG>(framed[3])};
        }
    }
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return {};

    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = false;  // the system's playback draws the plain records of a dual file
    options.imgWidth = width;
    options.imgHeight = height;
    char* text = nullptr;
    std::size_t length = 0;
    int converted = 0;
    {
        const std::lock_guard lock(g_libraryLock);
        converted = emf2svg(reinterpret_cast<char*>(prepared.data()), prepared.size(), &text, &length, &options);
    }
    const std::unique_ptr<char, FreeDeleter> owner(text);
    if (converted == 0 || text == nullptr)
        return {};
    return std::string(text, length);
}

bool DrawSvgOnSurface(RenderSurface& surface, const std::string& svg)
{
    if (!surface.HasPixels() || svg.empty())
        return false;
    GError* error = nullptr;
    const std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    g_clear_error(&error);
    if (handle == nullptr)
        return false;
    gdouble svgWidth = 0;
    gdouble svgHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svgWidth, &svgHeight) || !(svgWidth > 0) ||
        !(svgHeight > 0))
        return false;

    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    const std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> target(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface.GetBits()), CAIRO_FORMAT_RGB24, width, height, width * 4));
    if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    bool drawn = false;
    {
        const std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(target.get()));
        cairo_scale(cr.get(), width / svgWidth, height / svgHeight);
        const RsvgRectangle viewport{0, 0, svgWidth, svgHeight};
        drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error) != FALSE;
        g_clear_error(&error);
    }
    cairo_surface_flush(target.get());
    return drawn;
}

void CMetaFilePlayer::PlayMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile, int xExtent,
                                   int yExtent)
{
    if (surface.HasPixels())
        DrawSvgOnSurface(surface, WindowsMetaFileToSvg(metafile, xExtent, yExtent, surface.GetWidth(),
                                                       surface.GetHeight()));
}

void CMetaFilePlayer::PlayEnhMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile)
{
    if (surface.HasPixels())
        DrawSvgOnSurface(surface, EnhancedMetaFileToSvg(metafile, surface.GetWidth(), surface.GetHeight()));
}

} // namespace QV
