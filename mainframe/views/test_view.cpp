#include "mainframe/views/test_view.h"

#include <wx/webview.h>

#include "base/property_archive.h"
#include "web/wx/web_browser.h"

namespace {

constexpr const wchar_t* kSection = L"TestOptions";

} // namespace

TestView::~TestView()
{
    if (m_browser != nullptr)
        m_browser->Unbind(wxEVT_DESTROY, &TestView::OnWindowDestroyed, this);
}

wxWindow* TestView::Activate(wxWindow* parent)
{
    if (m_browser == nullptr) {
        m_browser = QV::CreateWebBrowser(parent);
        m_browser->Bind(wxEVT_DESTROY, &TestView::OnWindowDestroyed, this);
    }
    Navigate();
    m_browser->Show();
    return m_browser;
}

void TestView::Deactivate()
{
    if (m_browser != nullptr)
        m_browser->Hide();
}

bool TestView::ShowsBand(UINT bandId) { return bandId == Band::MenuBar || bandId == Band::Logo; }

wxWindow* TestView::GetWindow() { return m_browser; }

void TestView::LoadSettings(QV::IPropertyArchive* archive)
{
    if (archive != nullptr && archive->StartWriteSection(kSection))
        archive->EndWriteSection();
}

void TestView::SaveSettings(QV::IPropertyArchive* archive) { LoadSettings(archive); }

void TestView::Navigate()
{
    if (m_browser == nullptr)
        return;
    m_browser->Stop();
    m_browser->LoadURL(kAddress);
}

void TestView::OnWindowDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_browser)
        m_browser = nullptr;
    event.Skip();
}
