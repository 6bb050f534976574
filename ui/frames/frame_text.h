// The text frames: plain text, a title, a link that underlines under the
// mouse, links that send a command, and the editable description that asks
// its owner to edit it when clicked. They measure and draw through the
// renderer's font kinds and text styles, in the panels' text colour read at
// drawing time; an empty text takes no room.
#pragma once

#include <string>

#include "platform/win_types.h"
#include "ui/frames/frame.h"
#include "ui/frames/frame_hover.h"

// Font kinds and text styles of the renderer used by the text frames.
constexpr int kFontPlain = 0;
constexpr int kFontLink = 5;
constexpr int kFontTitle = 2;
constexpr int kFontUnderline = 6;
constexpr int kTextStyleWrap = 5;          // edit control, no prefix, word break
constexpr int kTextStyleEllipsis = 2;      // one line, word ellipsis
constexpr int kTextStyleSingleLine = 8;

// The text, its style and the layout and drawing they share. T is the
// concrete frame and gives `int GetFontKind() const`.
template <class T>
class FrameTextT : public Frame {
public:
    FrameTextT(IFrameParent* parent, std::wstring text, int style) : Frame(parent), style(style), text(std::move(text))
    {
    }

    // The text's measured size at the top-left corner of the place; an empty
    // rectangle there when it measures nothing.
    void Layout(WindowPosList&, QV::CRender& render, const RECT& available) override
    {
        const SIZE size = MeasureAt(available.right - available.left, render);
        rect = RECT{available.left, available.top, available.left, available.top};
        if (size.cx != 0 && size.cy != 0) {
            rect.right += size.cx;
            rect.bottom += size.cy;
        }
    }

    void Render(QV::CRender& render) override;

    int style;
    std::wstring text;

protected:
    int FontKind() const { return static_cast<const T*>(this)->GetFontKind(); }
    // The text wrapped to the width, measured in (0, 0, width, 1000).
    SIZE MeasureAt(int width, QV::CRender& render);
};

class FrameText : public FrameTextT<FrameText> {
public:
    explicit FrameText(IFrameParent* parent, std::wstring text = {});
    int GetFontKind() const { return kFontPlain; }
    // The text's size when wrapped to the width.
    SIZE Measure(int width, QV::CRender& render) { return MeasureAt(width, render); }
};

class FrameTitle : public FrameTextT<FrameTitle> {
public:
    FrameTitle(IFrameParent* parent, std::wstring text);
    int GetFontKind() const { return kFontTitle; }
};

// Underlined and with the hand cursor under the mouse; a click does nothing.
class FrameLink : public FrameHover<FrameTextT<FrameLink>, 1> {
public:
    FrameLink(IFrameParent* parent, std::wstring text, int style = kTextStyleWrap);
    int GetFontKind() const { return hover ? kFontUnderline : kFontLink; }
};

// A one-line link that sends its command when clicked.
class FrameTextCommand : public FrameLink {
public:
    FrameTextCommand(IFrameParent* parent, std::wstring text, int commandId);
    void OnLButtonUp(const POINT& point) override;

    int commandId;
};

// The link that opens the picture on the photo service.
class FrameLinkCommand : public FrameLink {
public:
    static constexpr int kOpenInFlickr = 40334;

    FrameLinkCommand(IFrameParent* parent, std::wstring text);
    void OnLButtonUp(const POINT& point) override;

    int commandId = kOpenInFlickr;
};

// The description of the shown image: "Add description" while it is empty;
// a click asks the owner to edit it.
class FrameEditableText : public FrameHover<FrameTextT<FrameEditableText>, 1> {
public:
    class IChange {
    public:
        virtual ~IChange() = default;
        virtual void OnClick(FrameEditableText& frame) = 0;
    };

    static constexpr const wchar_t* kEmptyText = L"Add description";

    // The owner may be null: the frame is then only a hover target.
    FrameEditableText(IFrameParent* parent, IChange* change);
    int GetFontKind() const { return hover ? kFontUnderline : kFontLink; }
    const std::wstring& GetDisplayText() const { return text.empty() ? m_emptyText : text; }

    // The rectangle the display text needs from the place's top-left corner,
    // wrapped to the place's width; never smaller than that corner.
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    void OnLButtonUp(const POINT& point) override;

    IChange* change;

private:
    const std::wstring m_emptyText = kEmptyText;
};
