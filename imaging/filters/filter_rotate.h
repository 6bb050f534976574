// The rotate filters: mirror or turn the image by a choice made in a settings
// dialog (CFilterRotate), or by a quarter turn without one (CFilterRotateLeft,
// CFilterRotateRight). A JPEG-backed image is first turned losslessly on its
// coefficients, so that repeated turns lose nothing.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

class CFilterRotate {
public:
    RECT rect{};
    bool hasRect = false;
    // The six choices; the dialog sets exactly one.
    bool MirrorLR = false;
    bool MirrorTB = false;
    bool Rotate90 = false;   // clockwise
    bool Rotate180 = false;
    bool Rotate270 = false;  // clockwise (90 anticlockwise)
    bool RotateX = true;     // by Degrees
    bool LossLess = true;    // try the lossless JPEG transformation first
    int Degrees = 33;        // clockwise

    static std::wstring GetKey() { return L"Rotate"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;
    bool DisplaySettingsDialog(const QV::Image& image);

    // The descriptive part of the source, then the first choice set. A
    // JPEG-backed source with LossLess set is turned losslessly when the
    // choice is a mirror or a quarter or half turn; when that fails the
    // pixels are turned, unless the status was cancelled (false). Without any
    // choice the result is a copy of the source and the answer false.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterRotateLeft {
public:
    RECT rect{};
    bool hasRect = false;

    static std::wstring GetKey() { return L"RotateLeft"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    // A quarter turn anticlockwise; lossless for a JPEG-backed source whatever
    // the rotate filter's setting, by pixels when that fails uncancelled.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterRotateRight {
public:
    RECT rect{};
    bool hasRect = false;

    static std::wstring GetKey() { return L"RotateRight"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    // A quarter turn clockwise, as CFilterRotateLeft.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};
