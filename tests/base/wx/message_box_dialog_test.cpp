#include "base/wx/message_box_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <gtk/gtk.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "base/thread.h"
#include "base/wx/wait_for.h"
#include "platform/text.h"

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

// The longest run of characters between chances to break a line: a space,
// or a zero-width space.
std::size_t LongestUnbrokenRun(const std::wstring& text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const wchar_t c : text) {
        run = (c == L' ' || c == L'\n' || c == L'\u200B') ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

std::wstring WithoutZeroWidthSpaces(std::wstring text)
{
    std::erase(text, L'\u200B');
    return text;
}

// A name of hundreds of characters would make the box as wide as the name:
// its long words get chances to break (after a folder's slash, else every
// so many characters), and nothing else changes.
TEST(MessageBoxDialog, LongWordsGetChancesToBreakTheLine)
{
    const std::wstring longName = std::wstring(230, L'n') + L".jpg";
    const std::wstring path = L"/home/someone/Pictures/" + longName;
    const std::wstring shortText = L"The destination file '/tmp/a.jpg' cannot be opened or created.";
    EXPECT_EQ(WithLineBreakChances(shortText), shortText);
    EXPECT_EQ(WithLineBreakChances(L""), L"");

    for (const std::wstring& text : {path, L"The destination file '" + path + L"' cannot be opened.\nToo long.",
                                     longName, std::wstring(41, L'x')}) {
        const std::wstring broken = WithLineBreakChances(text);
        EXPECT_EQ(WithoutZeroWidthSpaces(broken), text);
        EXPECT_LE(LongestUnbrokenRun(broken), kLongestUnbrokenRun) << QV::Platform::WideToUtf8(text);
    }
    EXPECT_EQ(WithLineBreakChances(path).substr(0, 7), L"/\u200Bhome/") << "a chance after each slash";
    EXPECT_EQ(WithLineBreakChances(std::wstring(41, L'x')), std::wstring(40, L'x') + L"\u200Bx");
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

// The toolkit's box for a name of 230 characters, as shown: as wide as a
// line of the box's text may be, not as wide as the name (1,750 pixels).
TEST(MessageBoxDialog, TheBoxForALongNameFitsTheScreen)
{
    InstallWxMessageBoxHost();
    const std::wstring text = L"The destination file '/home/someone/Pictures/" + std::wstring(230, L'n') +
                              L".jpg' cannot be opened or created.";
    int width = 0;
    const auto giveUp = std::chrono::steady_clock::now() + QV::Test::kWaitLimit;
    wxTimer timer;
    // Looks for the box until it stands on the screen with its size, then
    // answers it; one that never gets there is answered all the same.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at != nullptr; at = at->next) {
            GtkWidget* widget = GTK_WIDGET(at->data);
            if (!GTK_IS_MESSAGE_DIALOG(widget))
                continue;
            const bool shown = gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
            if (shown)
                width = gtk_widget_get_allocated_width(widget);
            if (shown || std::chrono::steady_clock::now() > giveUp)
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
        }
        g_list_free(windows);
    });
    timer.Start(10);
    CMessageBox().ShowText(text, MB_OK | MB_ICONHAND);
    timer.Stop();
    SetMessageBoxHost(nullptr);
    ASSERT_GT(width, 0) << "the box never showed";
    EXPECT_LE(width, 800);
}

// The box shown for a file of a long name gets the text with its chances to
// break, so that it wraps inside the screen.
TEST(MessageBoxDialog, TheBoxShowsALongNameWithChancesToBreak)
{
    InstallWxMessageBoxHost();
    AnswerYes user;
    const std::wstring text = L"The destination file '/tmp/" + std::wstring(230, L'n') + L".jpg' cannot be opened or created.";
    CMessageBox().ShowText(text, MB_OK | MB_ICONHAND);
    SetMessageBoxHost(nullptr);
    ASSERT_EQ(user.shown, 1);
    EXPECT_EQ(user.message.ToStdWstring(), WithLineBreakChances(text));
    EXPECT_NE(user.message.ToStdWstring(), text);
}

} // namespace
