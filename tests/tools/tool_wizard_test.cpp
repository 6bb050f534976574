/*
 * Runs a tool's folder walk over small file trees and checks which files it handles, what each
 * result row says and what the progress view is told. A test writes its files first, opens the
 * folder with an optional selection, builds a RecordingTool on the shared state, sets its options
 * and starts the walk. The order matters because the tool takes its selected count and output
 * folder from the folder already open. Cancelling and failures are steered through the recording
 * tool and the message box host, so no dialog waits for a user.
 */
#include "tools/tool_wizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/recording_message_box_host.h"
#include "tools/recording_tool.h"
#include "tools/tool_folder_fixture.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::RecordingTool;

// The Progress page's controls as calls.
class RecordingView : public IToolProgressView {
public:
    // Every control writes to the same list under its own prefix, so a test compares the order of
    // calls across controls as well as their values.
    void SetMessageLine(const std::wstring& text) override { calls.push_back(L"message " + text); }
    void SetStatusLine(const std::wstring& text) override { calls.push_back(L"status " + text); }
    void SetItemBar(int position) override { calls.push_back(L"item bar " + std::to_wstring(position)); }
    void SetPercentText(const std::wstring& text) override { calls.push_back(L"percent " + text); }
    void SetProgressBar(int position) override { calls.push_back(L"bar " + std::to_wstring(position)); }
    // Counted apart from the calls, which keeps the expected lists down to what the controls show.
    void PumpMessages() override { ++pumps; }

    std::vector<std::wstring> calls;
    int pumps = 0;
};

class CToolWizardTest : public fx::ToolFolderFixture {
protected:
    // The tool is both the run and the handler passed to it. Tests that need to know whether the
    // walk reached its end call ProcessFolderItems themselves.
    void Run(RecordingTool& tool) { tool.Process(tool); }

};

TEST_F(CToolWizardTest, StartsFromTheOpenFolder)
{
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "b.jpg", "b");
    OpenFiles({"b.jpg"});
    RecordingTool tool(state, fx::BuiltInFormats());
    EXPECT_EQ(tool.GetSelectedCount(), 1);
    // The output folder starts out as the opened folder itself.
    EXPECT_EQ(tool.FolderOut, Platform::FileNameToWide(files.path.string()));
    EXPECT_FALSE(tool.Overwrite);
    EXPECT_TRUE(tool.WriteToFolder);
    EXPECT_FALSE(tool.Recurse);
    EXPECT_FALSE(tool.SelectedOnly);
}

TEST_F(CToolWizardTest, AnEmptyFolderGivesNoRows)
{
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    // An empty folder counts as a walk that reached its end, so the result is true, as opposed to
    // the false of a cancelled run.
    EXPECT_TRUE(tool.ProcessFolderItems(tool));
    EXPECT_TRUE(tool.GetItems().empty());
}

TEST_F(CToolWizardTest, RowsFollowTheWalkAndItemTextsBeforeTheFirstRowChangeNothing)
{
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "b.jpg", "b");
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.SetItemText(L"early");
    tool.ItemDone(L"early failure");
    EXPECT_TRUE(tool.GetItems().empty());

    Run(tool);
    // The last row stays the current one after the run, so this late failure replaces "done" on
    // b.jpg and leaves a.jpg alone.
    tool.ItemDone(L"broken");

    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"a.jpg: done", L"b.jpg: broken (failed)"}));
}

TEST_F(CToolWizardTest, SelectedOnlyEntersASelectedSubFolderWholeWhenRecursing)
{
    std::filesystem::create_directories(files.path / "sub" / "deeper");
    fx::WriteText(files.path / "top.jpg", "t");
    fx::WriteText(files.path / "chosen.jpg", "c");
    fx::WriteText(files.path / "sub" / "inner.jpg", "i");
    fx::WriteText(files.path / "sub" / "deeper" / "deep.jpg", "d");
    // top.jpg is left unselected and must be missing from both cases. inner.jpg and deep.jpg are
    // not selected either, but count through their folder "sub".
    OpenFiles({"sub", "chosen.jpg"});
    const struct {
        bool recurse;
        std::vector<std::string> handled;
    } cases[] = {
        {true, {"chosen.jpg", "sub/deeper/deep.jpg", "sub/inner.jpg"}},
        {false, {"chosen.jpg"}},  // sub-folders are passed over without a row
    };
    for (const auto& c : cases) {
        RecordingTool tool(state, fx::BuiltInFormats());
        tool.SelectedOnly = true;
        tool.Recurse = c.recurse;
        Run(tool);
        // Sorted because only the set of files matters here, not the order of the walk.
        std::sort(tool.handled.begin(), tool.handled.end());
        EXPECT_EQ(tool.handled, c.handled) << "recurse " << c.recurse;
        // One row for each handled file: a row for a folder, entered or passed over, would make
        // the sizes differ.
        EXPECT_EQ(tool.GetItems().size(), c.handled.size());
        // The walk has to take back each sub-folder it appended to the relative path, or it would
        // not end empty.
        EXPECT_TRUE(tool.GetRelativePath().empty());
    }
}

QV_TEST_STARTS_THREADS(CToolWizardTest, ALinkLoopEndsAndNoFolderIsEnteredTwice);

TEST_F(CToolWizardTest, ALinkLoopEndsAndNoFolderIsEnteredTwice)
{
    std::filesystem::create_directories(files.path / "a" / "b");
    fx::WriteText(files.path / "a" / "b" / "photo.jpg", "p");
    // Points back at an ancestor: followed blindly, it gives a/b/up/b/up and so on without end.
    std::filesystem::create_directory_symlink(files.path / "a", files.path / "a" / "b" / "up");
    // A relative link target is resolved from the folder holding the link, so a/self is "a" again.
    std::filesystem::create_directory_symlink(".", files.path / "a" / "self");
    // No loop, just a second name for "a". Entering both would handle photo.jpg twice.
    std::filesystem::create_directory_symlink(files.path / "a", files.path / "elsewhere");
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.Recurse = true;
    Run(tool);
    // The file is reported once, under its real path and not as elsewhere/b/photo.jpg.
    EXPECT_EQ(tool.handled, (std::vector<std::string>{"a/b/photo.jpg"}));
}

QV_TEST_STARTS_THREADS(CToolWizardTest, TheWalkNeverEntersTheRunsOutputFolderHoweverItIsNamed);

// A second run, or an output folder inside the folder walked, would otherwise
// take the outputs for sources and nest them without end.
TEST_F(CToolWizardTest, TheWalkNeverEntersTheRunsOutputFolderHoweverItIsNamed)
{
    for (const char* name : {"a.jpg", "sub/b.jpg", "sub/out/a.jpg", "sub/out/deeper/c.jpg"})
        Write(name, {'x'});
    // The link gives "sub" a second name inside the walk as well, so b.jpg must still turn up only
    // once.
    std::filesystem::create_directory_symlink(files.path / "sub", files.path / "link");
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.Recurse = true;
    // Names the same folder as sub/out, but through the link and a "." step. Comparing path texts
    // would miss the match and handle the two files under sub/out as sources.
    tool.GetRunOutputs().AddOutputFolder(files.Wide("link/./out"));
    Run(tool);
    EXPECT_EQ(tool.handled, (std::vector<std::string>{"a.jpg", "sub/b.jpg"}));
}

// A file done to the end keeps its row when the cancel is noticed only after
// it: marked "Canceled!" it would be done again by the next run.
TEST_F(CToolWizardTest, ACancelAfterAFileWasFinishedLeavesItsRowDone)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    // ItemFinished comes before the cancel, so b.jpg is already complete when the walk notices it.
    tool.onFile = [&tool](const std::wstring& name) {
        tool.ItemFinished();
        if (name == L"b.jpg")
            tool.SetCancelled(true);
    };
    EXPECT_FALSE(tool.ProcessFolderItems(tool));
    // c.jpg has no row at all: the walk stops before starting it.
    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"a.jpg: done", L"b.jpg: done"}));
}

TEST_F(CToolWizardTest, ACancelStopsAfterTheItemWithCanceledOnItsRow)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    // Unlike the test above, no hook finishes the item before the cancel, so the row of b.jpg ends
    // as canceled and counts as failed.
    tool.cancelOn = L"b.jpg";
    EXPECT_FALSE(tool.ProcessFolderItems(tool));
    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"a.jpg: done", L"b.jpg: Canceled! (failed)"}));
}

TEST_F(CToolWizardTest, ItemProgressShowsTheIndexJustDoneAndReturnsToZero)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    RecordingView view;
    tool.SetProgressView(&view);
    Run(tool);
    tool.ResetItemProgress();
    // The item bar runs to 10000: with four files, index 1 gives 1 * 10000 / 4 = 2500 and the text
    // 25%. The first file sets the bar to 0 without a percent text, and 100% is never shown. The
    // last pair is the return to zero.
    const std::vector<std::wstring> expected = {
        L"message Processing Folder " + Platform::FileNameToWide(files.path.filename().string()),
        L"item bar 0",
        L"item bar 2500",
        L"percent 25%",
        L"item bar 5000",
        L"percent 50%",
        L"item bar 7500",
        L"percent 75%",
        L"item bar 0",
        L"percent 0%",
    };
    EXPECT_EQ(view.calls, expected);
    // One pump for each of the four files.
    EXPECT_EQ(view.pumps, 4);

    view.calls.clear();
    // This moves the other bar, on the same scale and with the fraction dropped: 1 * 10000 / 3 is
    // 3333. No percent text goes with it.
    tool.Progress(1, 3);
    tool.SetStatusText(L"Decoding");
    EXPECT_EQ(view.calls, (std::vector<std::wstring>{L"bar 3333", L"status Decoding"}));
}

TEST_F(CToolWizardTest, AnOutputFolderThatCannotBeMadeAsksWhetherToGoOn)
{
    std::filesystem::create_directories(files.path / "in" / "sub");
    fx::WriteText(files.path / "in" / "sub" / "photo.jpg", "p");
    fx::WriteText(files.path / "in" / "top.jpg", "t");
    fx::WriteText(files.path / "blocked", "a file where the output folder would go");
    // Only "in" is opened, which keeps the file "blocked" out of the walk.
    ASSERT_TRUE(state.OpenFolderPath(files.Wide("in")));
    const struct {
        int answer;
        bool walked;
        std::vector<std::string> handled;
    } cases[] = {
        {IDOK, true, {"top.jpg"}},  // the folder is passed over
        {IDCANCEL, false, {}},      // the run stops
    };
    for (const auto& c : cases) {
        // A new host for each case, so that its list holds the boxes of this run alone.
        fx::RecordingMessageBoxHost boxes;
        boxes.answer = c.answer;
        RecordingTool tool(state, fx::BuiltInFormats());
        // The sub-folder has to come before top.jpg. Otherwise top.jpg would be handled before the
        // question, and the Cancel case could not expect an empty list.
        state.GetFolder()->Sort(0, true);
        tool.Recurse = true;
        tool.makeFolders = true;
        // "blocked" is a plain file, so blocked/sub cannot be created beneath it.
        tool.FolderOut = files.Wide("blocked");
        EXPECT_EQ(tool.ProcessFolderItems(tool), c.walked);
        EXPECT_EQ(tool.handled, c.handled);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].style, MB_OKCANCEL | MB_ICONHAND | MB_HELP);
        // rfind with position 0 matches at the start only, so this checks how the text begins and
        // leaves the rest open.
        EXPECT_EQ(boxes.shown[0].text.rfind(L"The destination folder '" + files.Wide("blocked/sub") +
                                                L"' cannot be opened or created.",
                                            0),
                  0u)
            << Platform::WideToUtf8(boxes.shown[0].text);
    }
}

} // namespace
