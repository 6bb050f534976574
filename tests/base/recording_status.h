// A status sink for tests: records every call as one line ("AddItem: a.jpg",
// "Progress: 3/10") and answers IsCancelled from a switch or after a number of polls.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"

namespace QV::Test {

// The recorded calls ("Operation: text") of one operation, without its name.
inline std::vector<std::wstring> CallsOf(const std::vector<std::wstring>& calls, const std::wstring& operation)
{
    std::vector<std::wstring> result;
    const std::wstring prefix = operation + L": ";
    for (const auto& call : calls)
        if (call.rfind(prefix, 0) == 0)
            result.push_back(call.substr(prefix.size()));
    return result;
}

class RecordingStatus : public IStatus {
public:
    std::vector<std::wstring> calls;
    bool cancelled = false;
    // When >= 0: IsCancelled answers true from this poll on (0 = first poll).
    int cancelAfterPolls = -1;
    int polls = 0;

    void SetItemText(const std::wstring& text) override { Record(L"SetItemText", text); }
    void SetItemName(const std::wstring& text) override { Record(L"SetItemName", text); }
    void SetItemError(const std::wstring& text) override { Record(L"SetItemError", text); }
    void SetStatusText(const std::wstring& text) override { Record(L"SetStatusText", text); }
    void AddItem(const std::wstring& name) override { Record(L"AddItem", name); }
    void Progress(int position, int total) override { RecordProgress(L"Progress", position, total); }
    bool IsCancelled() override
    {
        const bool answer = cancelled || (cancelAfterPolls >= 0 && polls >= cancelAfterPolls);
        ++polls;
        return answer;
    }
    void ItemProgress(int position, int total) override { RecordProgress(L"ItemProgress", position, total); }
    void SetMessageText(const std::wstring& text) override { Record(L"SetMessageText", text); }

    // The recorded calls of one operation, e.g. Of(L"AddItem").
    std::vector<std::wstring> Of(const std::wstring& operation) const { return CallsOf(calls, operation); }

private:
    void Record(const wchar_t* operation, const std::wstring& text) { calls.push_back(std::wstring(operation) + L": " + text); }
    void RecordProgress(const wchar_t* operation, int position, int total)
    {
        calls.push_back(std::wstring(operation) + L": " + std::to_wstring(position) + L"/" + std::to_wstring(total));
    }
};

} // namespace QV::Test
