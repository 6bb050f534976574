// The property list's rows, selection, divider and categories.
#include "ui/property_list.h"

#include <algorithm>

#include "platform/text_canvas.h"

namespace QV {

// Only a reference is kept, so the host must outlive the model.
PropertyListModel::PropertyListModel(IPropertyListHost& host) : m_host(host) {}

PropertyListModel::~PropertyListModel() = default;

// A null row is refused before anything changes. The returned pointer stays valid as the list
// grows, because the vector moves its owning pointers and not the rows.
IProperty* PropertyListModel::AddItem(std::unique_ptr<IProperty> row)
{
    if (!row)
        return nullptr;
    row->AttachOwner(this, 0);
    m_entries.push_back(std::move(row));
    m_host.Invalidate();
    return m_entries.back().get();
}

void PropertyListModel::ResetContent()
{
    // The editor was made by one of the rows, so it closes before they are deleted. The selection
    // is then cleared without a PLN_SELCHANGE.
    CloseEditor();
    m_entries.clear();
    m_curSel = -1;
    m_host.Invalidate();
}

// An index out of range gives null, which lets the event handlers pass m_curSel while it is -1 and
// test only the result.
IProperty* PropertyListModel::GetRow(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

// Rows held by a collapsed category are not in m_entries, so they give -1 until the category is
// expanded.
int PropertyListModel::FindRow(const IProperty* row) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].get() == row)
            return i;
    return -1;
}

void PropertyListModel::OnSettingChange(const PropertyListAppearance& appearance)
{
    // The style is copied here, so SetStyle has to come before this call for rows to find it in
    // their draw info.
    m_drawInfo.Style = m_style;
    m_drawInfo.TextColor = appearance.Text;
    m_drawInfo.BackgroundColor = appearance.Background;
    m_drawInfo.SelectedTextColor = appearance.SelectedText;
    m_drawInfo.SelectedBackgroundColor = appearance.SelectedBackground;
    m_drawInfo.BorderColor = appearance.Border;
    m_drawInfo.BorderPenColor = appearance.Border;
    m_drawInfo.DisabledTextColor = appearance.DisabledText;

    m_listFont = std::make_unique<Platform::Font>(appearance.Font);
    LOGFONTW category = appearance.Font;
    category.lfWeight += FW_BOLD;
    m_categoryFont = std::make_unique<Platform::Font>(category);
    // The draw info only borrows the fonts. These pointers must be set again whenever the owning
    // members are replaced, or rows would draw with deleted fonts.
    m_drawInfo.ListFont = m_listFont.get();
    m_drawInfo.CategoryFont = m_categoryFont.get();

    // The cell height of the list font, as the text metrics give it.
    CRender render;
    const RECT bounds{0, 0, 100, 100};
    // If the render cannot be created the height stays 0, and GetRowHeight then answers 3.
    m_drawInfo.TextHeight = 0;
    if (render.Create(bounds, nullptr)) {
        Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
        canvas.SelectFont(m_listFont.get());
        RECT needed = bounds;
        canvas.DrawText(L"Xg", needed, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        m_drawInfo.TextHeight = needed.bottom - needed.top;
    }
    m_host.Invalidate();
}

// Puts the divider back to the middle, dropping any dragged position and any drag under way. The
// divider counts from the gutter: a width of 200 gives 100, and in the categorized style the line
// is at x = 116. SelectionChanged then reopens the editor at its new place and also notifies the
// parent.
void PropertyListModel::OnSize(int clientWidth)
{
    CloseEditor();
    m_divider = clientWidth / 2;
    m_dragStart = 0;
    if (m_dragLine != 0) {
        m_dragLine = 0;
        m_host.ShowDragLine(0);
    }
    SelectionChanged();
}

void PropertyListModel::OnSelChange(int index)
{
    m_curSel = index >= 0 && index < GetCount() ? index : -1;
    SelectionChanged();
}

void PropertyListModel::SelectionChanged()
{
    IProperty* row = GetRow(m_curSel);
    if (row != nullptr) {
        // Categories and disabled rows get neither an editor nor PACT_ACTIVATE. The parent is told
        // last, with a null row when nothing is selected.
        if (row->RowKind() != PROPKIND_CATEGORY && row->Enabled()) {
            OpenEditor(m_curSel);
            row->OnAction(PACT_ACTIVATE, 0);
        } else {
            CloseEditor();
        }
    }
    m_host.Notify(PLN_SELCHANGE, row);
}

// Closes the previous editor first, so there is at most one, and opens a new one only for the
// selected, enabled row.
void PropertyListModel::OpenEditor(int index)
{
    CloseEditor();
    IProperty* row = GetRow(index);
    if (row == nullptr || index != m_curSel || !row->Enabled())
        return;
    RECT cell = m_host.GetItemRect(index);
    // With a gutter of 16 and a divider of 100 the editor starts 117 pixels into the row, just
    // right of the divider line. The inset at the bottom leaves the row's separator line
    // uncovered.
    cell.left += Gutter() + m_divider + 1;
    cell.top += 1;
    cell.bottom -= 1;
    m_editor = row->CreateEditor(*this, cell);
    // A row may give no editor. m_editorRow then stays -1 and PaintRow goes on painting the value.
    if (m_editor) {
        m_editor->Show();
        m_editorRow = index;
    }
}

void PropertyListModel::CloseEditor()
{
    if (m_editor) {
        // Focus goes back to the list only if the editor had it, and before the editor is closed,
        // while it can still be asked.
        if (m_editor->HasFocus())
            m_host.SetFocus();
        m_editor->PostClose();
        m_editor.reset();
    }
    m_editorRow = -1;
}

// A hit on the row already selected does nothing, so its editor stays open and the parent gets no
// second PLN_SELCHANGE.
void PropertyListModel::SelectHit(int hit)
{
    if (hit < 0 || hit >= GetCount() || hit == m_curSel)
        return;
    m_curSel = hit;
    m_host.Invalidate();
    SelectionChanged();
}

int PropertyListModel::ClampToClient(int x) const
{
    const RECT client = m_host.GetClientRect();
    // A client area 200 wide keeps x within 10 to 190. Below a width of 20 the limits cross and
    // the left one wins, as the outer max.
    return std::max(client.left + kDividerMargin, std::min(x, client.right - kDividerMargin));
}

void PropertyListModel::OnLButtonDown(int x, int hit, intptr_t param)
{
    if (!m_host.HasFocus())
        m_host.SetFocus();
    SelectHit(hit);
    // The divider is one pixel wide for the mouse.
    if (x == GetDividerX())
        m_dragStart = x;
    IProperty* row = GetRow(m_curSel);
    // A non-zero answer keeps the click from the row, but a drag begun above goes on.
    if (row == nullptr || m_host.Notify(PLN_LBUTTONDOWN, row) != 0)
        return;
    // A click in the gutter sends PACT_EXPAND even to a disabled row; elsewhere only enabled rows
    // get the click.
    if ((m_style & PLS_CATEGORIZED) && x < kPropertyGutter)
        row->OnAction(PACT_EXPAND, 0);
    else if (row->Enabled())
        row->OnAction(PACT_CLICK, param);
}

void PropertyListModel::OnLButtonDblClk(int hit, intptr_t param)
{
    SelectHit(hit);
    IProperty* row = GetRow(m_curSel);
    if (row == nullptr || m_host.Notify(PLN_DBLCLICK, row) != 0)
        return;
    if (row->Enabled())
        row->OnAction(PACT_DBLCLICK, param);
}

// Moves only the drag line; the divider itself keeps its value until OnLButtonUp.
bool PropertyListModel::OnMouseMove(int x)
{
    if (m_dragStart < 1)
        return false;
    x = ClampToClient(x);
    if (x != m_dragLine) {
        m_dragLine = x;
        m_host.ShowDragLine(x);
    }
    return true;
}

void PropertyListModel::OnLButtonUp(int x)
{
    x = ClampToClient(x);
    const bool dragging = m_dragStart >= 1;
    if (dragging) {
        // With a gutter of 16 and a divider of 100, a drag from 116 released at 150 gives 134,
        // which puts the line at 150.
        m_divider += x - m_dragStart;
        m_host.Invalidate();
    }
    m_dragStart = 0;
    if (m_dragLine != 0) {
        m_dragLine = 0;
        m_host.ShowDragLine(0);
    }
    // The drag state is already cleared here. Selecting again reopens the editor at the moved
    // divider.
    if (dragging)
        SelectionChanged();
}

void PropertyListModel::OnKeyDown(UINT key)
{
    IProperty* row = GetRow(m_curSel);
    if (row == nullptr)
        return;
    if (key == VK_TAB)
        row->OnAction(PACT_TAB, 0);
    else if ((key == VK_SPACE || key == VK_F2) && row->Enabled())
        row->OnAction(PACT_SPACE, 0);
}

bool PropertyListModel::OnChar(wchar_t character)
{
    if (character < 32)
        return false;
    // Space is consumed here because OnKeyDown has already acted on VK_SPACE.
    if (character == 32)
        return true;
    IProperty* row = GetRow(m_curSel);
    if (row != nullptr && row->Enabled()) {
        // The editor may have been closed, by scrolling for instance; typing opens it again, and
        // the row gets PACT_SPACE before the character is passed on.
        if (m_editorRow != m_curSel)
            OpenEditor(m_curSel);
        if (m_editor && m_editorRow == m_curSel) {
            row->OnAction(PACT_SPACE, 0);
            m_editor->SendChar(character);
        }
    }
    return true;
}

void PropertyListModel::OnDestroy()
{
    CloseEditor();
    ResetContent();
}

// Hands ownership to the caller; the index must be valid. The selection follows its row: removing
// row 2 turns a selection of 5 into 4, and removing the selected row gives -1 without a
// notification.
std::unique_ptr<IProperty> PropertyListModel::DeleteEntry(int index)
{
    auto at = m_entries.begin() + index;
    std::unique_ptr<IProperty> row = std::move(*at);
    m_entries.erase(at);
    if (m_curSel == index)
        m_curSel = -1;
    else if (m_curSel > index)
        --m_curSel;
    return row;
}

// The index may equal the count, which appends. A selection at or after it moves down with its
// row, while -1 stays as it is.
void PropertyListModel::InsertEntry(int index, std::unique_ptr<IProperty> row)
{
    m_entries.insert(m_entries.begin() + index, std::move(row));
    if (m_curSel >= index)
        ++m_curSel;
}

void PropertyListModel::ExpandCategory(IProperty* category)
{
    auto* heading = dynamic_cast<CCategoryProperty*>(category);
    const int index = FindRow(category);
    if (heading == nullptr || index < 0)
        return;
    // This reference survives the insertions, since the vector may move its pointers but the
    // heading itself stays put.
    auto& held = heading->HeldRows();
    int at = index + 1;
    // For a heading at 3 with two held rows, they land at 4 and 5, and a selection at 6 becomes 8.
    for (auto& row : held)
        InsertEntry(at++, std::move(row));
    // The moved-from pointers are null and must go, or the next collapse would append its rows
    // after them.
    held.clear();
    heading->SetExpanded(true);
    m_host.Invalidate();
    m_host.Notify(PLN_EXPAND, category);
}

void PropertyListModel::CollapseCategory(IProperty* category)
{
    auto* heading = dynamic_cast<CCategoryProperty*>(category);
    const int index = FindRow(category);
    if (heading == nullptr || index < 0)
        return;
    // DeleteEntry does not shift m_editorRow, so the editor has to be closed before rows are taken
    // out.
    CloseEditor();
    // Each removal pulls the next row up to index + 1, so the index stays fixed and the held rows
    // keep their order. It stops at the next category or the end of the list.
    while (index + 1 < GetCount() && GetRow(index + 1)->RowKind() != PROPKIND_CATEGORY)
        heading->HeldRows().push_back(DeleteEntry(index + 1));
    heading->SetExpanded(false);
    m_host.Invalidate();
    m_host.Notify(PLN_COLLAPSE, category);
}

void PropertyListModel::PaintRow(CRender& render, int index, const RECT& item, bool selected)
{
    IProperty* row = GetRow(index);
    if (row == nullptr)
        return;
    // A copy for this row, so that its state and cells do not carry over to the next one.
    PropertyDrawInfo info = m_drawInfo;
    info.Render = &render;
    info.State = selected ? ODS_SELECTED : 0;
    if (index == m_editorRow)
        info.State |= ODS_EDITING;
    // The selection shows only while the list has the keyboard focus.
    if (!m_host.HasFocus())
        info.State &= ~ODS_SELECTED;

    // The list box's own background under the gutter, as its erase leaves it.
    render.FillRect(item, CRender::GetBrush(m_drawInfo.BackgroundColor));
    const HPEN border = CRender::GetPen(m_drawInfo.BorderPenColor);
    const int left = item.left;
    const int top = item.top;
    const int bottom = item.bottom;
    int x = left;
    if (m_style & PLS_CATEGORIZED) {
        render.Line(left + 15, top, left + 15, bottom, border);
        if (row->RowKind() == PROPKIND_CATEGORY) {
            const int middle = top + (bottom - top) / 2;
            const HPEN black = CRender::GetPen(0);
            render.Rectangle(RECT{left + 4, middle - 4, left + 13, middle + 5}, black);
            render.Line(left + 6, middle, left + 11, middle, black);
            const auto* heading = dynamic_cast<const CCategoryProperty*>(row);
            // The horizontal bar alone is a minus; a collapsed heading gets the upright too,
            // making a plus.
            if (heading != nullptr && !heading->IsExpanded())
                render.Line(left + 8, middle - 2, left + 8, middle + 3, black);
        }
        x = left + kPropertyGutter;
    }

    info.Cell = RECT{x, top, x + m_divider, bottom};
    row->PaintName(info);
    // The editor covers the value cell of its own row, so that value is not painted.
    if (index != m_editorRow) {
        info.Cell = RECT{x + m_divider + 1, top, item.right, bottom};
        // Filling the cell after PaintName covers whatever the name drew beyond the divider.
        render.FillRect(info.Cell, CRender::GetBrush(m_drawInfo.BackgroundColor));
        if (!row->Enabled())
            info.State |= ODS_DISABLED;
        row->PaintValue(info);
    }
    render.Line(x, bottom - 1, item.right, bottom - 1, border);
    render.Line(x + m_divider, top, x + m_divider, bottom - 1, border);
}

} // namespace QV
