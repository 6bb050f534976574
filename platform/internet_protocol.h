// The calls between a web view and a handler of one of the program's URL
// schemes: the sink through which the handler reports progress, data and the
// result, and the bind information it asks for. The view's side is the web
// view's scheme bridge (web/wx/), and tests fake it. The numbers are Windows'.
#pragma once

#include <string>

#include "platform/win_types.h"

// The address does not belong to the handler.
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);

// Protocol flags given to Start.
constexpr DWORD PI_PARSE_URL = 0x1;
constexpr DWORD PI_FORCE_ASYNC = 0x4;
// The state's flags of a PROTOCOLDATA handed back to Continue.
constexpr DWORD PD_FORCE_SWITCH = 0x4;

// Progress codes of ReportProgress.
enum BINDSTATUS : ULONG {
    BINDSTATUS_FINDINGRESOURCE = 1,
    BINDSTATUS_CONNECTING = 2,
    BINDSTATUS_SENDINGREQUEST = 11,
    BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE = 22,
};

// Notification flags of ReportData.
constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 0x1;
constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 0x2;
constexpr DWORD BSCF_LASTDATANOTIFICATION = 0x4;
constexpr DWORD BSCF_DATAFULLYAVAILABLE = 0x8;

// The bind flag under which the MIME type is never reported.
constexpr DWORD BINDF_NO_MIME_REPORT = 0x20;

struct PROTOCOLDATA {
    DWORD grfFlags = 0;
    DWORD dwState = 0;
    void* pData = nullptr;
    ULONG cbData = 0;
};

// What the view tells about a request; the handler sets the size before asking.
struct BINDINFO {
    ULONG cbSize = 0;
    std::wstring szExtraInfo;
    DWORD dwBindVerb = 0;
};

// The view's side of a request. Its calls may come from any thread (the
// request's generation thread among them); the implementer guards itself.
class IInternetProtocolSink {
public:
    virtual ~IInternetProtocolSink() = default;
    // Asks the view to call Continue with the data on its own thread.
    virtual HRESULT Switch(const PROTOCOLDATA& data) = 0;
    virtual HRESULT ReportProgress(ULONG statusCode, const std::wstring& statusText) = 0;
    // `progress` bytes are available in all (of `progressMax`, 0 when unknown).
    virtual HRESULT ReportData(DWORD flags, ULONG progress, ULONG progressMax) = 0;
    // The request ended: S_OK when every byte was announced, else the failure.
    virtual HRESULT ReportResult(HRESULT result, DWORD error, const std::wstring& text) = 0;
};

class IInternetBindInfo {
public:
    virtual ~IInternetBindInfo() = default;
    virtual HRESULT GetBindInfo(DWORD& bindFlags, BINDINFO& info) = 0;
};

// Frees what GetBindInfo put into the record.
inline void ReleaseBindInfo(BINDINFO& info) { info = BINDINFO{info.cbSize, {}, 0}; }
