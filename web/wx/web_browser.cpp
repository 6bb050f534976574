#include "web/wx/web_browser.h"

#include <wx/webview.h>

#include "web/wx/web_scheme_sink.h"

namespace QV {

wxWebView* CreateWebBrowser(wxWindow* parent)
{
    wxWebView* browser = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr);
    InstallWebScheme(*browser);
    return browser;
}

} // namespace QV
