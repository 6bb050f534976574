// A control's notification to its parent as a wx event that carries the
// control's code (the numbers of its notifications) and takes the parent's
// answer back. It propagates upwards like any command event.
#pragma once

#include <wx/event.h>

namespace QV {

class NotifyCodeEvent : public wxCommandEvent {
public:
    NotifyCodeEvent(wxEventType type, int id, int code) : wxCommandEvent(type, id), m_code(code) {}
    wxEvent* Clone() const override { return new NotifyCodeEvent(*this); }

    int GetCode() const { return m_code; }
    // A non-zero result answers the notification (refuses a change, stops a click).
    void SetResult(int result) { m_result = result; }
    int GetResult() const { return m_result; }

private:
    int m_code;
    int m_result = 0;
};

// Sends the notification from the control and answers the parent's result.
int SendNotifyCode(wxWindow& control, NotifyCodeEvent& event);

} // namespace QV
