#include "base/wx/message_box_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <atomic>

#include "base/thread.h"
#include "base/wx/wait_for.h"

namespace {

using namespace QV;

TEST(MessageBoxDialog, BoxStylesBecomeDialogStyles)
{
    const struct {
        UINT style;
        long expected;
    } cases[] = {
        {MB_ICONHAND | MB_HELP, wxOK | wxICON_ERROR | wxHELP | wxCENTRE},
        {MB_YESNO | MB_ICONQUESTION, wxYES_NO | wxICON_QUESTION | wxCENTRE},
        {MB_YESNO | MB_DEFBUTTON2, wxYES_NO | wxNO_DEFAULT | wxICON_NONE | wxCENTRE},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING | wxCENTRE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONASTERISK,
         wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_INFORMATION | wxCENTRE},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, wxYES_NO | wxCANCEL | wxICON_ERROR | wxCENTRE},
        {MB_RETRYCANCEL, wxOK | wxCANCEL | wxICON_NONE | wxCENTRE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageDialogStyle(c.style), c.expected) << std::hex << c.style;
}

TEST(MessageBoxDialog, DialogButtonsBecomeBoxAnswers)
{
    const struct {
        int dialogResult;
        UINT style;
        int expected;
    } cases[] = {
        {wxID_OK, MB_OK, IDOK},
        {wxID_CANCEL, MB_OKCANCEL, IDCANCEL},
        {wxID_YES, MB_YESNO, IDYES},
        {wxID_NO, MB_YESNOCANCEL, IDNO},
        {wxID_YES, MB_ABORTRETRYIGNORE, IDABORT},
        {wxID_NO, MB_ABORTRETRYIGNORE, IDRETRY},
        {wxID_CANCEL, MB_ABORTRETRYIGNORE, IDIGNORE},
        {wxID_OK, MB_RETRYCANCEL, IDRETRY},
        {wxID_NONE, MB_YESNO, IDNO},
        {wxID_NONE, MB_OK, IDOK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxAnswer(c.dialogResult, c.style), c.expected) << c.dialogResult << " " << c.style;
}

// Answers every modal dialog at once, as a user pressing Yes would, and notes
// on which thread the dialog was shown.
class AnswerYes : public wxModalDialogHook {
public:
    AnswerYes() { Register(); }
    ~AnswerYes() override { Unregister(); }

    std::atomic<bool> shownOnMainThread{false};
    std::atomic<int> shown{0};
    wxString message;

protected:
    int Enter(wxDialog* dialog) override
    {
        shownOnMainThread = wxThread::IsMain();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            message = box->GetMessage();
        ++shown;
        return wxID_YES;
    }
    void Exit(wxDialog*) override {}
};

class AskingThread : public Thread {
public:
    std::atomic<int> answer{0};

protected:
    void Run() override { answer = CMessageBox().ShowText(L"Replace the damaged cache file?", MB_YESNO | MB_ICONQUESTION); }
};

// The toolkit is the user-interface thread's: a box asked for on a worker is
// shown there, and the worker gets the user's answer.
TEST(MessageBoxDialog, ABoxFromAWorkerThreadIsShownByTheUserInterfaceThread)
{
    InstallWxMessageBoxHost();
    AnswerYes user;
    RefPtr<AskingThread> thread(new RefObj<AskingThread>());
    thread->Start();
    const bool ended = QV::Test::WaitFor([&] { return thread->WaitForEnd(0); });
    SetMessageBoxHost(nullptr);
    ASSERT_TRUE(ended) << "the worker never got its answer";
    EXPECT_EQ(user.shown, 1);
    EXPECT_TRUE(user.shownOnMainThread);
    EXPECT_EQ(user.message, "Replace the damaged cache file?");
    EXPECT_EQ(thread->answer, IDYES);
}

} // namespace
