/*
 * Measures and paints the text frames, and turns a button release over them into a command to the
 * parent or a call to the listener. The concrete frame gives its font kind at each measuring and
 * drawing, so a hover change shows at the next painting. Layout sets rect, which both the drawing
 * and the click tests read, so it has to run before them.
 */
#include "ui/frames/frame_text.h"

#include "imaging/render.h"
#include "imaging/render_colors.h"

template <class T>
SIZE FrameTextT<T>::MeasureAt(int width, QV::CRender& render)
{
    const RECT measured = render.MeasureText(RECT{0, 0, width, 1000}, text, FontKind(), style);
    return SIZE{measured.right - measured.left, measured.bottom - measured.top};
}

template <class T>
void FrameTextT<T>::Render(QV::CRender& render)
{
    render.DrawText(rect, text, FontKind(), style, QV::RenderColors.BackgroundText);
}

// MeasureAt and Render are defined only in this source file, so a new frame type built on
// FrameTextT needs a line here or it will not link.
template class FrameTextT<FrameText>;
template class FrameTextT<FrameTitle>;
template class FrameTextT<FrameLink>;
template class FrameTextT<FrameEditableText>;

FrameText::FrameText(IFrameParent* parent, std::wstring text)
    : FrameTextT<FrameText>(parent, std::move(text), kTextStyleWrap)
{
}

FrameTitle::FrameTitle(IFrameParent* parent, std::wstring text)
    : FrameTextT<FrameTitle>(parent, std::move(text), kTextStyleEllipsis)
{
}

FrameLink::FrameLink(IFrameParent* parent, std::wstring text, int style)
    : FrameHover<FrameTextT<FrameLink>, 1>(parent, std::move(text), style)
{
}

FrameTextCommand::FrameTextCommand(IFrameParent* parent, std::wstring text, int commandId)
    : FrameLink(parent, std::move(text), kTextStyleSingleLine), commandId(commandId)
{
}

void FrameTextCommand::OnLButtonUp(const POINT& point)
{
    // The button-up walk calls every shown frame, not just the one under the mouse, so each must
    // test the point itself.
    if (QV::PtInRect(rect, point))
        parent->SendCommand(commandId);
}

FrameLinkCommand::FrameLinkCommand(IFrameParent* parent, std::wstring text) : FrameLink(parent, std::move(text)) {}

void FrameLinkCommand::OnLButtonUp(const POINT& point)
{
    if (QV::PtInRect(rect, point))
        parent->SendCommand(commandId);
}

FrameEditableText::FrameEditableText(IFrameParent* parent, IChange* change)
    : FrameHover<FrameTextT<FrameEditableText>, 1>(parent, std::wstring(), kTextStyleWrap), change(change)
{
}

// Measures the display text, since the base layout would give an empty description no room to
// click.
void FrameEditableText::Layout(WindowPosList&, QV::CRender& render, const RECT& available)
{
    rect = render.MeasureText(available, GetDisplayText(), FontKind(), style);
}

void FrameEditableText::Render(QV::CRender& render)
{
    render.DrawText(rect, GetDisplayText(), FontKind(), style, QV::RenderColors.BackgroundText);
}

void FrameEditableText::OnLButtonUp(const POINT& point)
{
    if (change != nullptr && QV::PtInRect(rect, point))
        change->OnClick(*this);
}
