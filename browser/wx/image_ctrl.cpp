#include "browser/wx/image_ctrl.h"

#include <new>
#include <span>
#include <string>

#include <wx/dataobj.h>

#include "base/delegate.h"
#include "base/process_globals.h"
#include "browser/command_tool_tip.h"
#include "browser/image_state.h"
#include "formats/dropped_image.h"
#include "platform/internet_state.h"
#include "ui/frames/frame_visitor.h"

ImageDropTarget::ImageDropTarget() : m_data(new wxDataObjectComposite())
{
    // The first is preferred: PNG keeps transparency, which a DIB loses.
    for (const std::string_view format : {QV::kDroppedPngFormat, QV::kDroppedBmpFormat})
        m_data->Add(new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(format.data(), format.size()))));
    SetDataObject(m_data);
}

bool ImageDropTarget::IsPictureOffered() { return GetMatchingPair() != wxDF_INVALID; }

wxDragResult ImageDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult)
{
    m_holding = IsPictureOffered();
    return m_holding ? wxDragCopy : wxDragNone;
}

wxDragResult ImageDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult)
{
    return m_holding ? wxDragCopy : wxDragNone;
}

void ImageDropTarget::OnLeave() { m_holding = false; }

// Asked again rather than taken from the held state: the toolkit may report
// the drag leaving before it reports the drop.
bool ImageDropTarget::OnDrop(wxCoord, wxCoord) { return IsPictureOffered(); }

wxDragResult ImageDropTarget::OnData(wxCoord, wxCoord, wxDragResult)
{
    m_holding = false;
    if (!GetData())
        return wxDragNone;
    const wxDataFormat format = m_data->GetReceivedFormat();
    const auto* received = dynamic_cast<const wxCustomDataObject*>(m_data->GetObject(format));
    if (received == nullptr)
        return wxDragNone;
    QV::Image image;
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(received->GetData()), received->GetSize());
    try {
        if (!QV::ReadDroppedImage(format.GetId().utf8_string(), bytes, image))
            return wxDragNone;
    } catch (const std::bad_alloc&) {
        // A picture too large for memory is refused like one that does not
        // read; the toolkit's drop handler must not see the exception.
        return wxDragNone;
    }
    OnDropImage(image);
    return wxDragCopy;
}

CImageCtrl::CImageCtrl(wxWindow* parent, ImageState& image, FolderState* folder, Delegate::Event& settingsChanged,
                       PictureOfInterest& picture)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      CImageWindowImpl<CImageCtrl>(m_host, image, m_parent),
      m_host(this),
      m_parent(this),
      m_settingsChanged(settingsChanged),
      m_isOnline(&QV::Platform::InternetGetConnectedState),
      welcome(&m_parent),
      info(&m_parent, image),
      flickr(&m_parent, picture),
      bar(&m_parent, *this)
{
    m_scale = ImageScale(ImageScale::Percent, 100);
    AddFrame(welcome);
    AddFrame(info);
    AddFrame(flickr);
    AddFrame(bar);
    BindImageWindowEvents(*this);
    // Bound after the image window's: the move reaches the panels first, then
    // the hovered element's tip is shown.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        OnMouseMove(POINT{event.GetX(), event.GetY()});
        UpdateToolTip(GetToolTipText());
    });
    SetDropTarget(new CDropTargetImpl<CImageCtrl>(this));
    m_settingsChanged.Add(this, &CImageCtrl::Refresh);
    OnCreate(folder);
    info.Update();
    UpdatePanels();
}

CImageCtrl::~CImageCtrl()
{
    m_settingsChanged.Remove(this);
    OnDestroy();
}

void CImageCtrl::Refresh()
{
    info.Update();
    welcome.Refresh();
    UpdatePanels();
    if (IsShownOnScreen()) {
        m_layoutDue = false;
        LayoutFrames();
    } else {
        m_layoutDue = true;
    }
    UpdateCursor();
    wxWindow::Refresh(true);
}

void CImageCtrl::UpdatePanels()
{
    const ApplicationSettings& settings = g_Application.Settings();
    const bool image = HasImage();
    // Each becomes visible with a re-layout, and shows or hides at once.
    bar.SetVisible(image);
    info.SetVisible(image && settings.ShowDescription);
    welcome.SetVisible(!image);
    flickr.SetVisible(settings.ShowFlickrPicOfInterest && m_isOnline());
    FrameVisitorActivate activate(this);
    VisitFrames(activate);
    GetNavigator().SetVisible(image && CanPan());
}

void CImageCtrl::UpdateScaleFrames()
{
    GetNavigator().SetVisible(HasImage() && CanPan());
    bar.scale.Update();
}

void CImageCtrl::Render(wxDC& dc)
{
    // A paint covers the whole window after a noted re-layout (it was not on
    // screen, so nothing of it was).
    if (m_layoutDue)
        LayoutFramesNow();
    PaintImageWindow(*this, dc);
}

void CImageCtrl::OnKeyDown(UINT key) { HandleImageKey(key); }

void CImageCtrl::OnDropImage(const QV::Image& image)
{
    if (!GetImageState().IsEdited()) {
        GetImageState().OpenImage(image, std::wstring());
        return;
    }
    // A drop never throws away unsaved edits: the save question comes first,
    // as before another image opens; once the drop has ended, since the
    // dragging program holds the pointer until then.
    CallAfter([this, image] {
        if (GetImageState().PromptSaveChanges())
            GetImageState().OpenImage(image, std::wstring());
    });
}

wxString CImageCtrl::GetToolTipText()
{
    if (!g_Application.Settings().ToolTips)
        return wxString();
    FrameVisitorTooltip tip;
    VisitFrames(tip);
    return tip.found ? wxString(LoadCommandToolTip(static_cast<unsigned>(tip.commandId))) : wxString();
}

void CImageCtrl::RelayoutFrames()
{
    if (!IsShownOnScreen()) {
        m_layoutDue = true;
        return;
    }
    LayoutFramesNow();
    wxWindow::Refresh(true);
}

void CImageCtrl::LayoutFramesNow()
{
    m_layoutDue = false;
    FrameVisitorActivate activate(this);
    VisitFrames(activate);
    LayoutFrames();
}
