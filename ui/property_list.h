// The decisions of the property list control, apart from its window: the
// rows it owns in list order, the selection, the divider and its drag, the
// collapsing and expanding of categories, the actions sent to rows, the
// notifications to the parent and the painting of one row. The window
// (ui/wx/controls/property_list_ctrl.h) feeds it its events and fills the host.
#pragma once

#include <memory>
#include <vector>

#include "imaging/render.h"
#include "platform/font.h"
#include "ui/property.h"
#include "ui/virtual_keys.h"

namespace QV {

// Notification codes to the parent.
constexpr int PLN_SELCHANGE = -3001;
constexpr int PLN_COLLAPSE = -3004;
constexpr int PLN_EXPAND = -3005;
constexpr int PLN_LBUTTONDOWN = -3007;
constexpr int PLN_DBLCLICK = -3008;

// The width of the expander gutter of the categorized style.
constexpr int kPropertyGutter = 16;
// How far inside the client area a dragged divider stays.
constexpr int kDividerMargin = 10;

// The list reacts to VK_TAB, VK_SPACE and VK_F2 (ui/virtual_keys.h).

// What the list model needs of its window.
class IPropertyListHost {
public:
    virtual ~IPropertyListHost() = default;
    // The parent's notification; a non-zero answer means the parent dealt with it.
    virtual int Notify(int code, IProperty* row) = 0;
    // The rows, the selection or the divider changed: show them again.
    virtual void Invalidate() = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetFocus() = 0;
    virtual RECT GetClientRect() const = 0;
    // The list-box rectangle of the entry.
    virtual RECT GetItemRect(int index) const = 0;
    // The inverted band of the divider drag at x, or none for 0.
    virtual void ShowDragLine(int x) = 0;
};

// The colours and font the list draws with, read from the desktop and the parent.
struct PropertyListAppearance {
    COLORREF Text;             // COLOR_WINDOWTEXT
    COLORREF Background;       // COLOR_WINDOW
    COLORREF SelectedText;     // COLOR_HIGHLIGHTTEXT
    COLORREF SelectedBackground;  // COLOR_HIGHLIGHT
    COLORREF Border;           // COLOR_BTNFACE
    COLORREF DisabledText;     // COLOR_GRAYTEXT
    LOGFONTW Font;             // the parent's font, or the default interface font
};

class PropertyListModel : public IPropertyOwner {
public:
    explicit PropertyListModel(IPropertyListHost& host);
    ~PropertyListModel() override;
    PropertyListModel(const PropertyListModel&) = delete;
    PropertyListModel& operator=(const PropertyListModel&) = delete;

    // Appends the row and owns it from then on; null for a null row.
    IProperty* AddItem(std::unique_ptr<IProperty> row);
    // Deletes every row, the held rows of collapsed categories with them.
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    IProperty* GetRow(int index) const;
    int GetCurSel() const { return m_curSel; }
    // The index of the row in the list, or -1.
    int FindRow(const IProperty* row) const;

    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetStyle() const { return m_style; }
    int GetDivider() const { return m_divider; }
    // x of the divider line in client coordinates (gutter plus divider).
    int GetDividerX() const { return Gutter() + m_divider; }
    int GetDragStart() const { return m_dragStart; }
    int GetDragLine() const { return m_dragLine; }
    const PropertyDrawInfo& GetDrawInfo() const { return m_drawInfo; }
    // The height of every row: the list font's cell height + 3.
    int GetRowHeight() const { return m_drawInfo.TextHeight + 3; }
    int GetEditorRow() const { return m_editorRow; }

    // Rebuilds fonts, colours and metrics (WM_SETTINGCHANGE).
    void OnSettingChange(const PropertyListAppearance& appearance);
    // The list's client area changed size (WM_SIZE).
    void OnSize(int clientWidth);
    // The selection moved to the index (LBN_SELCHANGE): by the keyboard, or
    // by a click through OnLButtonDown.
    void OnSelChange(int index);
    // x is in client coordinates, hit the entry under the mouse (-1 for none),
    // param the mouse message's packed position.
    void OnLButtonDown(int x, int hit, intptr_t param);
    void OnLButtonDblClk(int hit, intptr_t param);
    // True when the move was handled (a drag is running).
    bool OnMouseMove(int x);
    void OnLButtonUp(int x);
    // True when the size cursor is to show at x.
    bool WantsSizeCursor(int x) const { return x == GetDividerX(); }
    // The list box processes the key afterwards in every case.
    void OnKeyDown(UINT key);
    // False when the character gets the default processing.
    bool OnChar(wchar_t character);
    // Scrolling and the wheel close the editor.
    void OnScroll() { CloseEditor(); }
    void OnDestroy();

    // Paints the entry into the render over the item rectangle, the way
    // WM_DRAWITEM does; selected is the list box's state of the entry.
    void PaintRow(CRender& render, int index, const RECT& item, bool selected);

    void ExpandCategory(IProperty* category) override;
    void CollapseCategory(IProperty* category) override;

private:
    int Gutter() const { return (m_style & PLS_CATEGORIZED) ? kPropertyGutter : 0; }
    int ClampToClient(int x) const;
    std::unique_ptr<IProperty> DeleteEntry(int index);
    void InsertEntry(int index, std::unique_ptr<IProperty> row);
    void SelectionChanged();
    void OpenEditor(int index);
    void CloseEditor();
    // Clicks go to the row that the list box selected.
    void SelectHit(int hit);

    IPropertyListHost& m_host;
    std::vector<std::unique_ptr<IProperty>> m_entries;
    int m_curSel = -1;
    PropertyDrawInfo m_drawInfo;
    std::unique_ptr<IPropertyEditor> m_editor;
    int m_editorRow = -1;
    DWORD m_style = 0;
    std::unique_ptr<Platform::Font> m_listFont;
    std::unique_ptr<Platform::Font> m_categoryFont;
    int m_dragStart = 0;
    int m_dragLine = 0;
    int m_divider = 0;
};

} // namespace QV
