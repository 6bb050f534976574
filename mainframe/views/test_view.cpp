/*
 * Loads one fixed address into the browser control held by the base class; activation and refresh
 * share Navigate.
 */
#include "mainframe/views/test_view.h"

#include <wx/webview.h>

#include "base/property_archive.h"

namespace {

constexpr const wchar_t* kSection = L"TestOptions";

} // namespace

wxWindow* TestView::Activate(wxWindow* parent)
{
    CreateBrowser(parent);
    Navigate();
    GetBrowser()->Show();
    return GetBrowser();
}

bool TestView::ShowsBand(UINT bandId) { return bandId == Band::MenuBar || bandId == Band::Logo; }

void TestView::LoadSettings(QV::IPropertyArchive* archive)
{
    if (archive != nullptr && archive->StartWriteSection(kSection))
        archive->EndWriteSection();
}

// Saving can share the loading body because neither transfers a value; both only open the section
// and close it if it opened.
void TestView::SaveSettings(QV::IPropertyArchive* archive) { LoadSettings(archive); }

void TestView::Navigate()
{
    wxWebView* browser = GetBrowser();
    if (browser == nullptr)
        return;
    browser->Stop();
    browser->LoadURL(kAddress);
}
