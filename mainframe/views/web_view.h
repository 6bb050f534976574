// "Web Mode": the web gallery that would be written for the open folder,
// shown live in a browser control that the program's URL scheme serves
// ("QV231:///Index?..." with the view's gallery options in the query). The
// view follows the open folder (also while hidden), carries the browser's
// back, forward, stop and refresh, the "Web Options" sheet and the gallery
// writer, and keeps its options in the settings section "WebOptions".
// UI thread only.
#pragma once

#include "mainframe/views/browser_host_view.h"
#include "web/web_settings.h"

class ApplicationState;

namespace QV {
class IPropertyArchive;
}

class WebView : public BrowserHostView {
public:
    // The state outlives the view. No window yet.
    explicit WebView(ApplicationState& state);
    ~WebView() override;

    // ViewBase
    // Makes the browser on first use (and from then on follows the open
    // folder) and navigates; shows it.
    wxWindow* Activate(wxWindow* parent) override;
    // The menu bar, the logo and the web toolbar.
    bool ShowsBand(UINT bandId) override;
    void Refresh() override { Navigate(); }
    // The open folder re-read when a change on disk falls due: a gallery
    // written from this view walks the folder's items.
    void OnIdle() override;

    // Fills the view's map once, before the view has a window (web_commands.h).
    void RegisterCommands();

    // The options from the section "WebOptions" and into it.
    void LoadSettings(QV::IPropertyArchive* archive);
    void SaveSettings(QV::IPropertyArchive* archive);

    // Points the browser at the preview of the open folder; a folder without
    // a path on disk only reloads the page shown. Nothing before the browser exists.
    void Navigate();
    // The address Navigate goes to for the folder at `path`.
    std::wstring PreviewAddress(std::wstring path) const;
    // The "Web Options" sheet over the view's options, then Navigate whatever its answer.
    void ShowOptions();
    CWebSettings& GetWebSettings() { return m_settings; }
    ApplicationState& GetState() { return m_state; }
    // The main window, which the dialogs are shown over.
    wxWindow* GetDialogOwner() const;

private:
    void OnFolderChanged();

    ApplicationState& m_state;
    CWebSettings m_settings;
    bool m_subscribed = false;
};
