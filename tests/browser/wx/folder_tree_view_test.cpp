/*
 * Runs the folder tree in a real window against a folder state and a small directory tree on disk.
 * The fixture makes the folders, shows the view in a frame and counts folder changes and menu
 * requests. The tests drive one side and look at the other: they open or refresh a folder through
 * the state and read the nodes, or select, click and drop on the tree and check the state and the
 * disk. Nodes are looked up by path, and mouse positions are taken from laid-out labels, so a
 * running display is needed.
 */
#include "browser/wx/folder_tree_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "platform/shell_namespace.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/base/wx/wait_for.h"

namespace {

// Answers every overwrite question alike and records the errors.
class RecordingFileHost : public IFileOperationHost {
public:
    bool ConfirmDelete(const std::vector<std::wstring>&, bool) override { return false; }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring&) override { return OverwriteAnswer::No; }
    // Keeps the path alone; the message text is dropped, so tests can check which item failed but
    // not the wording.
    void ReportError(const std::wstring& path, const std::wstring&) override { errors.push_back(path); }
    std::vector<std::wstring> errors;
};

class FolderTreeViewTest : public ::testing::Test {
protected:
    FolderTreeViewTest()
    {
        // The leading dot makes .secret a hidden folder, which must stay out of the lists while
        // the Hidden setting is off. The folder "outside" lies beside "tree" so that a file can be
        // dropped in from elsewhere.
        for (const char* folder : {"tree/a/a1", "tree/b", "tree/.secret", "outside"})
            std::filesystem::create_directories(temp.path / folder);
        QV::Test::WriteText(temp.path / "outside" / "new.txt", "new");
        QV::Test::WriteText(temp.path / "tree" / "file.txt", "not a folder");
        frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(320, 480));
        view = new FolderTreeView(frame, state);
        view->SetFileOperationHost(&fileHost);
        // Stands in for the popup, which would wait for a user: it counts the request and answers
        // with the command the test put into chosen beforehand.
        view->SetMenuFunction([this](wxMenu&, const wxPoint&) {
            ++menus;
            return chosen;
        });
        frame->Show();
        state.FolderChanged.Add(this, &FolderTreeViewTest::Changed);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(QV::Test::WaitFor([this] { return view->IsShownOnScreen(); }));
    }
    ~FolderTreeViewTest() override
    {
        // Unsubscribed first, so that nothing during the teardown calls into a fixture that is
        // going away.
        state.FolderChanged.Remove(this);
        // The settings belong to the whole process; a Hidden left on would change the folder lists
        // of later tests.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Hidden = false; });
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion. Yielding lets that happen here,
        // while the state and file host given to the view still exist; members are destroyed after
        // this body.
        wxTheApp->Yield(true);
    }

    void Changed() { ++changes; }
    wxTreeCtrl& Tree() { return *view->GetTree(); }
    // Gives an empty path for a node without a shell item, so a comparison fails instead of
    // crashing.
    std::wstring PathOf(const wxTreeItemId& item)
    {
        std::wstring path;
        const QV::CShellItem* shellItem = view->GetItemShellItem(item);
        if (shellItem != nullptr)
            shellItem->GetPath(path);
        return path;
    }
    wxTreeItemId NodeOf(const char* folder)
    {
        QV::CShellItem item;
        // A path that cannot be parsed gives an invalid item; callers check IsOk where a missing
        // node would mislead.
        if (!item.ParseDisplayName(temp.Wide(folder)))
            return wxTreeItemId();
        return view->FindItem(item);
    }
    std::vector<std::wstring> ChildrenOf(const wxTreeItemId& node)
    {
        std::vector<std::wstring> names;
        // The cookie holds the position of the walk, so both calls must share the same one.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree().GetFirstChild(node, cookie); child.IsOk(); child = Tree().GetNextChild(node, cookie))
            names.push_back(Tree().GetItemText(child).ToStdWstring());
        return names;
    }
    // The middle of a node's label, once the tree has laid it out.
    wxPoint LabelOf(const wxTreeItemId& node)
    {
        wxRect rect;
        Tree().EnsureVisible(node);
        // A node scrolled into view may not have a rectangle yet. Painting is forced at each look
        // until the label has a width; the rectangle is then that of the text alone, not of the
        // whole row.
        EXPECT_TRUE(QV::Test::WaitFor([&] {
            Tree().Update();
            return Tree().GetBoundingRect(node, rect, true) && rect.width > 0;
        }));
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }

    QV::Test::TempFolder temp;
    // Declared after temp because its value comes from it; destruction in reverse order restores
    // the variable before the folder goes.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state;
    ToolkitGlobalsScope globals;
    RecordingFileHost fileHost;
    wxFrame* frame = nullptr;
    FolderTreeView* view = nullptr;
    int changes = 0;
    int menus = 0;
    int chosen = 0;
};

TEST_F(FolderTreeViewTest, FollowsTheOpenFolderWithoutOpeningItAgainAndOpensWhatTheUserSelects)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree/a")));
    // A count of 1 shows that the tree, selecting the node in answer to the change, did not open
    // the folder a second time.
    ASSERT_EQ(changes, 1);
    const wxTreeItemId selected = Tree().GetSelection();
    ASSERT_TRUE(selected.IsOk());
    EXPECT_EQ(PathOf(selected), temp.Wide("tree/a"));
    EXPECT_EQ(Tree().GetItemText(selected), "a");
    // Only folders: the file beside them is not a node.
    EXPECT_EQ(ChildrenOf(Tree().GetItemParent(selected)), (std::vector<std::wstring>{L"a", L"b"}));
    QV::Test::SaveScreenshot(*view, "folder_tree_open_folder");
    // The user's choice opens its folder.
    const wxTreeItemId b = NodeOf("tree/b");
    ASSERT_TRUE(b.IsOk());
    Tree().SelectItem(b);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("tree/b"));
    EXPECT_EQ(Tree().GetSelection(), b);
}

TEST_F(FolderTreeViewTest, ABranchIsReadOnceAndReadAgainWhenTheOpenFolderIsRefreshed)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree")));
    const wxTreeItemId tree = Tree().GetSelection();
    Tree().Expand(tree);
    EXPECT_EQ(ChildrenOf(tree), (std::vector<std::wstring>{L"a", L"b"}));
    // Changes by another program: seen only at the next refresh.
    std::filesystem::create_directories(temp.path / "tree" / "c");
    std::filesystem::rename(temp.path / "tree" / "b", temp.path / "tree" / "bee");
    Tree().Collapse(tree);
    Tree().Expand(tree);
    EXPECT_EQ(ChildrenOf(tree), (std::vector<std::wstring>{L"a", L"b"}));
    state.RefreshFolder(false);
    EXPECT_EQ(ChildrenOf(tree), (std::vector<std::wstring>{L"a", L"bee", L"c"}));
    EXPECT_EQ(PathOf(NodeOf("tree/bee")), temp.Wide("tree/bee"));
    // An expanded child's branch is brought up to date too.
    const wxTreeItemId a = NodeOf("tree/a");
    Tree().Expand(a);
    // Removes a1 only because it is empty; the refresh must then leave the expanded node without
    // children.
    std::filesystem::remove(temp.path / "tree" / "a" / "a1");
    state.RefreshFolder(false);
    EXPECT_TRUE(ChildrenOf(a).empty());
}

TEST_F(FolderTreeViewTest, ABranchListsItsFoldersInTheDesktopsOrder)
{
    // Without case, numbers by value, names equal that way by their bytes.
    const std::vector<std::wstring> expected{L"_x", L"A2", L"a2", L"a10", L"B", L"b", L"b1"};
    // Made in scrambled order so that creation order cannot pass for sorting. A2 and a2, like B
    // and b, are separate folders only on a case-sensitive file system.
    for (const char* name : {"b1", "a10", "B", "_x", "a2", "b", "A2"})
        std::filesystem::create_directories(temp.path / "names" / name);
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("names/a2")));
    const wxTreeItemId names = Tree().GetItemParent(Tree().GetSelection());
    EXPECT_EQ(ChildrenOf(names), expected);
    // The same order as the desktop's comparison of the whole items.
    wxTreeItemIdValue cookie;
    const QV::CShellItem* previous = nullptr;
    for (wxTreeItemId child = Tree().GetFirstChild(names, cookie); child.IsOk(); child = Tree().GetNextChild(names, cookie)) {
        const QV::CShellItem* item = view->GetItemShellItem(child);
        ASSERT_NE(item, nullptr);
        if (previous != nullptr) {
            // The previous node stands earlier in the tree, yet the result must be negative:
            // Compare is negative when its argument sorts first, the reverse of strcmp. Being
            // strict, the check also rejects ties.
            EXPECT_LT(item->Compare(*previous), 0) << Tree().GetItemText(child);
        }
        previous = item;
    }
    EXPECT_EQ(PathOf(Tree().GetSelection()), temp.Wide("names/a2"));
}

TEST_F(FolderTreeViewTest, ATreeMadeAfterAFolderWasOpenedSelectsIt)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree/a")));
    // No change is announced after this view is made, so it has to take the open folder from the
    // state by itself.
    auto* later = new FolderTreeView(frame, state);
    const QV::CShellItem* selected = later->GetItemShellItem(later->GetTree()->GetSelection());
    std::wstring path;
    EXPECT_TRUE(selected != nullptr && selected->GetPath(path));
    EXPECT_EQ(path, temp.Wide("tree/a"));
    later->Destroy();
}

TEST_F(FolderTreeViewTest, HiddenFoldersShowInBranchesReadWithTheSettingOn)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree")));
    const wxTreeItemId tree = Tree().GetSelection();
    Tree().Expand(tree);
    EXPECT_EQ(ChildrenOf(tree), (std::vector<std::wstring>{L"a", L"b"}));
    // Made before the branch of "a" is expanded, so that its first expansion happens with the
    // setting already on.
    std::filesystem::create_directories(temp.path / "tree" / "a" / ".hidden");
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Hidden = true; });
    const wxTreeItemId a = NodeOf("tree/a");
    Tree().Expand(a);
    EXPECT_EQ(ChildrenOf(a), (std::vector<std::wstring>{L".hidden", L"a1"}));
}

TEST_F(FolderTreeViewTest, TheRootHasNoMenuAndANodesNewFolderShowsAtOnce)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree")));
    const wxTreeItemId root = Tree().GetRootItem();
    view->ShowNodeMenu(LabelOf(root));
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(Tree().GetSelection(), root);
    const wxTreeItemId a = NodeOf("tree/a");
    // Expanded before the command runs, so the new folder can appear only if the view updates a
    // branch it has already read.
    Tree().Expand(a);
    // Beside the label: selected, no menu.
    const wxPoint label = LabelOf(a);
    // Two pixels inside the right edge, on the label's row: the short name "a" ends well before
    // it.
    view->ShowNodeMenu(wxPoint(Tree().GetClientSize().x - 2, label.y));
    EXPECT_EQ(menus, 0);
    chosen = FolderTreeView::kNewFolderCommand;
    QV::Test::RecordingMessageBoxHost boxes;
    view->ShowNodeMenu(label);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "tree" / "a" / "New Folder"));
    EXPECT_EQ(ChildrenOf(a), (std::vector<std::wstring>{L"a1", L"New Folder"}));
    // The menu's node was selected by the program: the open folder stays.
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("tree"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FolderTreeViewTest, FilesDroppedOntoANodeGoIntoItsFolderButAFolderNeverIntoItself)
{
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("tree")));
    const wxTreeItemId b = NodeOf("tree/b");
    const wxPoint at = LabelOf(b);
    const POINT point{at.x, at.y};
    EXPECT_EQ(view->OnFileDragEnter(0, point, DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_EQ(view->OnFileDrop({temp.Wide("outside/new.txt")}, 0, point, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "tree" / "b" / "new.txt"), "new");
    // Shift asks for a move, here of "tree" into its own subfolder "b". The drop reports no
    // effect, and the error names the target folder, not the dragged one.
    EXPECT_EQ(view->OnFileDrop({temp.Wide("tree")}, MK_SHIFT, point, DROPEFFECT_COPY | DROPEFFECT_MOVE),
              DROPEFFECT_NONE);
    EXPECT_EQ(fileHost.errors, std::vector<std::wstring>{temp.Wide("tree/b")});
    // The file still in its place shows that the refused move did not carry off part of the
    // folder.
    EXPECT_TRUE(std::filesystem::exists(temp.path / "tree" / "file.txt"));
    view->OnFileDragLeave();
}

} // namespace
