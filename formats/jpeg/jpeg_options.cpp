/*
 * Formats the quality text and copies four encoder options between a loader and a snapshot.
 */
#include "formats/jpeg/jpeg_options.h"

#include "formats/jpeg/load_jpg.h"

namespace QV {

std::wstring FormatJpegQuality(int quality) { return std::to_wstring(quality) + L"%"; }

JpegOptions JpegOptions::From(const CLoadJpg& loader)
{
    // The values must follow the member order of JpegOptions.
    return {loader.Quality, loader.Progressive, loader.Optimize, loader.Arithmetic};
}

void JpegOptions::ApplyTo(CLoadJpg& loader) const
{
    loader.Quality = Quality;
    loader.Progressive = Progressive;
    loader.Optimize = Optimize;
    loader.Arithmetic = Arithmetic;
}

} // namespace QV
