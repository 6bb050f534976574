// A URL scheme the program serves to its web views (WebKitGTK). The scheme is
// registered once per process on the web context of the views, as a local
// scheme (its pages may show "file:" pictures); WebKit hands every request to
// the handler on the UI thread, and the handler answers it there, once, with a
// body whose reads run on GIO's worker threads and may wait there for bytes.
// The registration lives with the context, never with a view, so views may
// come and go. WebKit is called on the UI thread only. WebKit is loaded with
// the first web view: its calls live in the web views' module
// (web/wx/web_browser_module.h), and these are the types the program and the
// module share.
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

// One request of the scheme, held until it is answered. Made by the web
// views' module (it holds WebKit's request); the program answers through it.
class WebSchemeRequest {
public:
    virtual ~WebSchemeRequest() = default;

    // The address as the view asked for it (WebKit writes the scheme in lower case).
    virtual const std::string& GetUri() const = 0;
    // Answers with the body, read until its end, as `mimeType`. Refused
    // (counted and logged) off the UI thread or for a second answer.
    virtual void Finish(std::shared_ptr<IWebSchemeBody> body, const std::string& mimeType) = 0;
    // Answers with a failure the view shows as its error page.
    virtual void FinishError(const std::string& message) = 0;
};

using WebSchemeHandler = std::function<void(std::shared_ptr<WebSchemeRequest> request)>;

} // namespace QV::Platform
