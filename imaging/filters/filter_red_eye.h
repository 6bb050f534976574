// The red-eye filter: removes the red of flash-lit pupils inside the selected
// rectangle. In CIE L*a*b*, a clearly red pixel (a* > 22) seeds a region grown
// along its column and row while the pixels stay reddish, and every reddish
// pixel of that region loses its red. Run by the filter command.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

class CFilterRedEye {
public:
    // a* thresholds.
    static constexpr int kSeed = 22;       // a pixel seeds a region above it
    static constexpr int kColumnScan = 15; // the column scans go on from it
    static constexpr int kRowScan = 10;    // the row scans go on from it
    static constexpr int kCorrect = 10;    // a pixel of the region is corrected above it

    RECT rect{};  // page pixel coordinates; the whole page when hasRect is false
    bool hasRect = false;

    static std::wstring GetKey() { return L"RedEye"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    // Every page into a 32-bit page, corrected inside the rectangle. Progress
    // over the first half of the range; never cancels. Always true.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};
