#include "base/wx/message_box_dialog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <atomic>
#include <cwctype>
#include <memory>

#include "base/process_globals.h"
#include "platform/event.h"

namespace QV {
namespace {

UINT ButtonsOf(UINT style) { return style & MB_TYPEMASK; }
UINT DefaultOf(UINT style) { return style & MB_DEFMASK; }

long ButtonStyle(UINT buttons)
{
    switch (buttons) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        return wxOK | wxCANCEL;
    case MB_YESNO:
        return wxYES_NO;
    case MB_YESNOCANCEL:
    case MB_ABORTRETRYIGNORE:
        return wxYES_NO | wxCANCEL;
    default:
        return wxOK;
    }
}

long IconStyle(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return wxICON_ERROR;
    case MB_ICONQUESTION:
        return wxICON_QUESTION;
    case MB_ICONEXCLAMATION:
        return wxICON_WARNING;
    case MB_ICONASTERISK:
        return wxICON_INFORMATION;
    default:
        return wxICON_NONE;
    }
}

// The second button is No of Yes/No, Cancel of OK/Cancel; the third is Cancel.
long DefaultButtonStyle(UINT style)
{
    const long buttons = ButtonStyle(ButtonsOf(style));
    if (DefaultOf(style) == MB_DEFBUTTON2)
        return (buttons & wxYES_NO) ? wxNO_DEFAULT : ((buttons & wxCANCEL) ? wxCANCEL_DEFAULT : 0);
    if (DefaultOf(style) == MB_DEFBUTTON3 && (buttons & wxYES_NO) && (buttons & wxCANCEL))
        return wxCANCEL_DEFAULT;
    return 0;
}

int ShowModal(const MessageBoxParams& params)
{
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageDialog dialog(owner, WithLineBreakChances(params.text), params.caption, MessageDialogStyle(params.style));
    const UINT buttons = ButtonsOf(params.style);
    if (buttons == MB_ABORTRETRYIGNORE)
        dialog.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    else if (buttons == MB_RETRYCANCEL)
        dialog.SetOKCancelLabels("&Retry", wxID_CANCEL);
    int result = dialog.ShowModal();
    // The Help button opens the help and leaves the question open.
    while (result == wxID_HELP) {
        if (params.helpCallback)
            params.helpCallback(params.contextHelpId);
        result = dialog.ShowModal();
    }
    return MessageBoxAnswer(result, params.style);
}

// A box asked for on a worker thread, on its way to the user-interface thread
// and back. Shared, because the asking thread may stop waiting first.
struct HandedOverBox {
    explicit HandedOverBox(const MessageBoxParams& boxParams) : params(boxParams) {}

    const MessageBoxParams params;
    std::atomic<bool> abandoned{false};
    int answer = IDOK;  // written before `answered` is set
    Platform::Event answered{true};
};

class WxMessageBoxHost final : public IMessageBoxHost {
public:
    int ShowMessageBox(const MessageBoxParams& params) override
    {
        if (wxThread::IsMain())
            return ShowModal(params);
        // The toolkit belongs to the user-interface thread: the box is shown
        // there while this thread waits. When the program stops meanwhile,
        // nobody will answer, and the careful button is the answer.
        wxAppConsole* app = wxTheApp;
        if (app == nullptr)
            return CarefulAnswer(params.style);
        auto box = std::make_shared<HandedOverBox>(params);
        app->CallAfter([box] {
            if (!box->abandoned)
                box->answer = ShowModal(box->params);
            box->answered.Set();
        });
        if (Platform::Event::WaitForAny({&box->answered, &g_StopEvent}) == Platform::WAIT_OBJECT_0)
            return box->answer;
        box->abandoned = true;
        return CarefulAnswer(params.style);
    }
};

} // namespace

void InstallWxMessageBoxHost()
{
    static WxMessageBoxHost host;
    SetMessageBoxHost(&host);
}

std::wstring WithLineBreakChances(const std::wstring& text)
{
    constexpr wchar_t kZeroWidthSpace = L'\u200B';
    std::wstring broken;
    broken.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::iswspace(text[at])) {
            broken += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !std::iswspace(text[end]))
            ++end;
        if (end - at <= kLongestUnbrokenRun) {
            broken.append(text, at, end - at);
        } else {
            std::size_t run = 0;
            for (std::size_t i = at; i < end; ++i) {
                broken += text[i];
                ++run;
                if ((text[i] == L'/' || run == kLongestUnbrokenRun) && i + 1 < end) {
                    broken += kZeroWidthSpace;
                    run = 0;
                }
            }
        }
        at = end;
    }
    return broken;
}

long MessageDialogStyle(UINT style)
{
    long dialogStyle = ButtonStyle(ButtonsOf(style)) | IconStyle(style) | DefaultButtonStyle(style) | wxCENTRE;
    if (style & MB_HELP)
        dialogStyle |= wxHELP;
    return dialogStyle;
}

int MessageBoxAnswer(int dialogResult, UINT style)
{
    const UINT buttons = ButtonsOf(style);
    switch (dialogResult) {
    case wxID_OK:
        return buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case wxID_YES:
        return buttons == MB_ABORTRETRYIGNORE ? IDABORT : IDYES;
    case wxID_NO:
        return buttons == MB_ABORTRETRYIGNORE ? IDRETRY : IDNO;
    case wxID_CANCEL:
        return buttons == MB_ABORTRETRYIGNORE ? IDIGNORE : IDCANCEL;
    default:
        // A box closed without a button counts as its way out.
        return buttons == MB_OK ? IDOK : (buttons == MB_YESNO ? IDNO : IDCANCEL);
    }
}

} // namespace QV
