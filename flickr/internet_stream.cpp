/*
 * Carries requests and answers between the service and the program's stream interface. A request
 * lives from NewRequest to Close, tied to the cancel of the calling thread's service call;
 * InternetStreamIn makes one per Open, InternetUpload one per Post, after Connect has set the
 * endpoint. Post sends the body, then hands the stream itself to the XML parser, which pulls the
 * answer through Read.
 */
#include "flickr/internet_stream.h"

#include <array>

#include "base/guarded_value.h"
#include "base/process_globals.h"
#include "flickr/xml_parser.h"

namespace {

constexpr DWORD kBodyBlock = 1024;

QV::GuardedValue<FlickrTransferLimits> g_limits;

} // namespace

void SetFlickrTransferLimits(const FlickrTransferLimits& limits)
{
    g_limits.Set(limits);
}

FlickrTransferLimits GetFlickrTransferLimits()
{
    return g_limits.Get();
}

InternetStream::InternetStream() = default;

InternetStream::~InternetStream() = default;

bool InternetStream::Read(void* buffer, DWORD count, DWORD* read)
{
    DWORD local = 0;
    DWORD& delivered = read != nullptr ? *read : local;
    delivered = 0;
    if (count == 0)
        return true;
    // Without a request this is a failure, not an end: a closed stream must not pass for an answer
    // that ended well.
    if (!m_request)
        return false;
    std::size_t got = 0;
    const bool ok = m_request->Read(buffer, count, got);
    delivered = static_cast<DWORD>(got);
    return ok;
}

ULONGLONG InternetStream::Seek(int, LONGLONG) { return static_cast<ULONGLONG>(-1); }

ULONGLONG InternetStream::GetSize(ULONGLONG& size) { return size = m_request ? m_request->GetContentLength() : 0; }

bool InternetStream::Close(QV::IStatus*)
{
    // The reason lives in the request while there is one, so it is saved before the reset; a
    // second Close keeps the saved text.
    m_failure = GetFailure();
    m_registration.reset();
    m_request.reset();
    return true;
}

void InternetStream::NewRequest(const QV::Platform::InternetLimits& limits)
{
    // The old registration refers to the old request, so it goes before that request is replaced.
    m_registration.reset();
    m_request = std::make_unique<QV::Platform::InternetRequest>(limits);
    m_registration.emplace(ServiceCallCancel::Current(), *m_request);
}

std::wstring InternetStream::GetFailure() const { return m_request ? m_request->GetFailure() : m_failure; }

bool InternetStreamIn::Open(const std::wstring& address, const QV::Platform::InternetLimits& limits)
{
    m_name = address;
    m_failure.clear();
    NewRequest(limits);
    if (m_request->OpenUrl(address))
        return true;
    Close(nullptr);
    return false;
}

bool InternetUpload::Connect(const std::wstring& endpoint)
{
    m_name = endpoint;
    m_failure = QV::Platform::InternetAddressRefusal(endpoint);
    return m_failure.empty();
}

bool InternetUpload::Post(const std::wstring& path, UploadResponse& answer, QV::IStreamIn& body,
                          const std::wstring& header, QV::IStatus& status)
{
    // Made here and not in Connect, because the cancel comes from the calling thread's current
    // service call: UploadImage connects outside that call and posts inside it.
    NewRequest(GetFlickrTransferLimits().upload);
    // A failed send leaves no answer to read, which the parse turns into a
    // refusal: the caller learns it from the answer, as from the service.
    bool cancelled = false;
    SendBody(m_name + path, header, body, status, cancelled);
    // Two cancels count: that of the status, asked before each block, and that of the service call
    // around this request.
    const ServiceCallCancel* call = ServiceCallCancel::Current();
    cancelled = cancelled || (call != nullptr && call->IsCancelled());
    XmlParser<UploadResponse> parser(answer);
    // The user's own cancel needs no reason.
    if (cancelled)
        parser.Parse(*this);
    else
        parser.ParseAnswer(*this);
    answer.cancelled = cancelled;
    Close(nullptr);
    return true;
}

bool InternetUpload::SendBody(const std::wstring& address, const std::wstring& header, QV::IStreamIn& body,
                              QV::IStatus& status, bool& cancelled)
{
    ULONGLONG size = 0;
    body.GetSize(size);
    if (!m_request->SendRequest(address, header, size))
        return false;
    std::array<char, kBodyBlock> block;
    DWORD read = 0;
    int sent = 0;
    bool more = body.Read(block.data(), kBodyBlock, &read);
    // A body of 2,500 bytes goes out as 1,024, 1,024 and 452 bytes; the next read gives 0 and ends
    // the loop.
    while (more && read > 0) {
        cancelled = status.IsCancelled();
        if (cancelled || !m_request->Write(block.data(), read))
            break;
        sent += static_cast<int>(read);
        status.Progress(sent, static_cast<int>(size));
        more = body.Read(block.data(), kBodyBlock, &read);
    }
    return m_request->EndRequest();
}

const std::wstring& UploadBoundary() { return g_MultipartBoundary; }

// The boundary named here has to be the one that AppendFormField and the closing line write, or
// the service could not find the parts.
std::wstring UploadHeader() { return L"Content-Type: multipart/form-data; boundary=" + UploadBoundary() + L"\n"; }

void AppendFormField(std::wstring& body, std::wstring_view name, std::wstring_view value)
{
    body += L"--";
    body += UploadBoundary();
    body += L"\r\n";
    body += L"Content-Type: text/plain; charset=\"utf-8\"\r\n";
    body += L"Content-Disposition: form-data; name=\"";
    body += name;
    body += L"\"\r\n\r\n";
    body += value;
    body += L"\r\n";
}
