// Reads the bitmaps of WordPerfect Graphics files, versions 1 and 2: each
// bitmap record becomes a page, vector records are skipped. Cannot write.
// Chosen by CLoadAny through the format registry.
#pragma once

#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

// No settings and no options dialog.
class CLoadWpg : public CLoad<CLoadWpg> {
public:
    static constexpr const FormatRow& kFormat = kWpgFormat;

    // Delivers the bitmaps in file order until the records end or turn out
    // broken; true when at least one page was delivered (the pages before a
    // fault stay), false when none was. A bitmap that no palette record
    // preceded has the VGA's default palette (black and white at 1 bit). An
    // XOR token of a version 2 bitmap is reported on standard error and
    // skipped. The name and status are not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    bool Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) override { return false; }
};

