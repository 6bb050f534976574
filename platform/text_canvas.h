// Text on the renderer's 32-bit pixels (blue in the low byte, rows top-down:
// cairo's RGB24 layout), laid out by Pango the way GDI's DrawText lays it out:
// alignment, word breaks, single lines, ellipses, '&' prefixes and clipping
// to the rectangle. Like a device context it keeps a selected font and a text
// colour. The caller owns the pixels and keeps them alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/font.h"
#include "platform/win_types.h"

// DrawText format flags.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

namespace QV::Platform {

class TextCanvas {
public:
    // Over width × height pixels (stride width × 4 bytes) whose first pixel is
    // at the logical point (left, top).
    TextCanvas(uint32_t* pixels, int width, int height, int left, int top);
    // A cairo context (cairo_t) that the caller owns and keeps alive: text goes
    // to its user space as its matrix stands at each DrawText. Metrics are not
    // hinted there, so text measures alike at every scale of that matrix (a
    // page previewed small breaks its lines where the printer breaks them).
    struct BorrowedContext {
        void* cairo;
    };
    explicit TextCanvas(BorrowedContext context);
    ~TextCanvas();
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    // Both return what was selected before; no font draws nothing.
    HFONT SelectFont(HFONT font);
    HFONT GetFont() const { return m_font; }
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_colour; }

    // DrawText: the text in the rectangle (logical coordinates) by the format
    // flags, in the selected font and text colour, on a transparent
    // background. With DT_CALCRECT nothing is drawn: the rectangle keeps its
    // left and top and gets the width and height the text needs (0 × 0 for an
    // empty text). Returns the height of the text.
    int DrawText(std::wstring_view text, RECT& rect, UINT format);

private:
    struct Native;
    std::unique_ptr<Native> m_native;
    bool m_borrowed = false;
    HFONT m_font = nullptr;
    COLORREF m_colour = 0;
    int m_left;
    int m_top;
};

} // namespace QV::Platform
