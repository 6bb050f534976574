// One HTTP request over libcurl in the shape of the old blocking internet
// calls: open an address and read its answer as it arrives, or send a request
// whose body the caller writes block by block and then read the answer. Every
// call blocks the calling thread; a request belongs to the thread that made it.
// Only https is spoken, plus plain http to this computer (loopback), so that
// tokens and signed addresses never cross the network in the clear. Nothing
// here logs or shows an address: signed addresses carry credentials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace QV::Platform {

class IInternetTransfer;

// What one request may take: the time from its start to the answer's last
// byte, and the answer's size in bytes; 0 for no limit. A request past either
// fails (GetFailure says which).
struct InternetLimits {
    uint64_t milliseconds = 0;
    uint64_t bytes = 0;
};

// True for an https address, and for an http address whose host is the
// computer itself (localhost, 127.0.0.0/8, ::1).
bool IsPermittedInternetAddress(std::wstring_view address);
// Why the program may not reach the address, one sentence for the user; empty
// when it may.
std::wstring InternetAddressRefusal(std::wstring_view address);

class InternetRequest {
public:
    explicit InternetRequest(InternetLimits limits = {});
    ~InternetRequest();
    InternetRequest(const InternetRequest&) = delete;
    InternetRequest& operator=(const InternetRequest&) = delete;

    // A GET that waits for the first bytes of the answer (or its end). False
    // when the address is not permitted, the server cannot be reached or it
    // answers with an HTTP error status.
    bool OpenUrl(std::wstring_view address);

    // A POST of `bodySize` bytes whose extra header lines `headers` end in line
    // feeds: connects and sends the header. False when that fails.
    bool SendRequest(std::wstring_view address, std::wstring_view headers, uint64_t bodySize);
    // Hands the next block of the body to the connection; false when the
    // request has failed.
    bool Write(const void* data, std::size_t size);
    // Ends the body and waits for the answer to begin. A body shorter than
    // announced is abandoned: the request ends without an answer. False when
    // the request failed.
    bool EndRequest();

    // Fills `buffer` with the answer's next bytes, fewer than `size` only at
    // its end (0 there). False when the transfer failed before the end.
    bool Read(void* buffer, std::size_t size, std::size_t& read);
    // The answer's Content-Length; 0 when it has none.
    uint64_t GetContentLength() const;

    // Ends the request (also one under way). Opening again needs a new object.
    void Close();
    // The one call any thread may make: the request fails at once, a call
    // under way on its own thread included ("The request was cancelled.").
    void Cancel();

    // Why the request failed, one sentence for the user ("The host api.example
    // cannot be found.", "The server answered with HTTP status 404."); empty
    // while it has not failed. It names no more of the address than its host,
    // and stays after Close.
    std::wstring GetFailure() const;

private:
    std::unique_ptr<IInternetTransfer> m_transfer;
};

} // namespace QV::Platform
