// A URL scheme the program serves to its web views (WebKitGTK). The scheme is
// registered once per process on the web context of the views, as a local
// scheme (its pages may show "file:" pictures); WebKit hands every request to
// the handler on the UI thread, and the handler answers it there, once, with a
// body whose reads run on GIO's worker threads and may wait there for bytes.
// The registration lives with the context, never with a view, so views may
// come and go. WebKit is called on the UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace QV::Platform {

// The bytes of one answer.
class IWebSchemeBody {
public:
    virtual ~IWebSchemeBody() = default;
    // Off the UI thread: waits until bytes are there and copies up to
    // `count`; their number, 0 at the end, -1 when the answer failed or the
    // read was cancelled.
    virtual std::ptrdiff_t Read(void* data, std::size_t count) = 0;
    // From any thread: a waiting Read gives up (answers -1), and so does every later one.
    virtual void Cancel() = 0;
};

// One request of the scheme, held until it is answered.
class WebSchemeRequest {
public:
    explicit WebSchemeRequest(void* webKitRequest);
    ~WebSchemeRequest();
    WebSchemeRequest(const WebSchemeRequest&) = delete;
    WebSchemeRequest& operator=(const WebSchemeRequest&) = delete;

    // The address as the view asked for it (WebKit writes the scheme in lower case).
    const std::string& GetUri() const { return m_uri; }
    // Answers with the body, read until its end, as `mimeType`.
    void Finish(std::shared_ptr<IWebSchemeBody> body, const std::string& mimeType);
    // Answers with a failure the view shows as its error page.
    void FinishError(const std::string& message);

private:
    // False, counted and logged, off the UI thread or for a second answer.
    bool MayAnswer();

    void* m_request;
    std::string m_uri;
    bool m_answered = false;
};

using WebSchemeHandler = std::function<void(std::shared_ptr<WebSchemeRequest> request)>;

// Registers `scheme` with the handler on the web context of the view (the
// WebKitWebView that wxWebView::GetNativeBackend gives), as a local scheme.
// Only the first call for a context registers; later ones do nothing. UI thread only.
void RegisterWebScheme(void* webKitWebView, const std::string& scheme, WebSchemeHandler handler);

// The WebKit calls refused because they came off the UI thread (each is also logged).
int WebSchemeCallsOffUiThread();

} // namespace QV::Platform
