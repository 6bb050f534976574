// What the web and test views share: a browser control made in the view's
// pane on the first activation, kept while the view is hidden, and forgotten
// when its window goes with the pane. The browser has the first go at the keys
// typed into it without the view's help: GTK gives it every key before the
// window's shortcuts, which see only the keys its page leaves alone, so the
// view takes none in PreTranslateMessage. UI thread only.
#pragma once

#include "mainframe/views/view_base.h"

class wxWebView;
class wxWindowDestroyEvent;

class BrowserHostView : public ViewBase {
public:
    void Deactivate() override;
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    wxWindow* GetWindow() override;

    // Null before the first activation.
    wxWebView* GetBrowser() const { return m_browser; }

protected:
    ~BrowserHostView() override;

    // Makes the browser in `parent` unless it exists: true when it was made now.
    bool CreateBrowser(wxWindow* parent);

private:
    void OnWindowDestroyed(wxWindowDestroyEvent& event);

    wxWebView* m_browser = nullptr;
};
