// How a file was encoded, as far as its format's writer can encode a picture
// the same way again: its samples' bit depth, grey or colour or a palette,
// its compression, a JPEG's sampling and quantisation tables. A loader reads it from a file's headers
// (IImageLoader::ReadEncoding); a writer takes it only when told to
// (IImageLoader::WriteAs), for a picture written back in place of that file:
// every other save keeps the user's settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace QV {

class Image;

struct SourceEncoding {
    std::wstring Format;     // the key of the format that read the file
    int BitsPerSample = 0;   // of each channel; 0 when not known
    int Compression = 0;     // a TIFF's compression code; 0 when not known
    int Predictor = 0;       // a TIFF's predictor; 0 when not known
    bool Progressive = false;
    // The samples index a palette.
    bool Paletted = false;
    // The colour samples of a pixel (1 grey, 3 colour: a JPEG's YCbCr, a
    // PNG's or TIFF's RGB; 0 when not known or paletted); a JPEG's sampling
    // factors and quantisation tables in natural order.
    int Components = 0;
    std::array<uint8_t, 3> HorizontalSampling{};
    std::array<uint8_t, 3> VerticalSampling{};
    std::array<std::array<uint16_t, 64>, 3> Tables{};

    bool operator==(const SourceEncoding&) const = default;
};

// What the image, written in place of the file `fileName` that was encoded
// as `source`, loses that the writer cannot keep, as the user is told it:
// the finer steps of samples deeper than the 8 bits a channel that pictures
// are held at. Empty when nothing is lost, a PNG that the writer copies from
// the file kept with the image among them.
std::wstring LostInWritingBack(const std::wstring& fileName, const SourceEncoding& source, const Image& image);

} // namespace QV
