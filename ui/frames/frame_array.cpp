/*
 * Lays out child frames by handing each one the space that is left and then moving a cursor past
 * the rectangle it took. The children list sets the order of layout and of visitor walks, while
 * ownership is kept apart in m_owned.
 */
#include "ui/frames/frame_array.h"

#include <algorithm>

#include "imaging/render.h"
#include "ui/frames/frame_text.h"
#include "ui/frames/frame_visitor.h"

namespace {

constexpr int kStackGap = 2;
constexpr int kLinkGap = 8;

} // namespace

FrameArray::FrameArray(IFrameParent* parent) : Frame(parent) {}

void FrameArray::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    for (Frame* child : children)
        child->Accept(visitor);
    visitor.Leave(*this);
}

void FrameArray::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    rect = available;
    RECT cursor = available;
    for (Frame* child : children) {
        // A hidden child takes no space or gap and keeps its old rectangle.
        if (!child->visible)
            continue;
        child->Layout(list, render, cursor);
        // From top 0, heights 20 and 30 put the children at 0 and 22 and end the cursor at 54, so
        // the array's height includes a gap after the last child.
        cursor.top = child->rect.bottom + kStackGap;
    }
    rect.bottom = cursor.top;
}

FrameTextCommand* FrameArray::AddTextCommand(std::wstring text, int commandId)
{
    return Adopt(std::make_unique<FrameTextCommand>(parent, std::move(text), commandId));
}

void FrameArray::DeleteAll()
{
    // The list goes first, so that it never holds pointers to deleted frames.
    children.clear();
    m_owned.clear();
}

void FrameLinkBar::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    rect = available;
    RECT cursor = available;
    LONG lowest = available.top;
    for (Frame* child : children) {
        child->Layout(list, render, cursor);
        // The width is known only after the child's layout, so it is shifted afterwards: one laid
        // at 0–50 in a space ending at 200 moves to 150–200, and the next must end at 142.
        child->rect = QV::OffsetRect(child->rect, cursor.right - child->rect.right, 0);
        cursor.right = child->rect.left - kLinkGap;
        lowest = std::max(lowest, child->rect.bottom);
    }
    rect.left = cursor.right;
    rect.bottom = lowest;
}

void FrameLinkBar::Erase(QV::CRender& render)
{
    if (children.size() < 2)
        return;
    for (std::size_t i = 1; i < children.size(); ++i) {
        // Child i lies left of child i - 1, so half a gap past its right edge is the middle
        // between them.
        const LONG x = children[i]->rect.right + kLinkGap / 2;
        render.DrawLine(x, rect.top, x, rect.bottom);
    }
}
