// A 16 x 16 picture of the shared command image list beside a link, and the
// bulleted command that sends its id when clicked anywhere on it (the link
// inside gives only the hover and the underline).
#pragma once

#include <algorithm>
#include <string>

#include "ui/frames/frame.h"
#include "ui/frames/frame_text.h"
#include "ui/frames/frame_visitor.h"

template <class T>
class FrameBullet : public Frame {
public:
    static constexpr int kBulletSize = 16;
    static constexpr int kLinkIndent = 18;

    explicit FrameBullet(IFrameParent* parent) : Frame(parent), link(parent, std::wstring()) {}

    void Accept(FrameVisitor& visitor) override
    {
        visitor.Visit(*this);
        link.Accept(visitor);
        visitor.Leave(*this);
    }

    // As high as the link or the picture, the link centred on a taller picture.
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override
    {
        rect = available;
        RECT place = available;
        place.left += kLinkIndent;
        link.Layout(list, render, place);
        const LONG height = link.rect.bottom - link.rect.top;
        rect.bottom = rect.top + std::max<LONG>(height, kBulletSize);
        if (height < kBulletSize)
            link.rect = QV::OffsetRect(link.rect, 0, (kBulletSize - height) / 2);
    }

    void Render(QV::CRender& render) override { parent->DrawCommandImage(render, imageIndex, rect.left, rect.top); }

    T link;
    int imageIndex = 0;
};

class FrameCommand : public FrameBullet<FrameLink> {
public:
    FrameCommand(IFrameParent* parent, int imageIndex, std::wstring text, int commandId)
        : FrameBullet<FrameLink>(parent), commandId(commandId)
    {
        this->imageIndex = imageIndex;
        link.text = std::move(text);
    }

    void OnLButtonUp(const POINT& point) override
    {
        if (QV::PtInRect(rect, point))
            parent->SendCommand(commandId);
    }

    int commandId;
};
