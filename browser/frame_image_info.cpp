/*
 * Fills an image's information panel from the ImageState it refers to and passes clicks on the
 * description to the parent as an edit command. Update rebuilds links, texts and visibility from
 * the current settings and image, then has the parent lay out again.
 */
#include "browser/frame_image_info.h"

#include "base/process_globals.h"
#include "browser/image_state.h"

FrameImageInfo::FrameImageInfo(IFrameParent* parent, ImageState& owner)
    : FrameGroup(parent, L"Image"),
      histogram(parent),
      details(parent),
      flickrLink(parent, L"Open in Flickr"),
      description(parent, this),
      owner(owner)
{
    // These point at members, so a copied panel would still list the original's children.
    children.children = {&histogram, &details, &flickrLink, &description};
}

void FrameImageInfo::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    // The width is fixed at kWidth from the left edge; available.right is ignored.
    FrameGroup::Layout(list, render, RECT{available.left, available.top, available.left + kWidth, available.bottom});
}

void FrameImageInfo::Update()
{
    const ApplicationSettings& settings = g_Application.Settings();
    linkBar.DeleteAll();
    linkBar.AddTextCommand(L"Close", PanelCommand::kCloseDescription);
    linkBar.AddTextCommand(settings.ShowAdvancedImageDetails ? L"Less" : L"More", PanelCommand::kMoreOrLess);

    detailsText.clear();
    const QV::ImageProperties properties = owner.GetImage().Properties;
    title.text = owner.GetTitle();
    // Held by pointer, so the owner's histograms must outlive their use here.
    histogram.data = &owner.GetHistograms();
    histogram.Update();

    const std::pair<const wchar_t*, std::wstring> lines[] = {
        {L"Aperture: ", properties.FormatAperture()},
        {L"ISO: ", properties.FormatIso()},
        {L"Exposure: ", properties.FormatExposure()},
        {L"Focal Length: ", properties.FormatFocalLength()},
    };
    for (const auto& [label, value] : lines) {
        if (value.empty())
            continue;
        // The break precedes every line but the first: with only ISO "100" and focal length "50"
        // the text is "ISO: 100\nFocal Length: 50".
        if (!detailsText.empty())
            detailsText += L"\n";
        detailsText += label + value;
    }
    histogram.visible = settings.ShowAdvancedImageDetails;
    details.visible = settings.ShowAdvancedImageDetails;
    flickrLink.visible = !owner.GetImage().GetFlickrId().empty();
    details.text = detailsText;
    description.text = owner.GetDescription();
    parent->Relayout();
}

void FrameImageInfo::OnClick(FrameEditableText&) { parent->SendCommand(PanelCommand::kEditDescription); }
