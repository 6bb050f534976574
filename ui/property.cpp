// The rows of the property list: painting and values.
#include "ui/property.h"

#include <cwchar>

#include "imaging/page.h"
#include "platform/text_canvas.h"

namespace QV {

namespace {

// The name cell's text: one line, centred vertically, no prefix, no ellipsis.
constexpr UINT kNameFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EDITCONTROL;
// A value's text: the same with an ellipsis at the end.
constexpr UINT kValueFormat = kNameFormat | DT_END_ELLIPSIS;

// An empty value gives an empty string. Real numbers keep up to 15 significant digits without
// trailing zeros, so 2.0 becomes "2" and 0.1 stays "0.1"; the buffer has ample room for that, sign
// and exponent included.
std::wstring ValueToText(const PropertyValue& value)
{
    if (const auto* text = std::get_if<std::wstring>(&value))
        return *text;
    if (const auto* number = std::get_if<long long>(&value))
        return std::to_wstring(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        wchar_t buffer[64];
        std::swprintf(buffer, 64, L"%.15g", *real);
        return buffer;
    }
    return {};
}

} // namespace

void DrawPropertyText(CRender& render, HFONT font, const std::wstring& text, RECT rect, UINT format,
                      COLORREF colour)
{
    // Without pixels or a font the text is silently left out, so callers need no check of their
    // own.
    if (!render.GetSurface().HasPixels() || font == nullptr)
        return;
    Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    canvas.SelectFont(font);
    canvas.SetTextColor(colour & 0xFFFFFF);
    canvas.DrawText(text, rect, format);
}

void CProperty::PaintName(PropertyDrawInfo& info)
{
    COLORREF background = info.BackgroundColor;
    COLORREF text = info.TextColor;
    // Disabled is tested first, so a row that is both disabled and selected keeps the normal
    // background.
    if (info.State & ODS_DISABLED) {
        text = info.DisabledTextColor;
    } else if (info.State & ODS_SELECTED) {
        background = info.SelectedBackgroundColor;
        text = info.SelectedTextColor;
    }
    RECT cell = info.Cell;
    // Filled before the indent, so the 2-pixel margin gets the background too.
    info.Render->FillRect(cell, CRender::GetBrush(background));
    cell.left += 2;
    DrawPropertyText(*info.Render, info.ListFont, Name(), cell, kNameFormat, text);
}

// Succeeds for an empty value as well, with empty text.
BOOL CPropertyItem::FormatValue(std::wstring& text) const
{
    text = ValueToText(m_value);
    return TRUE;
}

// Counts wide characters without a terminator, and builds the whole text to do so.
UINT CPropertyItem::FormatValueLength() const { return static_cast<UINT>(ValueToText(m_value).size()); }

BOOL CPropertyItem::ReadValue(PropertyValue* value) const
{
    if (value == nullptr)
        return FALSE;
    *value = m_value;
    return TRUE;
}

// Takes any alternative of the variant, so an assignment can change the type of the row's value.
BOOL CPropertyItem::AssignValue(const PropertyValue& value)
{
    if (&value != &m_value)
        m_value = value;
    return TRUE;
}

void CPropertyItem::PaintValue(PropertyDrawInfo& info)
{
    std::wstring text;
    // A derived row may report that it has no value; nothing is drawn then.
    if (!FormatValue(text))
        return;
    RECT cell = info.Cell;
    cell.left += 2;
    const COLORREF colour = (info.State & ODS_DISABLED) ? info.DisabledTextColor : info.TextColor;
    DrawPropertyText(*info.Render, info.ListFont, text, cell, kValueFormat, colour);
}

std::unique_ptr<CPropertyReadOnlyItem> CPropertyReadOnlyItem::Create(const std::wstring& name,
                                                                     const std::wstring& value)
{
    auto row = std::make_unique<CPropertyReadOnlyItem>(name);
    row->AssignValue(PropertyValue(value));
    return row;
}

void CPropertyReadOnlyItem::PaintValue(PropertyDrawInfo& info)
{
    std::wstring text;
    FormatValue(text);
    RECT cell = info.Cell;
    // The row's own colours win over the list's, except that a disabled row takes the disabled
    // text colour and still keeps its own background. The kListColor marker has its top byte set,
    // so it cannot be mistaken for an ordinary RGB colour.
    const COLORREF background = m_background == kListColor ? info.BackgroundColor : m_background;
    COLORREF colour = m_text == kListColor ? info.TextColor : m_text;
    if (info.State & ODS_DISABLED)
        colour = info.DisabledTextColor;
    info.Render->FillRect(cell, CRender::GetBrush(background));
    // The whole icon is scaled to 16 by 16, whatever its size. With the cell's left edge at 10 it
    // covers 12 to 28, and the text starts at 32 instead of 12.
    if (m_icon != nullptr) {
        const RECT source{0, 0, m_icon->GetWidth(), m_icon->GetHeight()};
        const RECT target{cell.left + 2, cell.top + 2, cell.left + 2 + kSmallIconSize, cell.top + 2 + kSmallIconSize};
        info.Render->StretchPage(source, target, *m_icon);
        cell.left += kSmallIconSize + 4;
    }
    cell.left += 2;
    DrawPropertyText(*info.Render, info.ListFont, text, cell, m_textFormat, colour);
}

std::unique_ptr<CCategoryProperty> CCategoryProperty::Create(const std::wstring& name)
{
    return std::make_unique<CCategoryProperty>(name);
}

void CCategoryProperty::PaintName(PropertyDrawInfo& info)
{
    // Works on a copy, so the caller's record keeps its list font.
    PropertyDrawInfo bold = info;
    bold.ListFont = info.CategoryFont;
    CProperty::PaintName(bold);
}

// Only asks the owner for the change; m_expanded is read here to choose the call and is not
// altered by this method. Other actions, and a row without an owner, do nothing but still return
// TRUE.
BOOL CCategoryProperty::OnAction(UINT action, intptr_t)
{
    if ((action == PACT_EXPAND || action == PACT_DBLCLICK || action == PACT_SPACE) && Owner() != nullptr) {
        if (m_expanded)
            Owner()->CollapseCategory(this);
        else
            Owner()->ExpandCategory(this);
    }
    return TRUE;
}

} // namespace QV
