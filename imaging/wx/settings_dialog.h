// The modal settings dialog with a live preview that the filter pages (colour
// adjust, resize, crop, rotate) and the JPEG options page derive from: the
// preview group and window on the left, OK, Cancel, Help (and Reset where the
// page has one) on the right, the controls kept anchored when the user
// resizes it, never smaller than it opened. The preview is the page's
// operation run by a CPreviewThread on a copy of the image after every change
// and painted centred on the button face colour. Shown from the filters'
// DisplaySettingsDialog on the UI thread.
//
// A page T derives from CSettingsDialogImpl<T> and provides
//   void CreateControls();
//       makes its controls at their places in dialog units (DialogRect), the
//       preview with CreatePreview and the buttons with CreateButton;
//   bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);
//       its operation with a copy of the settings taken under GetPreviewLock();
//       runs on the worker thread (see imaging/preview_thread.h);
// and may provide
//   void OnInitDialog();   fills its controls from the settings (with the
//                          updating flag set) and records them with AddControl;
//                          runs before the dialog starts the worker;
//   void OnReset();        the Reset button (1320);
//   void RenderPreview(QV::CPreviewThread<T>& worker);   a render of its own.
// Every change a control makes goes through EditSettings, which writes under
// the worker's lock and wakes it.
#pragma once

#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/statbox.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include "base/dialog_ids.h"
#include "base/wx/dialog.h"
#include "base/referenced.h"
#include "imaging/dialog_resizer.h"
#include "imaging/image.h"
#include "imaging/preview_thread.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/wx_draw_target.h"

namespace QV {

// Ids every settings dialog shares.
enum : int {
    IDC_SETTINGS_OK = ::IDOK,
    IDC_SETTINGS_CANCEL = ::IDCANCEL,
    IDC_SETTINGS_HELP = ::IDHELP,
    IDC_PREVIEW = 1130,
    IDC_PREVIEW_GROUP = 1319,
    IDC_RESET = 1320,
};

template <typename T>
class CSettingsDialogImpl : public QV::CDialog, public CDialogResizer<T> {
public:
    // A copy of the image (pages shared); no window until DoModal.
    explicit CSettingsDialogImpl(const Image& image) : m_worker(nullptr), m_image(image) {}
    ~CSettingsDialogImpl() override
    {
        m_worker.Stop();
        // No handler of the page or of this part may run while the window's
        // base parts tear down the controls after these members are gone.
        if (wxWindow* preview = FindWindow(IDC_PREVIEW))
            preview->Unbind(wxEVT_PAINT, &CSettingsDialogImpl::OnDrawItem, this);
        SetEvtHandlerEnabled(false);
    }
    CSettingsDialogImpl(const CSettingsDialogImpl&) = delete;
    CSettingsDialogImpl& operator=(const CSettingsDialogImpl&) = delete;

    // Makes the window over the parent's window with the title and the client
    // size in dialog units, lets the page make its controls and runs the
    // dialog modally. IDOK or IDCANCEL; 0 when the window cannot be made.
    int DoModal(wxWindow* parent, const wxString& title, const wxSize& dialogUnits)
    {
        // A parent given may be the control with the focus: the dialog
        // belongs to, and centres on, the window around it (without one, the
        // active window's).
        wxWindow* owner = parent != nullptr ? wxGetTopLevelParent(parent) : nullptr;
        if (!Create(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
            return 0;
        SetClientSize(ConvertDialogToPixels(dialogUnits));
        static_cast<T&>(*this).CreateControls();
        Bind(wxEVT_INIT_DIALOG, &CSettingsDialogImpl::OnInitDialog, this);
        Bind(wxEVT_SIZE, &CSettingsDialogImpl::OnSize, this);
        Bind(wxEVT_BUTTON, &CSettingsDialogImpl::OnOK, this, IDC_SETTINGS_OK);
        Bind(wxEVT_BUTTON, &CSettingsDialogImpl::OnCancel, this, IDC_SETTINGS_CANCEL);
        Bind(wxEVT_BUTTON, &CSettingsDialogImpl::OnHelp, this, IDC_SETTINGS_HELP);
        Bind(wxEVT_BUTTON, &CSettingsDialogImpl::OnReset, this, IDC_RESET);
        SetEscapeId(IDC_SETTINGS_CANCEL);
        const int answer = ShowModal();
        OnDestroy();
        return answer;
    }

    // Called on the worker thread: the repaint is posted to the UI thread.
    void InvalidatePreview()
    {
        CallAfter([this] {
            if (wxWindow* preview = FindWindow(IDC_PREVIEW))
                preview->Refresh(false);
        });
    }

    CPreviewThread<T>& GetWorker() { return m_worker; }
    CComAutoCriticalSection& GetPreviewLock() { return m_worker.GetLock(); }
    const Image& GetImage() const { return m_image; }
    SIZE GetPreviewSize() const { return m_previewSize; }
    bool IsUpdating() const { return m_updating; }

    // The resizer's reach into the dialog.
    RECT GetResizerClientRect()
    {
        const wxSize size = GetClientSize();
        return RECT{0, 0, size.GetWidth(), size.GetHeight()};
    }
    bool GetResizerControlRect(int id, RECT& rect)
    {
        wxWindow* control = FindWindow(id);
        if (control == nullptr || control->GetParent() != this)
            return false;
        const wxRect r = control->GetRect();
        rect = RECT{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
        return true;
    }
    void MoveResizerControls(const std::vector<std::pair<int, RECT>>& moves)
    {
        // One repaint for the whole move, as a deferred window-position batch.
        wxWindowUpdateLocker batch(this);
        for (const auto& [id, r] : moves) {
            if (wxWindow* control = FindWindow(id))
                control->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }

protected:
    // Sets the updating flag for its lifetime, so that the notifications the
    // page's own writes into its controls cause are ignored.
    class UpdatingScope {
    public:
        explicit UpdatingScope(CSettingsDialogImpl& dialog) : m_dialog(dialog), m_was(dialog.m_updating)
        {
            m_dialog.m_updating = true;
        }
        ~UpdatingScope() { m_dialog.m_updating = m_was; }
        UpdatingScope(const UpdatingScope&) = delete;
        UpdatingScope& operator=(const UpdatingScope&) = delete;

    private:
        CSettingsDialogImpl& m_dialog;
        bool m_was;
    };

    // Writes settings under the worker's lock, then asks for a new preview.
    template <typename Change>
    void EditSettings(Change change)
    {
        {
            CAutoLock lock(m_worker.GetLock());
            change();
        }
        m_worker.Wake();
    }

    // A filter page's PreviewOperation: the filter's Apply with a copy of its
    // settings taken under the preview lock, so that the controls may change
    // them while it runs.
    template <typename Filter>
    bool ApplySettingsCopy(const Filter& filter, const Image& source, Image& result, IStatus& status)
    {
        Filter settings;
        {
            CAutoLock lock(m_worker.GetLock());
            settings = filter;
        }
        return settings.Apply(source, result, &status);
    }

    // A rectangle of the page's layout in dialog units, in pixels.
    wxRect DialogRect(int x, int y, int width, int height)
    {
        return wxRect(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(width, height)));
    }
    // The "Preview" group and the preview window inside it.
    void CreatePreview(const wxRect& group, const wxRect& preview)
    {
        new wxStaticBox(this, IDC_PREVIEW_GROUP, "Preview", group.GetPosition(), group.GetSize());
        auto* window = new wxWindow(this, IDC_PREVIEW, preview.GetPosition(), preview.GetSize(), wxBORDER_NONE);
        window->SetBackgroundStyle(wxBG_STYLE_PAINT);
        window->Bind(wxEVT_PAINT, &CSettingsDialogImpl::OnDrawItem, this);
    }
    wxButton* CreateButton(int id, const wxString& label, const wxRect& rect)
    {
        return new wxButton(this, id, label, rect.GetPosition(), rect.GetSize());
    }

private:
    void OnInitDialog(wxInitDialogEvent& event)
    {
        if constexpr (requires(T& page) { page.OnInitDialog(); })
            static_cast<T&>(*this).OnInitDialog();
        if (wxWindow* preview = FindWindow(IDC_PREVIEW)) {
            const wxSize size = preview->GetSize();
            m_previewSize = SIZE{size.GetWidth(), size.GetHeight()};
        }
        m_minimumSize = GetSize();
        SetMinSize(m_minimumSize);
        // The page is complete by now; the worker may call it.
        m_worker.SetOwner(static_cast<T*>(this));
        m_worker.Start(m_previewSize, m_image);
        for (const int id : {IDC_SETTINGS_OK, IDC_SETTINGS_CANCEL, IDC_RESET, IDC_SETTINGS_HELP})
            this->AddControl(id, AnchorRight);
        for (const int id : {IDC_PREVIEW, IDC_PREVIEW_GROUP})
            this->AddControl(id, AnchorStretchY);
        this->Resize();
        CentreOnParent();
        event.Skip();
    }
    void OnSize(wxSizeEvent& event)
    {
        this->Resize();
        event.Skip();
    }
    void OnDestroy() { m_worker.Stop(); }
    void OnOK(wxCommandEvent&) { EndModal(IDOK); }
    void OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }
    void OnHelp(wxCommandEvent&) {}
    void OnReset(wxCommandEvent&)
    {
        if constexpr (requires(T& page) { page.OnReset(); })
            static_cast<T&>(*this).OnReset();
    }

    // The last preview unscaled and centred on the button face colour. The
    // worker's lock is held while drawing, so the result cannot change under it.
    void OnDrawItem(wxPaintEvent& event)
    {
        auto* preview = static_cast<wxWindow*>(event.GetEventObject());
        wxPaintDC dc(preview);
        const wxSize size = preview->GetClientSize();
        const RECT item{0, 0, size.GetWidth(), size.GetHeight()};
        WxDrawTarget target(dc);
        CAutoLock lock(m_worker.GetLock());
        const Image result = m_worker.GetResult();
        if (!m_painter.Create(item, &target))
            return;
        m_painter.Fill(nullptr, RenderColors.ButtonFace);
        if (!result.Pages.empty()) {
            const Page page = result.Pages.front();
            m_painter.DrawPage(page, item.right / 2 - page.GetWidth() / 2, item.bottom / 2 - page.GetHeight() / 2);
        }
        m_painter.BlitToTarget();
    }

    CPreviewThread<T> m_worker;
    SIZE m_previewSize{0, 0};
    Image m_image;
    CRender m_painter;
    bool m_updating = false;
    wxSize m_minimumSize{0, 0};
};

} // namespace QV
