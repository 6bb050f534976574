// The JPEG encoder's options as the options page handles them: the quality's
// text in the page's percentage field, and a snapshot of a loader's options
// that Cancel puts back.
#pragma once

#include <string>

class CLoadJpg;

namespace QV {

// The quality as the field shows it: 75 gives "75%".
std::wstring FormatJpegQuality(int quality);

// The options an options page may change, as they were when it opened.
struct JpegOptions {
    int Quality = 75;
    bool Progressive = false;
    bool Optimize = false;
    bool Arithmetic = false;

    static JpegOptions From(const CLoadJpg& loader);
    void ApplyTo(CLoadJpg& loader) const;
    bool operator==(const JpegOptions&) const = default;
};

} // namespace QV
