/*
 * Turns an address of the scheme into a page written on a detached thread. Start parses it and
 * joins a new buffer and generator; StartGeneration, called from there or from Continue, hands the
 * generator to the thread, where Generate runs and deletes it. Chunks come back through OnData,
 * which tells the sink, and the view fetches the bytes with Read. OnData checks sink, buffer and
 * generator under the lock that the view's side holds to change them.
 */
#include "web/plug_protocol.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/running_threads.h"
#include "platform/text.h"
#include "web/web.h"
#include "web/web_buffer.h"

namespace {

constexpr std::wstring_view kScheme = L"QV231:";

// The generation threads still running, so that shut-down and tests can wait for them.
struct GenerationCount {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

GenerationCount& Generations()
{
    static GenerationCount count;
    return count;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           QV::Platform::FoldCase(text.substr(0, prefix.size())) == QV::Platform::FoldCase(prefix);
}

// Runs one generator and deletes it. A generator that throws still ends its
// page, with the failure line, so the view is not left waiting.
void Generate(Web* generator)
{
    HRESULT result = S_OK;
    try {
        result = generator->Render();
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    if (FAILED(result))
        generator->ReportFailure(result);
    // The generator goes before the count falls, so that once WaitForGenerations returns no thread
    // still holds one.
    delete generator;
    {
        GenerationCount& count = Generations();
        std::lock_guard lock(count.mutex);
        --count.running;
        count.ended.notify_all();
    }
    // The last act of the thread: the process's end waits for it.
    QV::Platform::CountThreadEnd();
}

} // namespace

HRESULT CPlugProtocol::ParseUrl(const std::wstring& url, std::wstring& pageName, std::wstring& query)
{
    pageName.clear();
    query.clear();
    std::size_t start;
    if (StartsWithNoCase(url, std::wstring(kScheme) + L"///")) {
        start = kScheme.size() + 3;
    } else if (StartsWithNoCase(url, std::wstring(kScheme) + L"//")) {
        // A host part is passed over.
        const std::size_t slash = url.find(L'/', kScheme.size() + 2);
        start = slash == std::wstring::npos ? url.size() : slash + 1;
    } else {
        return INET_E_INVALID_URL;
    }
    const std::size_t mark = url.find(L'?', start);
    pageName = url.substr(start, mark == std::wstring::npos ? std::wstring::npos : mark - start);
    if (pageName.empty())
        pageName = L"Default";
    if (mark != std::wstring::npos && mark + 1 < url.size())
        query = url.substr(mark + 1);
    return S_OK;
}

HRESULT CPlugProtocol::Start(const std::wstring& url, std::shared_ptr<IInternetProtocolSink> sink,
                             std::shared_ptr<IInternetBindInfo> bindInfo, DWORD flags, DWORD)
{
    m_protocolFlags = flags;
    // An object used again first lets go of its last request, so that its generator and buffer do
    // not mix with the new ones.
    ReleaseRequest();
    {
        QV::CAutoLock lock(m_lock);
        m_total = 0;
        m_firstData = true;
        m_terminated = false;
        m_sink = std::move(sink);
    }
    m_url = url;
    m_locked = false;
    m_bindInfo = std::move(bindInfo);
    m_bindFlags = 0;
    m_bindInfoRecord = BINDINFO{};
    m_bindInfoRecord.cbSize = 84;
    if (m_bindInfo)
        m_bindInfo->GetBindInfo(m_bindFlags, m_bindInfoRecord);

    std::wstring pageName;
    std::wstring query;
    if (const HRESULT parsed = ParseUrl(url, pageName, query); FAILED(parsed))
        return parsed;
    QV::RefPtr<WebBuffer> buffer(new QV::RefObj<WebBuffer>());
    buffer->SetDataCallback(&CPlugProtocol::OnData, this, QV::RefPtr<const QV::Referenced>(this));
    {
        QV::CAutoLock lock(m_lock);
        m_buffer = buffer;
    }
    Web* generator = Web::Create(pageName, buffer);
    if (generator == nullptr)
        return INET_E_INVALID_URL;
    {
        QV::CAutoLock lock(m_lock);
        m_generator = generator;
        m_ownsGenerator = true;
        m_pageName = std::move(pageName);
        m_query = std::move(query);
    }
    // A request that is only parsed keeps its generator unstarted and owned; ReleaseRequest
    // deletes it later.
    if ((flags & PI_PARSE_URL) != 0)
        return S_OK;
    if ((flags & PI_FORCE_ASYNC) == 0)
        return StartGeneration();
    const std::shared_ptr<IInternetProtocolSink> held = m_sink;
    if (!held)
        return E_INVALIDARG;
    PROTOCOLDATA data;
    data.grfFlags = PD_FORCE_SWITCH;
    held->Switch(data);
    return E_PENDING;
}

HRESULT CPlugProtocol::Continue(const PROTOCOLDATA& data)
{
    if (data.dwState != 0)
        return E_FAIL;
    return StartGeneration();
}

HRESULT CPlugProtocol::StartGeneration()
{
    Web* generator;
    std::shared_ptr<IInternetProtocolSink> sink;
    {
        QV::CAutoLock lock(m_lock);
        // Once a thread has the generator, a second Continue fails here instead of running it
        // twice.
        if (m_generator == nullptr || !m_ownsGenerator)
            return E_FAIL;
        generator = m_generator;
        sink = m_sink;
    }
    // The sink is called through a copy and outside the lock, so that the view's code does not run
    // while it is held.
    if (sink) {
        sink->ReportProgress(BINDSTATUS_FINDINGRESOURCE, m_pageName);
        sink->ReportProgress(BINDSTATUS_CONNECTING, m_pageName);
        sink->ReportProgress(BINDSTATUS_SENDINGREQUEST, m_query);
    }
    if (const HRESULT result = generator->SetQuery(m_query); FAILED(result))
        return result;
    GenerationCount& count = Generations();
    {
        // Counted before the thread exists: it could otherwise end, and lower the count, before
        // this thread had raised it.
        std::lock_guard lock(count.mutex);
        ++count.running;
    }
    {
        // The thread owns the generator from here on, even before it runs.
        QV::CAutoLock lock(m_lock);
        m_ownsGenerator = false;
    }
    QV::Platform::CountThreadStart();
    try {
        // A thread that cannot be made throws system_error; the generator is then owned again, for
        // ReleaseRequest to delete, and both counts go back.
        std::thread(&Generate, generator).detach();
    } catch (const std::system_error&) {
        QV::Platform::CountThreadEnd();
        {
            QV::CAutoLock lock(m_lock);
            m_ownsGenerator = true;
        }
        std::lock_guard lock(count.mutex);
        --count.running;
        return E_FAIL;
    }
    return S_OK;
}

// Only the sink is told; a running generator goes on, and releasing the request is left to
// Terminate.
HRESULT CPlugProtocol::Abort(HRESULT reason, DWORD)
{
    std::shared_ptr<IInternetProtocolSink> sink;
    {
        QV::CAutoLock lock(m_lock);
        sink = m_sink;
    }
    if (sink)
        sink->ReportResult(FAILED(reason) ? reason : E_ABORT, 0, {});
    return S_OK;
}

HRESULT CPlugProtocol::Terminate(DWORD)
{
    {
        QV::CAutoLock lock(m_lock);
        // Set together with dropping the sink, so that OnData finds both or neither; from then on
        // it answers E_ABORT.
        m_terminated = true;
        m_sink.reset();
    }
    m_bindInfo.reset();
    // While locked, the buffer stays for Read. Of Terminate and UnlockRequest, the one that comes
    // second does the release.
    if (!m_locked)
        ReleaseRequest();
    ReleaseBindInfo(m_bindInfoRecord);
    return S_OK;
}

HRESULT CPlugProtocol::Read(void* buffer, ULONG count, ULONG& read)
{
    read = 0;
    if (m_buffer == nullptr)
        return S_FALSE;
    return m_buffer->Read(read, buffer, count);
}

HRESULT CPlugProtocol::LockRequest(DWORD)
{
    m_locked = true;
    return S_OK;
}

HRESULT CPlugProtocol::UnlockRequest()
{
    if (m_locked && m_terminated)
        ReleaseRequest();
    m_locked = false;
    return S_OK;
}

HRESULT CPlugProtocol::OnData(void* context, DWORD bytes) { return static_cast<CPlugProtocol*>(context)->OnData(bytes); }

HRESULT CPlugProtocol::OnData(DWORD bytes)
{
    std::shared_ptr<IInternetProtocolSink> sink;
    std::wstring mimeType;
    DWORD flags;
    ULONG total;
    bool last;
    {
        QV::CAutoLock lock(m_lock);
        if (m_terminated || m_generator == nullptr || m_buffer == nullptr)
            return E_ABORT;
        last = m_buffer->IsLastData();
        m_total += bytes;
        total = m_total;
        // The MIME type goes out once, with the first chunk. Under BINDF_NO_MIME_REPORT the
        // first-data flag is never sent and each chunk counts as intermediate. A page of one chunk
        // carries the first and last flags together.
        if (m_firstData && (m_bindFlags & BINDF_NO_MIME_REPORT) == 0) {
            m_firstData = false;
            // The generator is still alive: Generate, on this same thread, deletes it only after
            // Render and ReportFailure.
            mimeType = m_generator->MimeType();
            flags = BSCF_FIRSTDATANOTIFICATION;
        } else {
            flags = BSCF_INTERMEDIATEDATANOTIFICATION;
        }
        if (last)
            flags |= BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;
        sink = m_sink;
    }
    if (!sink)
        return S_OK;
    if ((flags & BSCF_FIRSTDATANOTIFICATION) != 0)
        sink->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, mimeType);
    sink->ReportData(flags, total, 0);
    if (last)
        sink->ReportResult(S_OK, 0, {});
    return S_OK;
}

void CPlugProtocol::ReleaseRequest()
{
    Web* unstarted = nullptr;
    QV::RefPtr<WebBuffer> buffer;
    {
        QV::CAutoLock lock(m_lock);
        // Pointers are taken out under the lock and deleted or abandoned outside it; a second call
        // finds nothing left to do. A generator whose thread has started is only forgotten, since
        // Generate deletes it.
        if (m_ownsGenerator)
            unstarted = m_generator;
        m_generator = nullptr;
        m_ownsGenerator = false;
        m_pageName.clear();
        m_query.clear();
        std::swap(buffer, m_buffer);
    }
    // A generator whose thread never started (an address only parsed) has no
    // other owner.
    delete unstarted;
    // A request let go before its end: what the generator still writes goes nowhere.
    if (buffer != nullptr)
        buffer->Abandon();
    m_url.clear();
}

CPlugProtocol::~CPlugProtocol() { ReleaseRequest(); }

void CPlugProtocol::WaitForGenerations()
{
    GenerationCount& count = Generations();
    std::unique_lock lock(count.mutex);
    // Returns at once when nothing runs; the count is tested again after each wake-up, as other
    // threads may still be running.
    count.ended.wait(lock, [&] { return count.running == 0; });
}
