// The rows of the property list: the row interface, the common base with a
// name, value rows (editable in principle, read-only in this program) and
// category rows that hold their rows while collapsed. Rows paint themselves
// into the list's renderer through the drawing record the list fills in.
// Made by the pages that show metadata; the list owns them once added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "imaging/render.h"
#include "platform/font.h"
#include "platform/win_types.h"

namespace QV {

class Page;

// A value of a row: empty, text, integer or real number (the value types the
// metadata pages and any editor need).
using PropertyValue = std::variant<std::monostate, std::wstring, long long, double>;

// Item states of a painted row.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
// The row has the open in-place editor.
constexpr UINT ODS_EDITING = 0x1000;

// Style flags of the list.
constexpr DWORD PLS_CATEGORIZED = 0x0001;

// The painting record. The list keeps one and hands each row a copy with the
// renderer, the cell and the state filled in.
struct PropertyDrawInfo {
    CRender* Render = nullptr;
    RECT Cell{};
    UINT State = 0;
    HFONT ListFont = nullptr;
    HFONT CategoryFont = nullptr;
    COLORREF BorderPenColor = 0;
    COLORREF TextColor = 0;
    COLORREF BackgroundColor = 0;
    COLORREF SelectedTextColor = 0;
    COLORREF SelectedBackgroundColor = 0;
    COLORREF BorderColor = 0;
    COLORREF DisabledTextColor = 0;
    // The height of the list font's character cell (tmHeight).
    int TextHeight = 0;
    DWORD Style = 0;
};

// What a row can ask of the list that holds it.
class IPropertyOwner {
public:
    virtual ~IPropertyOwner() = default;
    // Shows the category's held rows again under it, or takes them away.
    virtual void ExpandCategory(class IProperty* category) = 0;
    virtual void CollapseCategory(class IProperty* category) = 0;
};

// An in-place editor window over a row's value cell.
class IPropertyEditor {
public:
    virtual ~IPropertyEditor() = default;
    // Shown without moving, sizing or activating it.
    virtual void Show() = 0;
    // Whether the keyboard focus is inside the editor.
    virtual bool HasFocus() const = 0;
    // Closes the window later (posted); this object may go at once.
    virtual void PostClose() = 0;
    virtual void SendChar(wchar_t character) = 0;
};

// Actions passed to IProperty::OnAction.
enum PropertyAction : UINT {
    PACT_ACTIVATE = 1,    // the row became the selected row
    PACT_EXPAND = 2,      // click in the expander gutter
    PACT_CLICK = 3,       // left click elsewhere in the row
    PACT_DBLCLICK = 4,    // double click
    PACT_TAB = 6,         // the Tab key
    PACT_SPACE = 7,       // Space, F2 or a typed character
};

// Kinds of row.
constexpr BYTE PROPKIND_CATEGORY = 1;
constexpr BYTE PROPKIND_VALUE = 2;

class IProperty {
public:
    virtual ~IProperty() = default;
    virtual BYTE RowKind() const = 0;
    virtual void AttachOwner(IPropertyOwner* list, intptr_t data) = 0;
    virtual const std::wstring& Name() const = 0;
    // Enabled exactly when the argument is 1.
    virtual void Enable(BOOL enable) = 0;
    virtual BOOL Enabled() const = 0;
    virtual void SetUserData(intptr_t data) = 0;
    virtual intptr_t UserData() const = 0;
    virtual void PaintName(PropertyDrawInfo& info) = 0;
    virtual void PaintValue(PropertyDrawInfo& info) = 0;
    // An editor over the value cell, or none.
    virtual std::unique_ptr<IPropertyEditor> CreateEditor(IPropertyOwner& list, const RECT& cell) = 0;
    virtual BOOL OnAction(UINT action, intptr_t param) = 0;
    // The value as text; false when it has none.
    virtual BOOL FormatValue(std::wstring& text) const = 0;
    virtual UINT FormatValueLength() const = 0;
    // Copies the value out; false for a null pointer.
    virtual BOOL ReadValue(PropertyValue* value) const = 0;
    virtual BOOL CommitEditor(IPropertyEditor& editor) = 0;
    virtual BOOL AssignValue(const PropertyValue& value) = 0;
};

// The base of all rows: owner, name, enabled flag and user data.
class CProperty : public IProperty {
public:
    explicit CProperty(std::wstring name) : m_name(std::move(name)) {}

    void AttachOwner(IPropertyOwner* list, intptr_t) override { m_owner = list; }
    const std::wstring& Name() const override { return m_name; }
    void Enable(BOOL enable) override { m_enabled = enable == 1; }
    BOOL Enabled() const override { return m_enabled; }
    void SetUserData(intptr_t data) override { m_userData = data; }
    intptr_t UserData() const override { return m_userData; }
    // The name in the cell, 2 pixels in, in the state's colours.
    void PaintName(PropertyDrawInfo& info) override;
    void PaintValue(PropertyDrawInfo&) override {}
    std::unique_ptr<IPropertyEditor> CreateEditor(IPropertyOwner&, const RECT&) override { return nullptr; }
    BOOL OnAction(UINT, intptr_t) override { return TRUE; }
    BOOL FormatValue(std::wstring&) const override { return FALSE; }
    UINT FormatValueLength() const override { return 0; }
    BOOL ReadValue(PropertyValue*) const override { return FALSE; }
    BOOL CommitEditor(IPropertyEditor&) override { return FALSE; }
    BOOL AssignValue(const PropertyValue&) override { return FALSE; }

protected:
    IPropertyOwner* Owner() const { return m_owner; }

private:
    IPropertyOwner* m_owner = nullptr;
    std::wstring m_name;
    bool m_enabled = true;
    intptr_t m_userData = 0;
};

// A row with a value.
class CPropertyItem : public CProperty {
public:
    using CProperty::CProperty;

    BYTE RowKind() const override { return PROPKIND_VALUE; }
    BOOL FormatValue(std::wstring& text) const override;
    UINT FormatValueLength() const override;
    BOOL ReadValue(PropertyValue* value) const override;
    BOOL AssignValue(const PropertyValue& value) override;
    // The value's text, transparently, 2 pixels in.
    void PaintValue(PropertyDrawInfo& info) override;

protected:
    PropertyValue m_value;
};

// The value row of the metadata pages: text with its own format flags,
// colours and an optional icon.
class CPropertyReadOnlyItem : public CPropertyItem {
public:
    // A colour that means "the list's colour".
    static constexpr COLORREF kListColor = 0xFFFFFFFF;

    using CPropertyItem::CPropertyItem;
    static std::unique_ptr<CPropertyReadOnlyItem> Create(const std::wstring& name, const std::wstring& value);

    void SetTextFormat(UINT format) { m_textFormat = format; }
    // Drawn before the value in the small-icon size; not owned.
    void SetIcon(const Page* icon) { m_icon = icon; }
    void SetBkColor(COLORREF colour) { m_background = colour; }
    void SetTextColor(COLORREF colour) { m_text = colour; }

    void PaintValue(PropertyDrawInfo& info) override;

private:
    UINT m_textFormat = 0xA824;  // single line, centred vertically, no prefix, edit control, end ellipsis
    const Page* m_icon = nullptr;
    COLORREF m_background = kListColor;
    COLORREF m_text = kListColor;
};

// A group heading. While expanded its rows are the list's rows after it up
// to the next category; while collapsed it holds them.
class CCategoryProperty : public CProperty {
public:
    using CProperty::CProperty;
    static std::unique_ptr<CCategoryProperty> Create(const std::wstring& name);

    BYTE RowKind() const override { return PROPKIND_CATEGORY; }
    // The name in the category font.
    void PaintName(PropertyDrawInfo& info) override;
    void PaintValue(PropertyDrawInfo&) override {}
    // Gutter click, double click and keyboard activation toggle the category.
    BOOL OnAction(UINT action, intptr_t param) override;

    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }
    // The held rows, in their order in the list.
    std::vector<std::unique_ptr<IProperty>>& HeldRows() { return m_held; }

private:
    std::vector<std::unique_ptr<IProperty>> m_held;
    bool m_expanded = true;
};

// The small-icon size (SM_CXSMICON × SM_CYSMICON).
constexpr int kSmallIconSize = 16;

// Draws text into the render with the font and DrawText flags, in the
// colour, transparently.
void DrawPropertyText(CRender& render, HFONT font, const std::wstring& text, RECT rect, UINT format,
                      COLORREF colour);

} // namespace QV
