#include "webkit/web_scheme.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace QV::Platform {
namespace {

std::atomic<int> g_callsOffUiThread{0};
// The thread that registered the scheme: the one that runs the views.
std::thread::id g_uiThread;

// What a stream holds: the body, and a lock held across each read, so that
// whichever thread lets the stream go comes after the last read (GIO hands a
// finished read back through its own queues, which are not ours to rely on).
struct BodyHolder {
    std::shared_ptr<IWebSchemeBody> body;
    std::mutex reading;
};

// A GInputStream over an IWebSchemeBody: GIO runs its blocking reads on its
// worker threads, and a cancelled read wakes the body. The holder is made on
// the UI thread and published with release, so that a worker that reads it
// also sees the body as it was made.
struct BodyStream {
    GInputStream parent;
    std::atomic<BodyHolder*> holder;
};

BodyHolder& HolderOf(GInputStream* stream)
{
    return *reinterpret_cast<BodyStream*>(stream)->holder.load(std::memory_order_acquire);
}

struct BodyStreamClass {
    GInputStreamClass parent;
};

G_DEFINE_TYPE(BodyStream, body_stream, G_TYPE_INPUT_STREAM)

void CancelBody(GCancellable*, gpointer body) { static_cast<IWebSchemeBody*>(body)->Cancel(); }

gssize body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error)
{
    BodyHolder& holder = HolderOf(stream);
    const std::lock_guard<std::mutex> reading(holder.reading);
    IWebSchemeBody& body = *holder.body;
    const gulong handler =
        cancellable != nullptr ? g_cancellable_connect(cancellable, G_CALLBACK(CancelBody), &body, nullptr) : 0;
    const std::ptrdiff_t read = body.Read(buffer, count);
    if (handler != 0)
        g_cancellable_disconnect(cancellable, handler);
    if (read >= 0)
        return read;
    if (!g_cancellable_set_error_if_cancelled(cancellable, error))
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the page could not be made");
    return -1;
}

gboolean body_stream_close(GInputStream* stream, GCancellable*, GError**)
{
    // Whoever still waits for bytes no one will read gives up.
    HolderOf(stream).body->Cancel();
    return TRUE;
}

void body_stream_finalize(GObject* object)
{
    BodyHolder* holder = reinterpret_cast<BodyStream*>(object)->holder.load(std::memory_order_acquire);
    if (holder != nullptr) {
        { const std::lock_guard<std::mutex> lastRead(holder->reading); }
        delete holder;
    }
    G_OBJECT_CLASS(body_stream_parent_class)->finalize(object);
}

void body_stream_class_init(BodyStreamClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = body_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = body_stream_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = body_stream_close;
}

void body_stream_init(BodyStream* stream) { stream->holder.store(nullptr, std::memory_order_relaxed); }

GInputStream* NewBodyStream(std::shared_ptr<IWebSchemeBody> body)
{
    auto* stream = static_cast<BodyStream*>(g_object_new(body_stream_get_type(), nullptr));
    stream->holder.store(new BodyHolder{std::move(body), {}}, std::memory_order_release);
    return G_INPUT_STREAM(stream);
}

bool IsUiThread() { return std::this_thread::get_id() == g_uiThread; }

void OnRequest(WebKitURISchemeRequest* request, gpointer handler)
{
    (*static_cast<WebSchemeHandler*>(handler))(std::make_shared<WebKitSchemeRequest>(request));
}

void DeleteHandler(gpointer handler) { delete static_cast<WebSchemeHandler*>(handler); }

constexpr const char* kRegisteredKey = "quorvandale-scheme-";

} // namespace

WebKitSchemeRequest::WebKitSchemeRequest(WebKitURISchemeRequest* request)
    : m_request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), m_uri(webkit_uri_scheme_request_get_uri(request))
{
}

WebKitSchemeRequest::~WebKitSchemeRequest() { g_object_unref(m_request); }

bool WebKitSchemeRequest::MayAnswer()
{
    if (!IsUiThread()) {
        ++g_callsOffUiThread;
        g_critical("%s: answered off the UI thread; refused", m_uri.c_str());
        return false;
    }
    if (m_answered) {
        g_critical("%s: answered twice; refused", m_uri.c_str());
        return false;
    }
    m_answered = true;
    return true;
}

void WebKitSchemeRequest::Finish(std::shared_ptr<IWebSchemeBody> body, const std::string& mimeType)
{
    if (!MayAnswer())
        return;
    GInputStream* stream = NewBodyStream(std::move(body));
    webkit_uri_scheme_request_finish(m_request, stream, -1, mimeType.empty() ? nullptr : mimeType.c_str());
    g_object_unref(stream);
}

void WebKitSchemeRequest::FinishError(const std::string& message)
{
    if (!MayAnswer())
        return;
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(m_request, error);
    g_error_free(error);
}

void RegisterWebKitScheme(WebKitWebView* view, const std::string& scheme, WebSchemeHandler handler)
{
    WebKitWebContext* context = webkit_web_view_get_context(view);
    const std::string key = kRegisteredKey + scheme;
    if (g_object_get_data(G_OBJECT(context), key.c_str()) != nullptr)
        return;
    g_uiThread = std::this_thread::get_id();
    g_object_set_data(G_OBJECT(context), key.c_str(), GINT_TO_POINTER(1));
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &OnRequest,
                                           new WebSchemeHandler(std::move(handler)), &DeleteHandler);
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context),
                                                         scheme.c_str());
}

int WebSchemeCallsOffUiThread() { return g_callsOffUiThread.load(); }

} // namespace QV::Platform
