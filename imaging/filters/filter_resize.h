// The resize filter: scales an image to a width and height in pixels, inches
// or centimetres, optionally keeping its aspect ratio, with one of seventeen
// methods, and gives the result a resolution. The filter command and the batch
// resize tool both use it.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

class CFilterResize {
public:
    // Scaling methods: 0 the fast scaling, 1-16 the resampler's kernels 0-15.
    static constexpr int kMethodCount = 17;
    // Units of Width and Height.
    static constexpr int kPixels = 0;
    static constexpr int kInches = 1;
    static constexpr int kCentimetres = 2;
    // A resolution that is not positive counts as 72 pixels per inch.
    static constexpr int kDefaultPelsPerMeter = 2835;
    // Typed sizes and targets are held to this many units or pixels a side
    // (the largest side a JPEG file can have), so that no arithmetic on them
    // overflows.
    static constexpr int kMaxSide = 65535;

    RECT rect{};
    bool hasRect = false;
    bool hasImageSize = false;  // imageWidth and imageHeight are the image's
    int imageWidth = 640;       // used by the dialog to keep the aspect ratio
    int imageHeight = 480;
    int Width = 640;   // in the unit of Type
    int Height = 480;
    bool KeepAspect = true;  // fit into Width × Height with the source's proportions
    bool ScaleDown = false;  // the batch tool's choice; kept and saved, not read by Apply
    int Filter = 0;          // scaling method
    int Type = kPixels;
    int XPelsPerMeter = 0;  // converts inches and centimetres; the result's resolution
    int YPelsPerMeter = 0;

    static std::wstring GetKey() { return L"Resize"; }
    static std::wstring GetTitle();
    // A Filter outside the method list is brought to its nearest end.
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;
    // Takes the image's bounding size as the image size when it has pages,
    // then shows the dialog; true on OK.
    bool DisplaySettingsDialog(const QV::Image& image);

    // The target size in pixels for a source of the given bounding size: the
    // typed size (at least 1 and at most kMaxSide) through the unit and the
    // resolution, fitted to the source's proportions when KeepAspect is set,
    // each side then within 1 .. kMaxSide.
    SIZE GetTargetSize(int sourceWidth, int sourceHeight) const;
    // The smallest size from which a source of `fullSize` still reaches its
    // target, whichever way round it comes: the image may be turned upright
    // after it is read. What a loader that decodes reduced may go down to.
    SIZE GetLeastSourceSize(SIZE fullSize) const;
    // The source scaled to the target size by the chosen method, with the
    // source's descriptive part and this filter's resolution. False when the
    // resampler was cancelled.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
    // The same for a source read reduced from an image of `fullSize`: the
    // result has the target size of the full image.
    bool Apply(const QV::Image& source, SIZE fullSize, QV::Image& result, QV::IStatus* status) const;
    // What Apply gives the result beside its pixels: the source's descriptive
    // part and this filter's resolution.
    void DescribeResult(const QV::Image& source, QV::Image& result) const;
};
