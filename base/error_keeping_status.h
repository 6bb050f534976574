// A status that passes every report on and keeps the last item error.
#pragma once

#include <string>

#include "base/status.h"

namespace QV {

// Passes every report on to another status and keeps the last item error, so
// that a step knows why its file was left as it was, or words it itself.
// Held, the item errors are kept only, until PassOnError passes the last one
// on.
class ErrorKeepingStatus final : public IStatus {
public:
    enum class Errors { PassOn, Hold };

    explicit ErrorKeepingStatus(IStatus& status, Errors errors = Errors::PassOn) : m_status(status), m_errors(errors) {}

    void SetItemText(const std::wstring& text) override { m_status.SetItemText(text); }
    void SetItemName(const std::wstring& text) override { m_status.SetItemName(text); }
    void SetItemError(const std::wstring& text) override
    {
        m_lastError = text;
        if (m_errors == Errors::PassOn)
            m_status.SetItemError(text);
    }
    void SetStatusText(const std::wstring& text) override { m_status.SetStatusText(text); }
    void AddItem(const std::wstring& name) override { m_status.AddItem(name); }
    void Progress(int position, int total) override { m_status.Progress(position, total); }
    bool IsCancelled() override { return m_status.IsCancelled(); }
    void ItemProgress(int position, int total) override { m_status.ItemProgress(position, total); }
    void SetMessageText(const std::wstring& text) override { m_status.SetMessageText(text); }

    const std::wstring& GetLastError() const { return m_lastError; }
    void PassOnError()
    {
        if (!m_lastError.empty())
            m_status.SetItemError(m_lastError);
    }

private:
    IStatus& m_status;
    const Errors m_errors;
    std::wstring m_lastError;
};

} // namespace QV
