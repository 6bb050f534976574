// Plays Windows metafiles onto the renderer's surface in place of the system's
// metafile playback: enhanced metafiles through libemf2svg, plain ones through
// libwmf, each turned into SVG that librsvg draws over the white the renderer
// has filled, stretched to the whole surface. The bytes are checked first
// (metafile_records.h); bytes that do not check draw nothing. Installed into
// QV::CRender by InstallFormatServices; any thread may play.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/render.h"

namespace QV {

class CMetaFilePlayer final : public IMetaFilePlayer {
public:
    // The window that the metafile sets (or, where it sets none, the origin
    // (0, 0) and the extent given) maps onto the whole surface.
    void PlayMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile, int xExtent,
                      int yExtent) override;
    // The picture frame of the header maps onto the whole surface.
    void PlayEnhMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile) override;
};

// The SVG documents the player draws; empty when the bytes do not check or
// the library refuses them.
std::string WindowsMetaFileToSvg(std::span<const uint8_t> metafile, int xExtent, int yExtent, int width,
                                 int height);
std::string EnhancedMetaFileToSvg(std::span<const uint8_t> metafile, int width, int height);

// Draws the SVG document over the surface's pixels, its own width and height
// stretched to the surface's. False when librsvg cannot read it.
bool DrawSvgOnSurface(RenderSurface& surface, const std::string& svg);

} // namespace QV
