// The program's URL scheme on WebKit's web context (platform/wx/web_scheme.h
// tells how it is served): the requests WebKit hands over, and the
// registration. Part of the web views' module only; UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/wx/web_scheme.h"

namespace QV::Platform {

// One request of the scheme, holding WebKit's request until it is answered.
class WebKitSchemeRequest final : public WebSchemeRequest {
public:
    explicit WebKitSchemeRequest(WebKitURISchemeRequest* request);
    ~WebKitSchemeRequest() override;
    WebKitSchemeRequest(const WebKitSchemeRequest&) = delete;
    WebKitSchemeRequest& operator=(const WebKitSchemeRequest&) = delete;

    const std::string& GetUri() const override { return m_uri; }
    void Finish(std::shared_ptr<IWebSchemeBody> body, const std::string& mimeType) override;
    void FinishError(const std::string& message) override;

private:
    // False, counted and logged, off the UI thread or for a second answer.
    bool MayAnswer();

    WebKitURISchemeRequest* m_request;
    std::string m_uri;
    bool m_answered = false;
};

// Registers `scheme` with the handler on the view's web context, as a local
// scheme; only the first call for a context registers.
void RegisterWebKitScheme(WebKitWebView* view, const std::string& scheme, WebSchemeHandler handler);

// The answers refused because they came off the UI thread.
int WebSchemeCallsOffUiThread();

} // namespace QV::Platform
