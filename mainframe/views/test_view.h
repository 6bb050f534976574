// The view that shows the built-in self-test page "QV231:///Test" in a
// browser control; the page is made again on every activation. It has no
// commands of its own and keeps nothing in its settings section
// "TestOptions". Its browser has the first go at keys as the web view's does.
// UI thread only.
#pragma once

#include "mainframe/views/view_base.h"

class wxWebView;
class wxWindowDestroyEvent;

namespace QV {
class IPropertyArchive;
}

class TestView : public ViewBase {
public:
    static constexpr const wchar_t* kAddress = L"QV231:///Test";

    TestView() = default;
    ~TestView() override;

    wxWindow* Activate(wxWindow* parent) override;
    void Deactivate() override;
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    // The menu bar and the logo.
    bool ShowsBand(UINT bandId) override;
    void Refresh() override { Navigate(); }
    wxWindow* GetWindow() override;

    // Opens and closes the section "TestOptions"; nothing is read or written.
    void LoadSettings(QV::IPropertyArchive* archive);
    void SaveSettings(QV::IPropertyArchive* archive);

    // Stops the browser and loads the test page again.
    void Navigate();
    wxWebView* GetBrowser() const { return m_browser; }

private:
    void OnWindowDestroyed(wxWindowDestroyEvent& event);

    wxWebView* m_browser = nullptr;
};
