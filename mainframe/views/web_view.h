// "Web Mode": the web gallery that would be written for the open folder,
// shown live in a browser control that the program's URL scheme serves
// ("QV231:///Index?..." with the view's gallery options in the query). The
// view follows the open folder (also while hidden), carries the browser's
// back, forward, stop and refresh, the "Web Options" sheet and the gallery
// writer, and keeps its options in the settings section "WebOptions".
// The browser has the first go at the keys typed into it without the view's
// help: GTK gives it every key before the window's shortcuts, which see only
// the keys its page leaves alone (so the view takes none in
// PreTranslateMessage). UI thread only.
#pragma once

#include "mainframe/views/view_base.h"
#include "web/web_settings.h"

class ApplicationState;
class wxWebView;
class wxWindowDestroyEvent;

namespace QV {
class IPropertyArchive;
}

class WebView : public ViewBase {
public:
    // The state outlives the view. No window yet.
    explicit WebView(ApplicationState& state);
    ~WebView() override;

    // ViewBase
    // Makes the browser on first use (and from then on follows the open
    // folder) and navigates; shows it.
    wxWindow* Activate(wxWindow* parent) override;
    void Deactivate() override;
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    // The menu bar, the logo and the web toolbar.
    bool ShowsBand(UINT bandId) override;
    void Refresh() override { Navigate(); }
    wxWindow* GetWindow() override;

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
    // Null before the first activation.
    wxWebView* GetBrowser() const { return m_browser; }
    CWebSettings& GetWebSettings() { return m_settings; }
    ApplicationState& GetState() { return m_state; }
    // The main window, which the dialogs are shown over.
    wxWindow* GetDialogOwner() const;

private:
    void OnFolderChanged();
    void OnWindowDestroyed(wxWindowDestroyEvent& event);

    ApplicationState& m_state;
    CWebSettings m_settings;
    wxWebView* m_browser = nullptr;
    bool m_subscribed = false;
};
