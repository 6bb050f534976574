#include "base/wx/message_box_dialog.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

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

} // namespace
