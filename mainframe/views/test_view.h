// The view that shows the built-in self-test page "QV231:///Test" in a
// browser control; the page is made again on every activation. It has no
// commands of its own and keeps nothing in its settings section
// "TestOptions". UI thread only.
#pragma once

#include "mainframe/views/browser_host_view.h"

namespace QV {
class IPropertyArchive;
}

class TestView : public BrowserHostView {
public:
    static constexpr const wchar_t* kAddress = L"QV231:///Test";

    // Makes the browser on first use; loads the page again every time.
    wxWindow* Activate(wxWindow* parent) override;
    // The menu bar and the logo.
    bool ShowsBand(UINT bandId) override;
    void Refresh() override { Navigate(); }

    // Opens and closes the section "TestOptions"; nothing is read or written.
    void LoadSettings(QV::IPropertyArchive* archive);
    void SaveSettings(QV::IPropertyArchive* archive);

    // Stops the browser and loads the test page again.
    void Navigate();
};
