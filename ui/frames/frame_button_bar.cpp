/*
 * Lines up square buttons from the bottom right corner leftwards, the first child being the
 * rightmost. Hover and press state, kept by the base templates, decides the background, the
 * picture's offset, the tooltip and whether a release sends the command.
 */
#include "ui/frames/frame_button_bar.h"

#include <algorithm>

#include "base/color_helpers.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"

FrameButtonBar::FrameButton::FrameButton(IFrameParent* parent, int commandId, int imageIndex)
    : FrameTracking<FrameHover<Frame, 1>, 1>(parent), commandId(commandId), imageIndex(imageIndex)
{
}

void FrameButtonBar::FrameButton::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    rect = RECT{available.right - kSize, available.bottom - kSize, available.right, available.bottom};
}

void FrameButtonBar::FrameButton::Erase(QV::CRender& render)
{
    if (!hover && !pressed)
        return;
    const COLORREF highlight = QV::RenderColors.Highlight;
    render.FillRectWithFrame(highlight, rect, QV::ContrastColor(highlight, 32));
}

void FrameButtonBar::FrameButton::Render(QV::CRender& render)
{
    // A pressed button's picture moves one pixel right and down.
    const int offset = pressed ? 3 : 2;
    parent->DrawCommandImage(render, imageIndex, rect.left + offset, rect.top + offset);
}

void FrameButtonBar::FrameButton::GetToolTip(int& id, bool& found)
{
    // Only a hovered button answers, so the others leave the caller's values alone.
    if (!hover)
        return;
    id = commandId;
    found = true;
}

void FrameButtonBar::FrameButton::OnLButtonUp(const POINT& point)
{
    // A press must be under way and the release must fall inside, so dragging off the button
    // cancels the command; the press is ended either way.
    if (pressed && QV::PtInRect(rect, point))
        parent->SendCommand(commandId);
    EndPress();
}

FrameButtonBar::FrameButton* FrameButtonBar::AddButton(int commandId, int imageIndex)
{
    return Adopt(std::make_unique<FrameButton>(parent, commandId, imageIndex));
}

void FrameButtonBar::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    rect = available;
    RECT cursor = available;
    LONG highest = available.bottom;
    for (Frame* button : children) {
        button->Layout(list, render, cursor);
        // The next button ends where this one starts, with no gap.
        cursor.right = button->rect.left;
        highest = std::min(highest, button->rect.top);
    }
    // The bar shrinks to what its buttons cover; without buttons it is an empty rectangle in the
    // bottom right corner.
    rect.left = cursor.right;
    rect.top = highest;
}
