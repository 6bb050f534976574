// The browser control of the program's web views: wx's wxWebView over
// WebKitGTK, whose web context serves the program's URL scheme. It starts on
// an empty page. UI thread only. The first call loads the web views' module
// (web/wx/web_browser_module.h) and throws std::runtime_error when it cannot.
#pragma once

class wxWebView;
class wxWindow;

namespace QV {

wxWebView* CreateWebBrowser(wxWindow* parent);

} // namespace QV
