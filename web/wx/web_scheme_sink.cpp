#include "web/wx/web_scheme_sink.h"

#include <wx/app.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/internet_protocol.h"
#include "platform/text.h"
#include "platform/wx/web_scheme.h"
#include "web/plug_protocol.h"
#include "web/wx/web_browser_module.h"

namespace QV {
namespace {

constexpr const char* kScheme = "qv231";

// Runs `call` on the UI thread; dropped when the application is gone (the
// process is ending and nothing waits for it).
template <class Call>
void OnUiThread(Call call)
{
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter(std::move(call));
}

// The address as the program wrote it. The view escapes what its address
// rules ask of an address (non-ASCII bytes as UTF-8, '<', '>' ...) and keeps
// the escapes of the bytes of names that are not UTF-8; the program's own
// escapes (QV::PathToUrl) are left for the query's parser. The bytes read as a
// file name does, so that such a name comes back as it was listed.
std::string UndoViewEscapes(const std::string& uri)
{
    constexpr std::string_view kProgramEscapes[] = {"25", "20", "26", "27", "22", "23", "3F", "5C", "09", "0A", "0D"};
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string address;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) && hex(uri[i + 2])) {
            std::string code = uri.substr(i + 1, 2);
            for (char& c : code)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (std::find(std::begin(kProgramEscapes), std::end(kProgramEscapes), code) == std::end(kProgramEscapes)) {
                address += static_cast<char>(std::stoi(code, nullptr, 16));
                i += 2;
                continue;
            }
        }
        address += uri[i];
    }
    return address;
}

// One request: the protocol's sink and bind information, and the reading
// side of the answer that WebKit pulls.
class RequestSink final : public IInternetProtocolSink,
                          public IInternetBindInfo,
                          public std::enable_shared_from_this<RequestSink> {
public:
    explicit RequestSink(std::shared_ptr<Platform::WebSchemeRequest> request)
        : m_request(std::move(request)), m_protocol(new RefObj<CPlugProtocol>())
    {
    }

    // UI thread.
    void Start()
    {
        const std::string uri = m_request->GetUri();
        const HRESULT result =
            m_protocol->Start(Platform::FileNameToWide(UndoViewEscapes(uri)), shared_from_this(), shared_from_this(), 0, 0);
        if (FAILED(result)) {
            m_request->FinishError(uri + ": no such page");
            m_request = nullptr;
            m_protocol->Terminate(0);
        }
    }

    HRESULT Switch(const PROTOCOLDATA& data) override
    {
        OnUiThread([self = shared_from_this(), data] { self->m_protocol->Continue(data); });
        return S_OK;
    }
    HRESULT ReportProgress(ULONG statusCode, const std::wstring& statusText) override
    {
        if (statusCode == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE) {
            std::lock_guard lock(m_mutex);
            m_mimeType = Platform::WideToUtf8(statusText);
        }
        return S_OK;
    }
    HRESULT ReportData(DWORD, ULONG progress, ULONG) override
    {
        bool answer = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_announcements;
            // The view is answered once there is something to read, so its
            // reads seldom wait.
            answer = progress > 0 && !m_answerPosted;
            m_answerPosted = m_answerPosted || answer;
        }
        m_changed.notify_all();
        if (answer)
            PostAnswer();
        return S_OK;
    }
    HRESULT ReportResult(HRESULT result, DWORD, const std::wstring&) override
    {
        bool answer = false;
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_result = result;
            answer = !m_answerPosted;
            m_answerPosted = true;
        }
        m_changed.notify_all();
        if (answer)
            PostAnswer();
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD& bindFlags, BINDINFO&) override
    {
        bindFlags = 0;
        return S_OK;
    }

    // Off the UI thread, one read at a time.
    std::ptrdiff_t Read(void* data, std::size_t count)
    {
        const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
        for (;;) {
            unsigned announcements;
            {
                std::lock_guard lock(m_mutex);
                if (m_cancelled || (m_ended && FAILED(m_result)))
                    return -1;
                announcements = m_announcements;
            }
            ULONG read = 0;
            const HRESULT result = m_protocol->Read(data, wanted, read);
            if (read > 0)
                return read;
            if (result == S_FALSE)
                return 0;
            if (result != E_PENDING)
                return -1;
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_announcements != announcements || m_ended || m_cancelled; });
        }
    }
    void Cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }

    // The view let go of the answer: the protocol ends on the UI thread.
    void Release()
    {
        Cancel();
        OnUiThread([protocol = m_protocol] { protocol->Terminate(0); });
    }

private:
    void PostAnswer()
    {
        OnUiThread([self = shared_from_this()] { self->Answer(); });
    }

    // UI thread.
    void Answer();

    std::shared_ptr<Platform::WebSchemeRequest> m_request;
    RefPtr<CPlugProtocol> m_protocol;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_mimeType;
    unsigned m_announcements = 0;
    bool m_answerPosted = false;
    bool m_ended = false;
    HRESULT m_result = S_OK;
    bool m_cancelled = false;
};

// What WebKit holds of an answer; when WebKit lets it go, the request ends.
class Body final : public Platform::IWebSchemeBody {
public:
    explicit Body(std::shared_ptr<RequestSink> sink) : m_sink(std::move(sink)) {}
    ~Body() override { m_sink->Release(); }

    std::ptrdiff_t Read(void* data, std::size_t count) override { return m_sink->Read(data, count); }
    void Cancel() override { m_sink->Cancel(); }

private:
    std::shared_ptr<RequestSink> m_sink;
};

void RequestSink::Answer()
{
    if (m_request == nullptr)
        return;
    std::string mimeType;
    bool failed;
    bool anyData;
    {
        std::lock_guard lock(m_mutex);
        mimeType = m_mimeType;
        failed = m_ended && FAILED(m_result);
        anyData = m_announcements > 0;
    }
    const std::shared_ptr<Platform::WebSchemeRequest> request = std::move(m_request);
    if (failed && !anyData) {
        request->FinishError(request->GetUri() + ": the page could not be made");
        m_protocol->Terminate(0);
        return;
    }
    // The pages' text is written as UTF-8; without the charset the view would
    // read it as Latin-1 and send every non-ASCII name back mangled.
    if (mimeType.starts_with("text/") && mimeType.find(';') == std::string::npos)
        mimeType += "; charset=utf-8";
    request->Finish(std::make_shared<Body>(shared_from_this()), mimeType);
}

} // namespace

void InstallWebScheme(wxWebView& view)
{
    WebBrowserModule().RegisterWebScheme(view, kScheme, [](std::shared_ptr<Platform::WebSchemeRequest> request) {
        std::make_shared<RequestSink>(std::move(request))->Start();
    });
}

} // namespace QV
