// The network module (platform/internet_module.h): requests over libcurl.
#include "platform/internet_module.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace QV::Platform {
namespace {

constexpr const char* kUserAgent = "Quorvandale";
// Answer bytes kept while the reader is busy; beyond them the transfer pauses,
// so that a large image never piles up in memory.
constexpr std::size_t kReceiveLimit = 64 * 1024;
// The longest wait on the sockets per round.
constexpr int kPollMilliseconds = 1000;
// A server that cannot be reached in this time has gone away, and so has one
// that moves less than a kibibyte a second for half a minute (a trickle, or
// nothing at all), which no working connection to a real service does: the
// request fails rather than hold the caller.
constexpr long kConnectSeconds = 60;
constexpr long kStallBytesPerSecond = 1024;
constexpr long kStallSeconds = 30;
constexpr long kMaxRedirects = 10;
constexpr uint64_t kMebibyte = 1024 * 1024;
constexpr const char* kCancelledText = "The request was cancelled.";

// "30 seconds", "2 minutes", "200 milliseconds".
std::string DurationText(uint64_t milliseconds)
{
    const auto counted = [](uint64_t count, const char* unit) {
        return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
    };
    if (milliseconds % 60000 == 0)
        return counted(milliseconds / 60000, "minute");
    if (milliseconds % 1000 == 0)
        return counted(milliseconds / 1000, "second");
    return counted(milliseconds, "millisecond");
}

// "16 MiB", "1000 bytes".
std::string SizeText(uint64_t bytes)
{
    if (bytes % kMebibyte == 0)
        return std::to_string(bytes / kMebibyte) + " MiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Four decimal parts, the first 127.
bool IsLoopbackIpv4(const std::string& host)
{
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (parts == 0 && part != "127")
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool IsLoopbackHost(const std::string& host)
{
    return host == "localhost" || host == "[::1]" || IsLoopbackIpv4(host);
}

struct AddressParts {
    std::string scheme;
    std::string host;
};

bool SplitAddress(const std::string& address, AddressParts& parts)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    const bool ok = curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = AsciiLower(scheme);
        parts.host = AsciiLower(host);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(url);
    return ok;
}

bool IsPermittedAddress(const std::string& address)
{
    AddressParts parts;
    if (!SplitAddress(address, parts))
        return false;
    return parts.scheme == "https" || (parts.scheme == "http" && IsLoopbackHost(parts.host));
}

std::string AddressRefusal(const std::string& address)
{
    if (address.empty())
        return "There is no address to reach.";
    if (!IsPermittedAddress(address))
        return "The address is not an https address (plain http reaches only this computer).";
    return std::string();
}

// The easy handle runs inside a multi handle of its own, so that the caller's
// reads and writes can drive it a step at a time instead of handing it over
// for the whole transfer.
struct Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    std::string host;
    // Set from another thread to end the transfer (CurlRequest::Cancel).
    const std::atomic<bool>* cancelled = nullptr;

    // The limits of the whole request (0: none) and what they measure.
    uint64_t timeLimit = 0;
    uint64_t sizeLimit = 0;
    std::chrono::steady_clock::time_point started;
    uint64_t receivedTotal = 0;
    bool tooLarge = false;
    // Whether the server began its answer.
    bool answered = false;

    // The answer: bytes received and not yet read.
    std::string received;
    std::size_t readOffset = 0;
    bool receivePaused = false;

    // The body: the block being handed over, and where the whole body stands.
    const char* sendData = nullptr;
    std::size_t sendLeft = 0;
    bool sendPaused = false;
    bool bodyAsked = false;
    bool sendEnded = false;
    bool sendAbandoned = false;
    uint64_t bodySize = 0;
    uint64_t sent = 0;

    Transfer() : easy(curl_easy_init()), multi(curl_multi_init()) {}
    ~Transfer()
    {
        if (added)
            curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    std::size_t Available() const { return received.size() - readOffset; }
    bool Failed() const { return done && result != CURLE_OK; }

    bool Configure(const std::string& address)
    {
        AddressParts parts;
        if (easy == nullptr || multi == nullptr || !SplitAddress(address, parts))
            return false;
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        // A server that trickles or never ends is cut off here rather than
        // hold the caller, however busy it keeps the connection.
        if (timeLimit != 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimit));
        // An announced size is refused at once; an answer without one is
        // counted as it arrives (OnReceive).
        if (sizeLimit != 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sizeLimit));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnReceive);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        host = parts.host;
        // A proxy named in the environment serves the outside world, never
        // this computer.
        if (IsLoopbackHost(parts.host))
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        return true;
    }

    bool Start()
    {
        started = std::chrono::steady_clock::now();
        added = curl_multi_add_handle(multi, easy) == CURLM_OK;
        return added;
    }

    // Why a transfer that ended in failure failed, for the user: only the
    // host is named, since paths and queries carry credentials.
    std::string Failure() const
    {
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST: return "The host " + host + " cannot be found.";
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
            const std::string reason =
                error != 0 ? " (" + std::error_code(static_cast<int>(error), std::generic_category()).message() + ")"
                           : std::string();
            return "The host " + host + " cannot be reached" + reason + ".";
        }
        case CURLE_OPERATION_TIMEDOUT: {
            // The request's own limit, else the library's limits on connecting
            // and on a connection gone quiet. The library's clock may call
            // time a little before ours does.
            constexpr std::chrono::seconds kClockSlack{1};
            if (timeLimit != 0 &&
                std::chrono::steady_clock::now() - started + kClockSlack >= std::chrono::milliseconds(timeLimit))
                return "The answer did not arrive in full within " + DurationText(timeLimit) + ".";
            if (!answered)
                return "The host " + host + " does not answer.";
            return "The server sent its answer too slowly.";
        }
        case CURLE_HTTP_RETURNED_ERROR: {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            return "The server answered with HTTP status " + std::to_string(status) + ".";
        }
        case CURLE_FILESIZE_EXCEEDED: return "The answer is larger than " + SizeText(sizeLimit) + ".";
        case CURLE_WRITE_ERROR:
            if (tooLarge)
                return "The answer is larger than " + SizeText(sizeLimit) + ".";
            break;
        case CURLE_PARTIAL_FILE: {
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                return "The answer broke off after " + std::to_string(receivedTotal) + " of " +
                       std::to_string(length) + " bytes.";
            return "The answer broke off before its end.";
        }
        case CURLE_ABORTED_BY_CALLBACK: return kCancelledText;
        default: break;
        }
        return std::string("The request failed (") + curl_easy_strerror(result) + ").";
    }

    // Lets the transfer run until `ready` answers true or it ends; false when
    // it ended in failure.
    template <class Ready>
    bool RunUntil(Ready ready)
    {
        while (!ready() && !done) {
            // A cancel wakes the poll below (curl_multi_wakeup) and ends the
            // transfer here, whatever the server does meanwhile.
            if (cancelled != nullptr && cancelled->load()) {
                done = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    result = message->data.result;
                }
            if (!ready() && !done)
                curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
        return !Failed();
    }

    // Lifts a pause we no longer need; the other direction keeps its state.
    void UpdatePause()
    {
        curl_easy_pause(easy, (sendPaused ? CURLPAUSE_SEND : 0) | (receivePaused ? CURLPAUSE_RECV : 0));
    }

    static size_t OnReceive(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        if (self->Available() >= kReceiveLimit) {
            // The library keeps these bytes and hands them over again when the
            // reader has made room.
            self->receivePaused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->sizeLimit != 0 && size * count > self->sizeLimit - std::min(self->receivedTotal, self->sizeLimit)) {
            // Taking fewer bytes than offered ends the transfer.
            self->tooLarge = true;
            return 0;
        }
        self->received.append(data, size * count);
        self->receivedTotal += size * count;
        return size * count;
    }

    static size_t OnHeader(char*, size_t size, size_t count, void* user)
    {
        static_cast<Transfer*>(user)->answered = true;
        return size * count;
    }

    static size_t OnSend(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        self->bodyAsked = true;
        if (self->sendAbandoned)
            return CURL_READFUNC_ABORT;
        if (self->sendLeft == 0) {
            if (self->sendEnded)
                return 0;
            self->sendPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        const std::size_t piece = std::min(self->sendLeft, size * count);
        std::memcpy(buffer, self->sendData, piece);
        self->sendData += piece;
        self->sendLeft -= piece;
        self->sent += piece;
        return piece;
    }
};

// A request in the shape InternetRequest gives it, over one Transfer at a time.
class CurlRequest final : public IInternetTransfer {
public:
    CurlRequest() { InitialiseLibrary(); }

    void SetLimits(uint64_t milliseconds, uint64_t bytes) override
    {
        m_timeLimit = milliseconds;
        m_sizeLimit = bytes;
    }
    bool OpenUrl(const std::string& address) override;
    bool SendRequest(const std::string& address, const std::string& headers, uint64_t bodySize) override;
    bool Write(const void* data, std::size_t size) override;
    bool EndRequest() override;
    bool Read(void* buffer, std::size_t size, std::size_t& read) override;
    uint64_t GetContentLength() const override;
    void Close() override
    {
        m_failure = GetFailure();
        SetTransfer(nullptr);
    }
    std::string GetFailure() const override;
    void Cancel() override
    {
        m_cancelled.store(true);
        const std::lock_guard lock(m_wakeLock);
        if (m_wakeTarget != nullptr)
            curl_multi_wakeup(m_wakeTarget);
    }

private:
    // A new transfer with the limits; false (with the reason) when the
    // address may not be reached or cannot be set.
    bool Prepare(const std::string& address);
    // Replaces the transfer; a cancel from another thread wakes the one in
    // place.
    void SetTransfer(std::unique_ptr<Transfer> transfer)
    {
        {
            const std::lock_guard lock(m_wakeLock);
            m_wakeTarget = transfer ? transfer->multi : nullptr;
        }
        m_transfer = std::move(transfer);
    }

    std::atomic<bool> m_cancelled{false};
    // Guards the multi handle that a cancel wakes, against its replacement.
    std::mutex m_wakeLock;
    CURLM* m_wakeTarget = nullptr;
    std::unique_ptr<Transfer> m_transfer;
    uint64_t m_timeLimit = 0;
    uint64_t m_sizeLimit = 0;
    // The reason of a request that failed before its transfer, or of one closed.
    std::string m_failure;
};

bool CurlRequest::Prepare(const std::string& address)
{
    SetTransfer(nullptr);
    m_failure = m_cancelled.load() ? std::string(kCancelledText) : AddressRefusal(address);
    if (!m_failure.empty())
        return false;
    auto transfer = std::make_unique<Transfer>();
    transfer->timeLimit = m_timeLimit;
    transfer->sizeLimit = m_sizeLimit;
    transfer->cancelled = &m_cancelled;
    if (transfer->Configure(address)) {
        SetTransfer(std::move(transfer));
        return true;
    }
    m_failure = "The address cannot be used.";
    return false;
}

std::string CurlRequest::GetFailure() const
{
    if (!m_transfer)
        return m_failure;
    if (m_transfer->Failed())
        return m_transfer->Failure();
    return std::string();
}

bool CurlRequest::OpenUrl(const std::string& address)
{
    if (!Prepare(address))
        return false;
    Transfer& t = *m_transfer;
    if (!t.Start()) {
        m_failure = "The request cannot be started.";
        SetTransfer(nullptr);
        return false;
    }
    // Bytes that came before a failure are the answer's start: the read that
    // meets the failure reports it.
    return t.RunUntil([&t] { return t.Available() > 0; }) || t.Available() > 0;
}

bool CurlRequest::SendRequest(const std::string& address, const std::string& headers, uint64_t bodySize)
{
    if (!Prepare(address))
        return false;
    Transfer& t = *m_transfer;
    const std::string& lines = headers;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            t.headers = curl_slist_append(t.headers, line.c_str());
        start = end + 1;
    }
    // The body follows the header at once, as the old calls sent it; no
    // round trip to ask the server first.
    t.headers = curl_slist_append(t.headers, "Expect:");
    t.bodySize = bodySize;
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    curl_easy_setopt(t.easy, CURLOPT_READFUNCTION, &Transfer::OnSend);
    curl_easy_setopt(t.easy, CURLOPT_READDATA, &t);
    if (!t.Start()) {
        m_failure = "The request cannot be started.";
        SetTransfer(nullptr);
        return false;
    }
    return t.RunUntil([&t] { return t.bodyAsked; });
}

bool CurlRequest::Write(const void* data, std::size_t size)
{
    if (!m_transfer || m_transfer->done || m_transfer->sendEnded)
        return false;
    Transfer& t = *m_transfer;
    t.sendData = static_cast<const char*>(data);
    t.sendLeft = size;
    if (t.sendPaused) {
        t.sendPaused = false;
        t.UpdatePause();
    }
    t.RunUntil([&t] { return t.sendLeft == 0; });
    const bool handedOver = t.sendLeft == 0;
    t.sendData = nullptr;
    t.sendLeft = 0;
    return handedOver && !t.done;
}

bool CurlRequest::EndRequest()
{
    if (!m_transfer)
        return false;
    Transfer& t = *m_transfer;
    t.sendEnded = true;
    t.sendAbandoned = t.sent < t.bodySize;
    if (t.sendPaused) {
        t.sendPaused = false;
        t.UpdatePause();
    }
    return t.RunUntil([&t] { return t.Available() > 0; });
}

bool CurlRequest::Read(void* buffer, std::size_t size, std::size_t& read)
{
    read = 0;
    if (!m_transfer)
        return false;
    Transfer& t = *m_transfer;
    char* out = static_cast<char*>(buffer);
    while (read < size) {
        if (t.Available() > 0) {
            const std::size_t piece = std::min(size - read, t.Available());
            std::memcpy(out + read, t.received.data() + t.readOffset, piece);
            t.readOffset += piece;
            read += piece;
            if (t.Available() == 0) {
                t.received.clear();
                t.readOffset = 0;
                if (t.receivePaused) {
                    t.receivePaused = false;
                    t.UpdatePause();
                }
            }
            continue;
        }
        if (t.done)
            break;
        t.RunUntil([&t] { return t.Available() > 0; });
    }
    return read > 0 || !t.Failed();
}

uint64_t CurlRequest::GetContentLength() const
{
    if (!m_transfer || m_transfer->easy == nullptr)
        return 0;
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return 0;
    return static_cast<uint64_t>(length);
}

class CurlModule final : public IInternetModule {
public:
    std::string AddressRefusal(const std::string& address) override { return Platform::AddressRefusal(address); }
    std::unique_ptr<IInternetTransfer> NewTransfer() override { return std::make_unique<CurlRequest>(); }
};

} // namespace
} // namespace QV::Platform

extern "C" __attribute__((visibility("default"))) QV::Platform::IInternetModule* QuorvandaleInternetModule(int version)
{
    static QV::Platform::CurlModule module;
    return version == QV::Platform::kInternetModuleVersion ? &module : nullptr;
}
