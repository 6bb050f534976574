// A web view's side of a request for tests: records every call of the
// protocol sink, in order, and lets a test wait for the request's result.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internet_protocol.h"

namespace QV::Test {

class RecordingProtocolSink : public IInternetProtocolSink, public IInternetBindInfo {
public:
    struct Call {
        std::string what;  // "Switch", "Progress", "Data" or "Result"
        ULONG code = 0;     // the progress code, the data flags or the result
        std::wstring text;  // the progress text
        ULONG bytes = 0;    // the data's total
    };

    explicit RecordingProtocolSink(DWORD bindFlags = 0) : m_bindFlags(bindFlags) {}

    HRESULT Switch(const PROTOCOLDATA& data) override
    {
        Add({"Switch", data.grfFlags, {}, 0});
        return S_OK;
    }
    HRESULT ReportProgress(ULONG statusCode, const std::wstring& statusText) override
    {
        Add({"Progress", statusCode, statusText, 0});
        return S_OK;
    }
    HRESULT ReportData(DWORD flags, ULONG progress, ULONG) override
    {
        Add({"Data", flags, {}, progress});
        return S_OK;
    }
    HRESULT ReportResult(HRESULT result, DWORD, const std::wstring&) override
    {
        Add({"Result", static_cast<ULONG>(result), {}, 0});
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD& bindFlags, BINDINFO& info) override
    {
        sizeSeen = info.cbSize;
        bindFlags = m_bindFlags;
        return S_OK;
    }

    // Waits until a result was reported (the test program's time-out ends a hang).
    HRESULT WaitForResult()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return FindResult() != nullptr; });
        return static_cast<HRESULT>(FindResult()->code);
    }
    std::vector<Call> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<Call> CallsOf(const std::string& what) const
    {
        std::vector<Call> found;
        for (const Call& call : Calls())
            if (call.what == what)
                found.push_back(call);
        return found;
    }

    ULONG sizeSeen = 0;

private:
    void Add(Call call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_changed.notify_all();
    }
    const Call* FindResult() const
    {
        for (const Call& call : m_calls)
            if (call.what == "Result")
                return &call;
        return nullptr;
    }

    const DWORD m_bindFlags;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

} // namespace QV::Test
