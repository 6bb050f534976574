/*
 * Checks how the message boxes of a file operation are worded and how their answers are turned
 * into the operation's own. A recording host takes the place of the real boxes: it gives a preset
 * answer and keeps each box's text and style. The last test runs a real copy in a temporary folder
 * with the same host.
 */
#include "base/wx/file_operation_host_wx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/shell_file_operation.h"

namespace {

using namespace QV;

void WriteFile(const std::filesystem::path& path, const char* text)
{
    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before anything reads the file.
    std::ofstream(path) << text;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty text, so a comparison fails instead of
    // throwing.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileOperationHostWx, AnswersOfTheBoxBecomeTheOperationsAnswers)
{
    const struct {
        int answer;
        bool deletes;
        OverwriteAnswer overwrite;
    } cases[] = {
        {IDYES, true, OverwriteAnswer::Yes},
        {IDNO, false, OverwriteAnswer::No},
        {IDCANCEL, false, OverwriteAnswer::Cancel},
        // A box that could not be shown answers its careful button.
        {IDOK, false, OverwriteAnswer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new recorder for each case keeps the count at two: the delete question first, then the
        // overwrite question.
        QV::Test::RecordingMessageBoxHost boxes;
        boxes.answer = c.answer;
        FileOperationHostWx host;
        EXPECT_EQ(host.ConfirmDelete({L"/a/b.jpg"}, true), c.deletes);
        EXPECT_EQ(host.ConfirmOverwrite(L"/a/b.jpg", L"/c/b.jpg"), c.overwrite);
        ASSERT_EQ(boxes.shown.size(), 2u);
        // The mask leaves only the set of buttons, so icon and default button do not matter here.
        EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(boxes.shown[1].style & MB_TYPEMASK, MB_YESNOCANCEL);
    }
}

TEST(FileOperationHostWx, QuestionsNameTheFiles)
{
    EXPECT_EQ(FileOperationHostWx::DeleteQuestion({L"/photos/a.jpg"}, true),
              L"Are you sure you want to move 'a.jpg' to the Trash?");
    // The trailing slash must not leave the name empty: the last folder, 'old', is named.
    EXPECT_EQ(FileOperationHostWx::DeleteQuestion({L"/photos/old/"}, false),
              L"Are you sure you want to delete 'old' permanently?");
    EXPECT_EQ(FileOperationHostWx::DeleteQuestion({L"/a", L"/b", L"/c"}, true),
              L"Are you sure you want to move these 3 items to the Trash?");
    // The percent sign in the name must come through unchanged, which it would not if the name
    // were read as part of a format.
    const std::wstring overwrite = FileOperationHostWx::OverwriteQuestion(L"/in/b 50%.jpg", L"/out/b 50%.jpg");
    EXPECT_NE(overwrite.find(L"'b 50%.jpg'"), std::wstring::npos) << overwrite;
    EXPECT_NE(overwrite.find(L"/in/b 50%.jpg"), std::wstring::npos) << overwrite;
    EXPECT_NE(overwrite.find(L"/out/b 50%.jpg"), std::wstring::npos) << overwrite;
}

// The host under a real copy: No keeps the file in the way and the other
// items still go; an error reaches the box with the file's path.
TEST(FileOperationHostWx, CopyAsksBeforeReplacingAndReportsErrors)
{
    QV::Test::TempFolder temp;
    std::filesystem::create_directories(temp.path / "in");
    std::filesystem::create_directories(temp.path / "out");
    WriteFile(temp.path / "in" / "a.txt", "new a");
    WriteFile(temp.path / "in" / "b.txt", "new b");
    WriteFile(temp.path / "out" / "a.txt", "old a");
    QV::Test::RecordingMessageBoxHost boxes;
    boxes.answer = IDNO;
    FileOperationHostWx host;
    // Three cases in one copy: a.txt is in the way, b.txt is free to go, and missing.txt has no
    // source and makes the result nonzero.
    ShellFileOperation copy({temp.Wide("in/a.txt"), temp.Wide("in/b.txt"), temp.Wide("in/missing.txt")});
    copy.m_fileOp.wFunc = FO_COPY;
    copy.m_fileOp.pTo = temp.Wide("out");
    EXPECT_NE(copy.Run(host), 0);
    EXPECT_EQ(ReadFile(temp.path / "out" / "a.txt"), "old a");
    EXPECT_EQ(ReadFile(temp.path / "out" / "b.txt"), "new b");
    // One box asks about a.txt and one reports missing.txt; b.txt needs none.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_NE(boxes.shown[1].text.find(temp.Wide("in/missing.txt")), std::wstring::npos) << boxes.shown[1].text;
    EXPECT_EQ(boxes.shown[1].style & MB_ICONMASK, MB_ICONHAND);
}

} // namespace
