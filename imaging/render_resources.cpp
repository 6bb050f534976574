/*
 * Turns kind and style numbers into fonts and text flags, colours into pens and brushes, and
 * resource ids into images. Fonts, pens and brushes are made on first request, each cache under
 * its own mutex, and stay for the process, so callers borrow the handles and must not delete them.
 * A cached font keeps the interface font settings that were in force when it was made.
 */
#include "imaging/render_resources.h"

#include <array>
#include <map>
#include <mutex>

#include "imaging/dib.h"
#include "platform/os_version.h"
#include "platform/resource.h"
#include "platform/text_canvas.h"

namespace QV {
namespace {

// Clear type from Windows XP (NT 5.1) on, anti-aliased before it.
BYTE FontQuality()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!Platform::GetVersionEx(version))
        return ANTIALIASED_QUALITY;
    const bool xpOrLater = version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                           (version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1));
    return xpOrLater ? CLEARTYPE_QUALITY : ANTIALIASED_QUALITY;
}

// Folds unknown kinds into slot 0, so 8 or -1 stays inside the eight-entry font array.
int CacheSlot(int kind) { return kind >= 1 && kind <= 7 ? kind : 0; }

} // namespace

void GetRenderLogFont(LOGFONTW& font, int kind)
{
    font = GetSystemAppearance().DefaultGuiFont;
    Platform::SetFaceName(font, L"Arial");
    font.lfQuality = FontQuality();
    // The interface font's height is negative (a character height), so adding
    // makes a font smaller and subtracting makes it larger.
    switch (kind) {
    // From the default height of -11, kind 1 gives -7, kind 2 gives -15, and kinds 3 and 4 give
    // -19.
    case 1: font.lfHeight += 4; break;
    case 2:
        font.lfHeight -= 4;
        font.lfWeight = FW_BOLD;
        break;
    case 3:
        font.lfHeight -= 8;
        font.lfWeight = FW_BOLD;
        break;
    case 4:
        font.lfHeight -= 8;
        font.lfWeight = FW_EXTRABOLD;
        font.lfUnderline = 1;
        break;
    case 6: font.lfUnderline = 1; break;
    case 7:
        font.lfHeight = -72;
        font.lfWeight = FW_HEAVY;
        // Escapement counts tenths of a degree, so the text rises at 33 degrees.
        font.lfEscapement = 330;
        break;
    default: break;
    }
}

std::unique_ptr<Platform::Font> CreateRenderFont(int kind)
{
    LOGFONTW font;
    GetRenderLogFont(font, kind);
    return std::make_unique<Platform::Font>(font);
}

HFONT GetRenderFont(int kind)
{
    static std::mutex lock;
    static std::array<std::unique_ptr<Platform::Font>, 8> fonts;
    const int slot = CacheSlot(kind);
    std::lock_guard guard(lock);
    std::unique_ptr<Platform::Font>& font = fonts[static_cast<std::size_t>(slot)];
    // Making the font takes the colours' lock (in GetSystemAppearance) while the cache is locked,
    // so code holding the colours' lock must not ask for a font.
    if (font == nullptr)
        font = CreateRenderFont(slot);
    return font.get();
}

// Styles without DT_NOPREFIX (2 and 8 to 11) treat an ampersand as a prefix that underlines the
// next character. Style 5 and unknown numbers get the default flags, left-aligned and wrapped.
UINT TextStyleToDrawTextFormat(int style)
{
    switch (style) {
    case 0: return DT_CENTER | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS;
    case 1:
    case 6: return DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    case 2: return DT_SINGLELINE | DT_WORD_ELLIPSIS;
    case 3: return DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS;
    case 4: return DT_RIGHT | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS;
    case 7: return DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    case 8: return DT_SINGLELINE;
    case 9: return DT_RIGHT | DT_SINGLELINE;
    case 10: return DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    case 11: return DT_RIGHT | DT_WORDBREAK;
    default: return DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    }
}

HPEN GetCachedPen(COLORREF colour)
{
    static std::mutex lock;
    static std::map<COLORREF, std::unique_ptr<Pen>> pens;
    std::lock_guard guard(lock);
    // Indexing adds an empty entry for a new colour, filled below. The key is the whole value, so
    // colours differing only in the high byte get separate pens.
    std::unique_ptr<Pen>& pen = pens[colour];
    if (pen == nullptr)
        pen = std::make_unique<Pen>(Pen{colour});
    return pen.get();
}

HBRUSH GetCachedBrush(COLORREF colour)
{
    static std::mutex lock;
    static std::map<COLORREF, std::unique_ptr<Brush>> brushes;
    std::lock_guard guard(lock);
    std::unique_ptr<Brush>& brush = brushes[colour];
    if (brush == nullptr)
        brush = std::make_unique<Brush>(Brush{colour});
    return brush.get();
}

bool LoadBitmapResource(UINT id, Image& image)
{
    const Platform::ResourceEntry* entry = Platform::FindResource(Platform::ProgramModule(), id, L"BITMAP");
    if (entry == nullptr)
        return false;
    // A resource compiler keeps a bitmap as a packed DIB: the 14-byte file
    // header ("BM", sizes, offset) goes.
    constexpr std::size_t kFileHeaderBytes = 14;
    const uint8_t* data = entry->data;
    std::size_t size = entry->size;
    // The size is tested first, so data too short for a file header is never indexed. Data that
    // already starts at its DIB header passes on unchanged.
    if (size >= kFileHeaderBytes && data[0] == 'B' && data[1] == 'M') {
        data += kFileHeaderBytes;
        size -= kFileHeaderBytes;
    }
    return ReadPackedDib(data, size, image);
}

} // namespace QV
