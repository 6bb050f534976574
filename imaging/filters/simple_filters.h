// The eleven filters without settings or dialog that change every pixel by a
// fixed rule: contrast stretch, dither, negate, quantize, grey scale, the five
// 3 × 3 convolutions and the frame. Run by the filter command only.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

// Saturation and lightness stretched to the full range (a range that always
// includes 128) through the hue-lightness-saturation model, into 32-bit pages.
// Progress over both passes; false when cancelled.
class CFilterContrastStretch {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"ContrastStretch"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// A 4 × 4 ordered dither of the grey level to black and white 1-bit pages
// (index 0 white, 1 black); the origin normalised. Always true.
class CFilterDither {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Dither"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// Every colour inverted in the page's own format: palettes for paletted pages
// (indices kept), rows otherwise, with progress and cancellation. The top byte
// (alpha) is kept.
class CFilterNegate {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Negate"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// Wu's colour quantizer: 8-bit paletted pages.
class CFilterQuantize {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Quantize"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// The average of the three channels into 8-bit grey pages; the origin
// normalised. Always true.
class CFilterGreyScale {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"GreyScale"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// The convolutions, each through QV::Image::Convolve with its kernel.
class CFilterEmbos {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Embos"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterBlur {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Blur"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterSoften {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Soften"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterSharpen {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Sharpen"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

class CFilterEdge {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Edge"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};

// A one-pixel black frame around every page, into 24-bit pages two pixels
// wider and higher; the origin normalised. Progress; false when cancelled.
class CFilterFrame {
public:
    RECT rect{};
    bool hasRect = false;
    static std::wstring GetKey() { return L"Frame"; }
    static std::wstring GetTitle();
    void Read(QV::IPropertyArchive&) {}
    void Write(QV::IPropertyArchive&) const {}
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};
