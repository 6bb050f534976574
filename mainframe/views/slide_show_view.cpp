#include "mainframe/views/slide_show_view.h"

#include "base/coupling.h"
#include "base/process_globals.h"
#include "base/wx/browse_for_folder.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/slide_show_commands.h"
#include "mainframe/commands/view_file_commands.h"
#include "platform/string_table.h"
#include "ui/frames/frame_visitor.h"

namespace {

constexpr COLORREF kBlack = 0;

} // namespace

SlideShowView::SlideShowView(ApplicationState& state)
    : CImageWindowImpl<SlideShowView>(m_host, state.GetImageState(), m_parent),
      m_host(this),
      m_parent(this),
      m_state(state),
      info(&m_parent, state.GetImageState()),
      toolbar(&m_parent, *this)
{
    AddFrame(info);
    AddFrame(toolbar);
}

SlideShowView::~SlideShowView()
{
    if (m_created) {
        m_state.m_changeEvent.Remove(this);
        m_state.GetImageState().ImageChanged.Remove(this);
        m_state.GetImageState().PlayingChanged.Remove(this);
        OnDestroy();
    }
}

wxWindow* SlideShowView::Activate(wxWindow* parent)
{
    if (!m_created) {
        Create(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
               wxWANTS_CHARS | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
        m_created = true;
        BindImageWindowEvents(*this);
        // Bound after the image window's: the view lays its panels out for
        // the new size first (the image window's own step follows).
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            LayoutPanels();
            event.Skip();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            OnMouseMove(POINT{event.GetX(), event.GetY()});
            UpdateToolTip(GetToolTipText());
        });
        OnCreate(&m_state.GetFolderState());
        m_scale = kShowScale;
        RecalcLayout(true);
        UpdateScaleFrame();
        m_state.m_changeEvent.Add(this, &SlideShowView::RefreshOverlays);
        m_state.GetImageState().ImageChanged.Add(this, &SlideShowView::OnImageChanged);
        m_state.GetImageState().PlayingChanged.Add(this, &SlideShowView::OnPlayingChanged);
    }
    Show();
    Refresh();
    m_wasFullScreen = m_state.GetCommandHost().SetFullScreen(true);
    m_powerBlocker = std::make_unique<wxPowerResourceBlocker>(wxPOWER_RESOURCE_SCREEN, L"Slide show");
    RefreshOverlays();
    SetFocus();
    return this;
}

void SlideShowView::Deactivate()
{
    StopPlaying();
    GetImageState().StopSlideShow();
    m_powerBlocker.reset();
    m_state.GetCommandHost().SetFullScreen(m_wasFullScreen);
    if (m_created)
        Hide();
}

void SlideShowView::RefreshFolder(bool filesMoved)
{
    if (filesMoved)
        ShowNext();
}

IFileOperationHost& SlideShowView::GetFileOperationHost()
{
    return m_fileHost != nullptr ? *m_fileHost : DefaultFileOperationHost();
}

QV::FolderPicker SlideShowView::GetFolderPicker()
{
    return m_picker ? m_picker : QV::DirDialogPicker(m_created ? this : nullptr);
}

// The image document's own next and previous: they stop playing as the
// view's pause does, and keep the aim of the steps asked for before them.
void SlideShowView::ShowNext() { GetImageState().ShowNext(); }

void SlideShowView::ShowPrevious() { GetImageState().ShowPrevious(); }

void SlideShowView::StopPlaying() { GetImageState().StopPlaying(); }

void SlideShowView::OnIdle()
{
    if (m_created)
        OnTick();
}

void SlideShowView::Refresh()
{
    if (!m_created)
        return;
    RefreshOverlays();
    wxWindow::Refresh(true);
}

void SlideShowView::SetScale(bool centre)
{
    if (!m_created)
        return;
    scroll = POINT{0, 0};
    selection = RECT{};
    RecalcLayout(centre);
    info.Update();
    RefreshOverlays();
}

void SlideShowView::OnImageChanged() { SetScale(GetImageState().IsScaleWanted()); }

void SlideShowView::OnPlayingChanged()
{
    // A zoom made while one picture was shown full screen (or during an
    // earlier show) is about that picture: a show that starts shrinks each
    // picture to fit again, as the view does when it is first made.
    if (m_created && GetImageState().IsPlaying() && GetScale() != kShowScale)
        CImageWindowBase::SetScale(kShowScale);
    RefreshOverlays();
}

std::vector<std::wstring> SlideShowView::GetDescription()
{
    std::wstring path = GetImageState().GetFilePath();
    if (path.empty())
        return {};
    return {std::move(path)};
}

void SlideShowView::RefreshOverlays()
{
    info.Update();
    UpdateFrames();
    LayoutPanels();
    RecalcLayout(false);
    UpdateCursor();
}

void SlideShowView::UpdateFrames()
{
    const ApplicationSettings& settings = g_Application.Settings();
    const bool pages = !GetImageState().GetImage().Pages.empty();
    // Frame::SetVisible would lay the host out again: only repaint here.
    for (const auto& [frame, wanted] : {std::pair<Frame*, bool>{&info, pages && settings.ShowInformation},
                                        {&toolbar, pages && settings.SlideShowToolBar}}) {
        if (frame->visible == wanted)
            continue;
        frame->visible = wanted;
        frame->Invalidate();
    }
    FrameVisitorActivate activate(this);
    VisitFrames(activate);
    UpdateScaleFrame();
}

void SlideShowView::UpdateScaleFrame()
{
    FrameImageNavigate& navigator = GetNavigator();
    const bool wanted = HasImage() && CanPan();
    if (navigator.visible != wanted) {
        // Shown by itself it takes its place without moving the other panels.
        navigator.SetVisible(wanted);
        if (wanted)
            LayoutPanels();
    }
    toolbar.scale.Update();
}

void SlideShowView::Render(wxDC& dc) { PaintImageWindow(*this, dc, kBlack); }

void SlideShowView::OnKeyDown(UINT key)
{
    // Besides the keys the image window shares with the pane, the slide show
    // steps through the pages with '+' and '=' (43, 61) and with Insert and
    // '_' (45, 95).
    switch (key) {
    case kNextPageKeys[0]:
    case kNextPageKeys[1]:
        StepFrame(+1);
        return;
    case kPreviousPageKeys[0]:
    case kPreviousPageKeys[1]:
        StepFrame(-1);
        return;
    default:
        HandleImageKey(key);
    }
}

wxString SlideShowView::GetToolTipText(unsigned defaultId)
{
    FrameVisitorTooltip tip;
    VisitFrames(tip);
    const wchar_t* text = QV::Platform::FindString(tip.found ? static_cast<unsigned>(tip.commandId) : defaultId);
    return text != nullptr ? wxString(text) : wxString();
}

void SlideShowView::RelayoutFrames()
{
    FrameVisitorActivate activate(this);
    VisitFrames(activate);
}

void SlideShowView::LayoutPanels()
{
    LayoutFrames();
    wxWindow::Refresh(true);
}
