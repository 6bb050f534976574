/*
 * Makes a browser control and registers the program's URL scheme on it before returning it.
 */
#include "web/wx/web_browser.h"

#include "web/wx/web_browser_module.h"
#include "web/wx/web_scheme_sink.h"

namespace QV {

wxWebView* CreateWebBrowser(wxWindow* parent)
{
    wxWebView* browser = WebBrowserModule().NewBrowser(parent);
    InstallWebScheme(*browser);
    return browser;
}

} // namespace QV
