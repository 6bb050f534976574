// The photo-service client's way onto the network: a GET stream that reads an
// answer or an image as it arrives, and an upload that sends one multipart
// POST and then reads its answer. Both are the program's input streams, so the
// XML parser and the image loaders read them as they read files. Requests go
// over https (plain http only to this computer); every call blocks, and each
// stream belongs to the thread that made it. Nothing here shows a message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "flickr/service_call.h"
#include "platform/internet_request.h"

class UploadResponse;

// How long each kind of request may take as a whole and how large its answer
// may be. Far beyond what the service ever needs, they stop a server that
// trickles, stalls or never ends from holding the caller (most requests run
// on the user-interface thread) or filling memory.
struct FlickrTransferLimits {
    static constexpr uint64_t kMebibyte = 1024 * 1024;
    // An answer is a few kilobytes; the longest, an account's list of photo
    // sets, stays far below.
    QV::Platform::InternetLimits answer{30 * 1000, 16 * kMebibyte};
    // A thumbnail, 100 pixels wide: a few kilobytes.
    QV::Platform::InternetLimits thumbnail{30 * 1000, 4 * kMebibyte};
    // A photo's full image; the service takes files up to 200 MB.
    QV::Platform::InternetLimits photo{30 * 60 * 1000, 256 * kMebibyte};
    // An upload: the body, as large as the service's largest file, then the
    // answer.
    QV::Platform::InternetLimits upload{30 * 60 * 1000, 16 * kMebibyte};
};

// The limits every request uses from now on (tests make them small). Any
// thread; readers get a copy.
void SetFlickrTransferLimits(const FlickrTransferLimits& limits);
FlickrTransferLimits GetFlickrTransferLimits();

// What both streams share: the name (the address of a GET, the endpoint of an
// upload) and the request, null until opened.
class InternetStream : public QV::IStreamIn {
public:
    InternetStream();
    ~InternetStream() override;
    InternetStream(const InternetStream&) = delete;
    InternetStream& operator=(const InternetStream&) = delete;

    // Fills the buffer unless the answer ends first; true with 0 bytes at its
    // end, false when the transfer failed. A count of 0 reads nothing.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    // The streams cannot seek: always -1, and the stream stays readable.
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    // The answer's Content-Length; 0 without one.
    ULONGLONG GetSize(ULONGLONG& size) override;
    void GetFileName(std::wstring& name) override { name = m_name; }
    bool Abort() override { return Close(nullptr); }
    // Ends the request; always true.
    bool Close(QV::IStatus* status) override;

    // Why the request failed, for the user (the transport's reason: host not
    // found, an HTTP status, a limit); empty while it has not. Stays after
    // Close.
    std::wstring GetFailure() const;

protected:
    // Makes the request with the limits, cancelled with the call of the
    // calling thread (ServiceCallCancel::Current).
    void NewRequest(const QV::Platform::InternetLimits& limits);

    std::wstring m_name;
    std::unique_ptr<QV::Platform::InternetRequest> m_request;
    // After the request, so that it lets go of it first.
    std::optional<ServiceCallCancel::Registration> m_registration;
    std::wstring m_failure;
};

class InternetStreamIn : public InternetStream {
public:
    // Requests the address and waits for its answer to begin. False when it
    // cannot be opened (refused, unreachable, an HTTP error); the stream is
    // then closed. The request ends in failure past the limits.
    bool Open(const std::wstring& address, const QV::Platform::InternetLimits& limits);
};

class InternetUpload : public InternetStream {
public:
    // Takes the endpoint (scheme and host) the request goes to; false when it
    // is not an address the program may reach.
    bool Connect(const std::wstring& endpoint);
    // Sends `body` to the endpoint's `path` with the extra header line
    // `header`, then parses the answer into `answer`, under the upload's
    // limits. The result is only that the request was made and closed:
    // whether the service took the upload is the answer's ok flag (a failed
    // send leaves it false, with the reason as its failure; a cancelled one
    // without).
    bool Post(const std::wstring& path, UploadResponse& answer, QV::IStreamIn& body, const std::wstring& header,
              QV::IStatus& status);

private:
    // Sends the header, then the body in blocks of 1,024 bytes, reporting
    // Progress and asking IsCancelled before each block; a cancelled or failed
    // body still ends the request (without its rest). True when the request
    // ended well; `cancelled` tells whether the status cancelled it.
    bool SendBody(const std::wstring& address, const std::wstring& header, QV::IStreamIn& body, QV::IStatus& status,
                  bool& cancelled);
};

// The text between the parts of an upload's body: "--", 32 hexadecimal
// digits, "-BOUNDARY".
const std::wstring& UploadBoundary();
// "Content-Type: multipart/form-data; boundary=<UploadBoundary>\n".
std::wstring UploadHeader();
// Appends one text field of the form: the delimiter line, a Content-Type line
// "text/plain; charset=\"utf-8\"", the Content-Disposition line with the name
// in double quotes, an empty line, the value; every line ends in CR LF. Name
// and value stand as they are.
void AppendFormField(std::wstring& body, std::wstring_view name, std::wstring_view value);
