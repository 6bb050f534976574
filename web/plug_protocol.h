// The handler of the program's URL scheme "QV231:". A web view hands it each
// address of the scheme: it parses the page name and the query, makes the page
// generator of that name (web/web.h) over a new WebBuffer and runs it on a
// thread of its own; every chunk the generator queues is announced to the
// view's sink, and the view pulls the bytes with Read. One object serves one
// request at a time. Start, Continue, Abort, Terminate and the lock calls come
// from the view's thread; Read from its reader; the announcements go out on
// the generation thread.
#pragma once

#include <memory>
#include <string>

#include "base/referenced.h"
#include "platform/critical_section.h"
#include "platform/internet_protocol.h"
#include "web/web_buffer.h"

class Web;


class CPlugProtocol : public QV::Referenced {
public:
    CPlugProtocol() = default;
    CPlugProtocol(const CPlugProtocol&) = delete;
    CPlugProtocol& operator=(const CPlugProtocol&) = delete;

    // Parses the address, makes its generator and, unless `flags` hold
    // PI_PARSE_URL, starts it: at once (S_OK or the start's failure), or with
    // PI_FORCE_ASYNC through the sink's Switch (E_PENDING; E_INVALIDARG
    // without a sink). INET_E_INVALID_URL for an address outside the scheme.
    HRESULT Start(const std::wstring& url, std::shared_ptr<IInternetProtocolSink> sink,
                  std::shared_ptr<IInternetBindInfo> bindInfo, DWORD flags, DWORD reserved);
    // The view's answer to Switch: starts the generation (E_FAIL for a record
    // whose state is not 0).
    HRESULT Continue(const PROTOCOLDATA& data);
    // Reports `reason` (E_ABORT when it is no failure) as the request's result.
    HRESULT Abort(HRESULT reason, DWORD options);
    // The view is done with the request: no announcement goes out any more,
    // and the request is released unless it is locked.
    HRESULT Terminate(DWORD options);
    HRESULT Suspend() { return E_NOTIMPL; }
    HRESULT Resume() { return E_NOTIMPL; }
    // The request buffer's Read; S_FALSE without a request.
    HRESULT Read(void* buffer, ULONG count, ULONG& read);
    HRESULT Seek(LONGLONG, DWORD, ULONGLONG&) { return E_NOTIMPL; }
    HRESULT LockRequest(DWORD options);
    HRESULT UnlockRequest();

    // Splits a "QV231:" address (the scheme in any case) into its page name
    // ("Default" when empty) and its query; INET_E_INVALID_URL for any other.
    static HRESULT ParseUrl(const std::wstring& url, std::wstring& pageName, std::wstring& query);

    // Waits until every generation thread of the process has ended (at
    // shut-down, and in tests before their fixtures go).
    static void WaitForGenerations();

protected:
    ~CPlugProtocol() override;

private:
    HRESULT StartGeneration();
    // The buffer's data callback, on the generation thread.
    static HRESULT OnData(void* context, DWORD bytes);
    HRESULT OnData(DWORD bytes);
    void ReleaseRequest();

    std::wstring m_url;
    QV::RefPtr<WebBuffer> m_buffer;
    // Guards the first-data flag, the byte total, the sink and the generator,
    // which the generation thread reads while the view's thread changes them.
    CComAutoCriticalSection m_lock;
    bool m_firstData = false;
    ULONG m_total = 0;
    std::shared_ptr<IInternetProtocolSink> m_sink;
    std::shared_ptr<IInternetBindInfo> m_bindInfo;
    DWORD m_protocolFlags = 0;
    BINDINFO m_bindInfoRecord;
    DWORD m_bindFlags = 0;
    bool m_locked = false;
    bool m_terminated = false;
    // Borrowed once its thread has started; owned until then.
    Web* m_generator = nullptr;
    bool m_ownsGenerator = false;
    std::wstring m_pageName;
    std::wstring m_query;
};
