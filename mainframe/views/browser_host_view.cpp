/*
 * Keeps one browser control per view, made by CreateBrowser and hidden by Deactivate, and clears
 * the pointer once wxWidgets reports the window destroyed.
 */
#include "mainframe/views/browser_host_view.h"

#include <wx/webview.h>

#include "web/wx/web_browser.h"

BrowserHostView::~BrowserHostView()
{
    if (m_browser != nullptr)
        m_browser->Unbind(wxEVT_DESTROY, &BrowserHostView::OnWindowDestroyed, this);
}

void BrowserHostView::Deactivate()
{
    if (m_browser != nullptr)
        m_browser->Hide();
}

wxWindow* BrowserHostView::GetWindow() { return m_browser; }

bool BrowserHostView::CreateBrowser(wxWindow* parent)
{
    if (m_browser != nullptr)
        return false;
    m_browser = QV::CreateWebBrowser(parent);
    m_browser->Bind(wxEVT_DESTROY, &BrowserHostView::OnWindowDestroyed, this);
    return true;
}

void BrowserHostView::OnWindowDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child windows travel up to the browser as well, so only its own may clear
    // the pointer.
    if (event.GetEventObject() == m_browser)
        m_browser = nullptr;
    event.Skip();
}
