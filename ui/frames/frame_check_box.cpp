/*
 * Draws a flat check box with a wrapped label and flips the caller's bool on a mouse release over
 * it. The bool is read at each paint, so a change made elsewhere shows at the next repaint.
 */
#include "ui/frames/frame_check_box.h"

#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "ui/frames/frame_text.h"

FrameCheckBox::FrameCheckBox(IFrameParent* parent, bool* value, std::wstring label)
    : Frame(parent), value(value), label(std::move(label))
{
}

void FrameCheckBox::Layout(WindowPosList&, QV::CRender& render, const RECT& available)
{
    // The label wraps in the width right of the indent, and its measured height plus 4 becomes the
    // frame's height: a text 30 high gives 34.
    const RECT text = render.MeasureText(RECT{available.left + kLabelIndent, available.top, available.right,
                                              available.bottom},
                                         label, kFontPlain, kTextStyleWrap);
    rect = available;
    rect.bottom = rect.top + 4 + (text.bottom - text.top);
}

void FrameCheckBox::Render(QV::CRender& render)
{
    // A flat check box: a window-coloured square with a one-pixel frame and,
    // when set, a tick.
    const RECT box{rect.left, rect.top, rect.left + kBoxSize, rect.top + kBoxSize};
    render.FillRectWithFrame(QV::RenderColors.Window, box, QV::RenderColors.WindowText);
    if (value != nullptr && *value) {
        const HPEN pen = QV::CRender::GetPen(QV::RenderColors.WindowText);
        // Two passes one pixel apart make the tick two pixels thick.
        for (int dy = 0; dy < 2; ++dy) {
            render.Line(box.left + 3, box.top + 6 + dy, box.left + 6, box.top + 9 + dy, pen);
            render.Line(box.left + 6, box.top + 9 + dy, box.left + 11, box.top + 4 + dy, pen);
        }
    }
    render.DrawText(LabelRect(), label, kFontPlain, kTextStyleWrap, QV::RenderColors.BackgroundText);
}

void FrameCheckBox::OnLButtonUp(const POINT& point)
{
    // The label lies inside rect, so a release there toggles too; with a null value the box does
    // nothing.
    if (value == nullptr || !QV::PtInRect(rect, point))
        return;
    *value = !*value;
    Invalidate();
}
