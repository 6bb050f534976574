// The web views' module (web/wx/web_browser_module.h): wx's browser control
// over WebKitGTK and the program's URL scheme on WebKit's web context.
#include "web/wx/web_browser_module.h"

#include <wx/webview.h>

#include "webkit/web_scheme.h"

namespace {

class WebBrowserModule final : public QV::IWebBrowserModule {
public:
    wxWebView* NewBrowser(wxWindow* parent) override
    {
        return wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr);
    }

    void RegisterWebScheme(wxWebView& view, const std::string& scheme, QV::Platform::WebSchemeHandler handler) override
    {
        QV::Platform::RegisterWebKitScheme(WEBKIT_WEB_VIEW(view.GetNativeBackend()), scheme, std::move(handler));
    }

    int WebSchemeCallsOffUiThread() const override { return QV::Platform::WebSchemeCallsOffUiThread(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) QV::IWebBrowserModule* QuorvandaleWebBrowserModule(int version)
{
    static WebBrowserModule module;
    return version == QV::kWebBrowserModuleVersion ? &module : nullptr;
}
