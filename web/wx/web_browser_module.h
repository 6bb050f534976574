// The web views' module: wx's browser control over WebKitGTK, in a shared
// module of ours beside the program, loaded the first time a web view is
// made. WebKit, its JavaScript engine, GStreamer, libsoup and ICU are some 80
// libraries that every start would otherwise load and relocate before the
// first window, for views most runs never show.
//
// The module is built against this header only: it needs no symbol of the
// program (all it is given comes through these interfaces), and the program
// reaches it through the one entry below. UI thread only.
#pragma once

#include <string>

#include "platform/wx/web_scheme.h"

class wxWebView;
class wxWindow;

namespace QV {

// What the module does for the program.
class IWebBrowserModule {
public:
    // A new browser control in `parent`, on an empty page.
    virtual wxWebView* NewBrowser(wxWindow* parent) = 0;
    // Registers `scheme` with the handler on the web context of the view (the
    // WebKitWebView that wxWebView::GetNativeBackend gives), as a local
    // scheme. Only the first call for a context registers; later ones do nothing.
    virtual void RegisterWebScheme(wxWebView& view, const std::string& scheme, Platform::WebSchemeHandler handler) = 0;
    // The WebKit calls refused because they came off the UI thread (each is also logged).
    virtual int WebSchemeCallsOffUiThread() const = 0;

protected:
    ~IWebBrowserModule() = default;
};

// The module's file, installed beside the program.
inline constexpr const char* kWebBrowserModuleName = "quorvandale-webkit.so";
// The module's one exported function. It gets the version of this interface
// the program was built with and answers null when it was built with another.
inline constexpr const char* kWebBrowserModuleEntry = "QuorvandaleWebBrowserModule";
inline constexpr int kWebBrowserModuleVersion = 1;
using WebBrowserModuleEntry = IWebBrowserModule* (*)(int version);

// The module, loaded on the first call (beside the program; for a test or a
// benchmark in the build tree, the build folder's). Throws
// std::runtime_error, saying which file and why, when it cannot be loaded.
IWebBrowserModule& WebBrowserModule();

// WebSchemeCallsOffUiThread of the module; 0 while it is not loaded.
int WebSchemeCallsOffUiThread();

} // namespace QV
