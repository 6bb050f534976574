// Fonts as the program describes them (a LOGFONT: height in pixels, weight,
// underline, escapement, quality, face name) and the font object made from one,
// which stands in for a GDI font handle. The object holds the Pango description
// that the text canvas draws with; "Arial" resolves through fontconfig to a
// metric-compatible face.
#pragma once

#include <memory>
#include <string>

#include "platform/win_types.h"

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;

constexpr int LF_FACESIZE = 32;

struct tagLOGFONTW {
    LONG lfHeight;       // < 0: character (em) height in pixels; > 0: cell height; 0: a default size
    LONG lfWidth;
    LONG lfEscapement;   // tenths of a degree, anticlockwise
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char16_t lfFaceName[LF_FACESIZE];
};
typedef tagLOGFONTW LOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);

namespace QV::Platform {

// The face name of a LOGFONT as a wide string, and the other way round
// (cut to 31 characters and terminated).
std::wstring GetFaceName(const LOGFONTW& font);
void SetFaceName(LOGFONTW& font, const std::wstring& face);

// Makes the calling thread's font map, which starts reading the system's font
// configuration on a thread of its own. Called first thing at start-up, the
// reading overlaps the program's other start-up work instead of holding up
// the first text the toolkit lays out; any later use of fonts waits for it.
void BeginFontSetup();

class Font {
public:
    // Never fails: a face that is not installed falls back to fontconfig's
    // choice, and then text measures and draws in that face.
    explicit Font(const LOGFONTW& logFont);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const LOGFONTW& GetLogFont() const { return m_logFont; }

    // The Pango side, for the text canvas.
    struct Native;
    const Native& GetNative() const { return *m_native; }

private:
    LOGFONTW m_logFont;
    std::unique_ptr<Native> m_native;
};

} // namespace QV::Platform

// A font handle: the font object, owned elsewhere.
typedef const QV::Platform::Font* HFONT;
