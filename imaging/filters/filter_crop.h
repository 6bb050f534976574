// The crop filter: cuts the image down to the rectangle the user selected. A
// JPEG-backed image is first cropped losslessly on its coefficients; the pixels
// are copied when that is off, impossible or fails.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

class CFilterCrop {
public:
    RECT rect{};  // the crop rectangle in image coordinates
    bool hasRect = false;
    bool LossLess = true;  // try the lossless JPEG crop first

    static std::wstring GetKey() { return L"Crop"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;
    bool DisplaySettingsDialog(const QV::Image& image);

    // The descriptive part of the source, then the crop: lossless when
    // LossLess is set, the source keeps its JPEG file and the rectangle meets
    // the image (the result keeps the cropped file in turn); otherwise, or when
    // that fails for any reason, cancellation included, the pixel crop. True,
    // unless the rectangle misses every page.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};
