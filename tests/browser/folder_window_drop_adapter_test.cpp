/*
 * Drives both halves of drag and drop with plain calls in place of mouse input and real files in a
 * temporary folder. As a source, BeginDetect and then DetectTurn decide whether a press becomes a
 * drag, and QueryContinueDrag and GiveFeedback answer while it runs. As a target, DragEnter,
 * DragOver, DragLeave and Drop choose the target folder and the effect, which goes in as what the
 * source allows and comes back as what was chosen. The adapter reaches the fixture's ctrl through
 * FakeControl, so the tests read results from both.
 */
#include "browser/folder_window_drop_adapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/browser/folder_window_fixture.h"
#include "support/test_labels.h"

namespace {

// The control as the adapter sees it.
struct FakeControl {
    // A reference, so the adapter acts on the same object that the tests inspect.
    QV::FolderWindowImpl& logic;
    QV::FolderWindowImpl& Logic() { return logic; }
};

using Adapter = QV::CFolderWindowDropAdapter<FakeControl>;
using Input = Adapter::DetectInput;

class CFolderWindowDropAdapterTest : public QV::Test::FolderWindowFixture {
protected:
    CFolderWindowDropAdapterTest()
    {
        // The tree is built before Open, so that the listing finds two folders and a file. The
        // outside folder supplies files to drop that are not in the listing.
        std::filesystem::create_directories(temp.path / "drop" / "other");
        std::filesystem::create_directories(temp.path / "drop" / "sub");
        QV::Test::WriteText(temp.path / "drop" / "text.txt", "text");
        std::filesystem::create_directories(temp.path / "outside");
        QV::Test::WriteText(temp.path / "outside" / "new.txt", "new");
        Open("drop");
    }

    // A point in an item's cell, `inset` pixels in from its top-left corner.
    POINT Corner(int index, int inset = 2)
    {
        // Two pixels in is inside the cell but off the icon square, and that difference decides
        // between the item and the open folder as the target.
        const RECT cell = ctrl.ClientCell(index);
        return POINT{cell.left + inset, cell.top + inset};
    }
    void SelectOnly(const std::vector<int>& indexes)
    {
        QV::RefPtr<QV::Folder> folder = state.GetFolder();
        // SetItemFlags takes the flags to clear and then the flags to set, so this loop removes
        // any earlier selection.
        for (int i = 0; i < folder->GetCount(); ++i)
            folder->SetItemFlags(i, QV::FolderItem::Selected, 0);
        for (const int index : indexes)
            folder->SetItemFlags(index, 0, QV::FolderItem::Selected);
        folder->UpdateAnySelected();
    }

    // Declared before the adapter, because members are built in order of declaration and the
    // adapter is built from this one.
    FakeControl control{ctrl};
    Adapter adapter{control};
};

TEST_F(CFolderWindowDropAdapterTest, DetectionStartsADragOnAMoveOutOfTheSlopOrAHoldAndEndsOnButtonsAndEscape)
{
    struct Step {
        Input input;
        POINT screen;
        DWORD elapsed;
    };
    // A drag starts after strictly more than 500, or when the pointer leaves the slop: 504, 496 is
    // still inside, 506 is out. The other endings start nothing, and Escape wins even at 900, when
    // the delay alone would have started a drag.
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool ended;
        bool started;
    } cases[] = {
        {"a still hold of half a second", {{Input::None, {}, 400}, {Input::None, {}, 500}}, false, false},
        {"a still hold past half a second", {{Input::None, {}, 400}, {Input::None, {}, 501}}, true, true},
        {"moves within the slop", {{Input::MouseMove, {504, 496}, 10}, {Input::MouseMove, {500, 500}, 20}}, false, false},
        {"a move out of the slop", {{Input::MouseMove, {504, 496}, 10}, {Input::MouseMove, {506, 500}, 20}}, true, true},
        {"escape", {{Input::MouseMove, {502, 500}, 10}, {Input::Escape, {}, 20}}, true, false},
        {"escape after the delay", {{Input::Escape, {}, 900}}, true, false},
        {"the button released", {{Input::LButtonUp, {500, 500}, 100}}, true, false},
        {"the right button pressed", {{Input::RButtonDown, {500, 500}, 100}}, true, false},
        {"the capture lost", {{Input::CaptureLost, {}, 100}}, true, false},
    };
    // The press sets the slop rectangle round its screen point.
    ctrl.OnLButtonDown(POINT{399, 299}, 0, POINT{500, 500});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD start = 0xFFFFFF00u;  // the clock wraps during some cases
        // Elapsed time has to come from unsigned subtraction. At 400 past the start the clock
        // reads 144, and 144 - 0xFFFFFF00 wraps back to 400. A comparison with start + 500, which
        // wraps to 244, would take the delay as over at the first turn.
        adapter.BeginDetect(MK_LBUTTON, start);
        bool ended = false;
        for (const Step& step : c.steps)
            ended = adapter.DetectTurn(step.input, step.screen, start + step.elapsed);
        EXPECT_EQ(ended, c.ended);
        // Ending and starting are separate answers: both true means a drag began, ended alone
        // means the press came to nothing.
        EXPECT_EQ(adapter.IsDragStarted(), c.started);
    }
}

TEST_F(CFolderWindowDropAdapterTest, ARunningDragGoesOnWhileTheButtonIsHeldAndTheOtherButtonCancels)
{
    // The starting button alone keeps the drag going and its release drops. The other button or
    // Escape cancels even while the starting button is held.
    const struct {
        DWORD startButton;
        bool escape;
        DWORD keys;
        HRESULT expected;
    } cases[] = {
        {MK_LBUTTON, false, MK_LBUTTON, S_OK},
        {MK_LBUTTON, false, 0, DRAGDROP_S_DROP},
        {MK_LBUTTON, false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {MK_LBUTTON, true, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {MK_RBUTTON, false, MK_RBUTTON, S_OK},
        {MK_RBUTTON, false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {MK_RBUTTON, false, 0, DRAGDROP_S_DROP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startButton << " " << c.escape << " " << c.keys);
        // BeginDetect clears a cancel left by the case before, and 600 is past the hold delay, so
        // each case has a running drag.
        adapter.BeginDetect(c.startButton, 0);
        ASSERT_TRUE(adapter.DetectTurn(Input::None, POINT{}, 600));
        EXPECT_EQ(adapter.QueryContinueDrag(c.escape, c.keys), c.expected);
    }
    // A cancelled drag no longer drops when the button is released.
    adapter.BeginDetect(MK_LBUTTON, 0);
    adapter.DetectTurn(Input::None, POINT{}, 600);
    // Escape is passed in this one call only. The next has neither Escape nor a button, which
    // would mean a drop if the cancel were not remembered.
    adapter.QueryContinueDrag(true, MK_LBUTTON);
    EXPECT_EQ(adapter.QueryContinueDrag(false, 0), DRAGDROP_S_CANCEL);
}

// Repeats the suite and test name of the test below, so a rename has to change both.
QV_TEST_STARTS_THREADS(CFolderWindowDropAdapterTest, TheIconSquareOfAFolderTargetsItTheRestOfTheCellTargetsTheOpenFolder);

TEST_F(CFolderWindowDropAdapterTest, TheIconSquareOfAFolderTargetsItTheRestOfTheCellTargetsTheOpenFolder)
{
    const int sub = Index(L"sub");
    const int text = Index(L"text.txt");
    const struct {
        const char* name;
        POINT point;
        int index;
        std::wstring folder;
    } cases[] = {
        {"a folder's icon", At(sub), sub, temp.Wide("drop/sub")},
        {"a folder's cell beside its icon", Corner(sub), -1, temp.Wide("drop")},
        {"a file's icon", At(text), -1, temp.Wide("drop")},
        {"the empty area", POINT{399, 299}, -1, temp.Wide("drop")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, as DragEnter overwrites it. With no keys held a copy is chosen
        // although a move is allowed too.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(adapter.DragEnter(0, c.point, effect), S_OK);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(ctrl.GetDropTargetIndex(), c.index);
        EXPECT_EQ(adapter.GetTargetFolder(), c.folder);
        // Leaving has to clear both the highlighted item and the drag state, or they would carry
        // over into the next case.
        adapter.DragLeave();
        EXPECT_EQ(ctrl.GetDropTargetIndex(), -1);
        EXPECT_FALSE(adapter.IsDragOver());
    }
    // The highlighted item follows the cursor and is repainted.
    DWORD effect = DROPEFFECT_COPY;
    adapter.DragEnter(0, Corner(sub), effect);
    // The drag entered beside the icon, where no item is the target. Emptying the record here
    // means that a repaint found below was caused by DragOver.
    host.invalidated.clear();
    adapter.DragOver(0, At(sub), effect);
    EXPECT_EQ(ctrl.GetDropTargetIndex(), sub);
    EXPECT_FALSE(host.invalidated.empty());
}

QV_TEST_STARTS_THREADS(CFolderWindowDropAdapterTest, TheOwnSelectionCannotDropOntoItselfNorOntoItsOwnFolder);

TEST_F(CFolderWindowDropAdapterTest, TheOwnSelectionCannotDropOntoItselfNorOntoItsOwnFolder)
{
    const int sub = Index(L"sub");
    const int other = Index(L"other");
    SelectOnly({sub});
    // Only sub is selected. While the control's own drag is out, or during a search, the selected
    // folder and the open folder refuse. Another folder still accepts the own selection, and files
    // from elsewhere may go onto a selected folder.
    const struct {
        const char* name;
        bool draggingOut;
        bool searching;
        POINT point;
        DWORD effect;
    } cases[] = {
        {"own item", true, false, At(sub), DROPEFFECT_NONE},
        {"own folder", true, false, POINT{399, 299}, DROPEFFECT_NONE},
        {"another folder item", true, false, At(other), DROPEFFECT_COPY},
        {"a selected item during a search", false, true, At(sub), DROPEFFECT_NONE},
        {"the folder during a search", false, true, POINT{399, 299}, DROPEFFECT_NONE},
        {"someone else's files onto a selected item", false, false, At(sub), DROPEFFECT_COPY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.draggingOut = c.draggingOut;
        state.searchActive = c.searching;
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        adapter.DragEnter(0, c.point, effect);
        EXPECT_EQ(effect, c.effect);
        adapter.DragLeave();
    }
    state.searchActive = false;
    // The selection's drag over its own items shows the default cursors.
    ctrl.draggingOut = true;
    // 600 is past the hold delay, so the source side has a running drag before the target side is
    // entered.
    adapter.BeginDetect(MK_LBUTTON, 0);
    adapter.DetectTurn(Input::None, POINT{}, 600);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    adapter.DragEnter(0, At(other), effect);
    // Starts as true, so that the check for false proves GiveFeedback wrote it.
    bool itemsMoveCursor = true;
    EXPECT_EQ(adapter.GiveFeedback(effect, itemsMoveCursor), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_FALSE(itemsMoveCursor);
    adapter.DragLeave();
}

QV_TEST_STARTS_THREADS(CFolderWindowDropAdapterTest, ADropCopiesIntoTheTargetAndIntoADroppedFolderIsRefused);

TEST_F(CFolderWindowDropAdapterTest, ADropCopiesIntoTheTargetAndIntoADroppedFolderIsRefused)
{
    const int sub = Index(L"sub");
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    adapter.DragEnter(0, At(sub), effect);
    // This copy has to leave the source in place, since the move that follows uses the same file.
    adapter.Drop({temp.Wide("outside/new.txt")}, 0, At(sub), effect, fileHost);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "drop" / "sub" / "new.txt"), "new");
    EXPECT_TRUE(std::filesystem::exists(temp.path / "outside" / "new.txt"));
    EXPECT_FALSE(adapter.IsDragOver());
    // With Shift the files move, here onto the open folder.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // No DragEnter comes first, so Drop has to find its target from the point it is given.
    adapter.Drop({temp.Wide("outside/new.txt")}, MK_SHIFT, POINT{399, 299}, effect, fileHost);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "drop" / "new.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(temp.path / "outside" / "new.txt"));
    // The open folder itself, dragged from elsewhere onto its own subfolder.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // A folder copied into its own subfolder would be copying its own output, so the effect
    // becomes none and the refused target is reported. The error list holds this one entry, which
    // also shows that the two drops before it reported nothing.
    adapter.Drop({temp.Wide("drop")}, 0, At(sub), effect, fileHost);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(fileHost.errors, std::vector<std::wstring>{temp.Wide("drop/sub")});
    EXPECT_FALSE(std::filesystem::exists(temp.path / "drop" / "sub" / "drop"));
}

TEST_F(CFolderWindowDropAdapterTest, ADragNearTheTopOrBottomEdgeScrollsOneLine)
{
    // Enough files to make the list taller than the window; the assertion after Open stops the
    // test otherwise, as nothing could scroll.
    std::filesystem::create_directories(temp.path / "long");
    for (int i = 0; i < 60; ++i)
        QV::Test::WriteText(temp.path / "long" / ("f" + std::to_string(100 + i) + ".txt"), "f");
    Open("long");
    // Refers to the live state, so each read of the offset below sees the latest scroll.
    const QV::FolderScrollState& scroll = ctrl.Geometry().scroll;
    ASSERT_GT(scroll.extent.cy, scroll.client.cy);
    const int line = scroll.lineStep.cy;
    // The scroll zones at the top and bottom edges are half a thumbnail deep. A call with the
    // point inside one moves the list by one line step.
    const int half = ctrl.settings.thumbnail.cy / 2;
    // Not while nothing is dragged over the control.
    adapter.AutoScroll(POINT{10, scroll.client.cy - 1});
    EXPECT_EQ(scroll.offset.y, 0);
    DWORD effect = DROPEFFECT_COPY;
    adapter.DragEnter(0, POINT{10, 150}, effect);
    adapter.AutoScroll(POINT{10, 150});
    EXPECT_EQ(scroll.offset.y, 0);
    adapter.AutoScroll(POINT{10, half - 1});
    EXPECT_EQ(scroll.offset.y, 0);  // already at the top
    adapter.AutoScroll(POINT{10, scroll.client.cy - half + 1});
    EXPECT_EQ(scroll.offset.y, line);
    adapter.AutoScroll(POINT{10, 0});
    EXPECT_EQ(scroll.offset.y, 0);
    // Down stops at the end of the extent.
    for (int i = 0; i < 1000; ++i)
        adapter.AutoScroll(POINT{10, scroll.client.cy});
    // However often it is called, the last step is cut so that the end of the list meets the
    // bottom of the window.
    EXPECT_EQ(scroll.offset.y, scroll.extent.cy - scroll.client.cy);
    adapter.DragLeave();
}

} // namespace
