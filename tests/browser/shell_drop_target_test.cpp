/*
 * Tests a drop onto a folder in three stages: choosing the effect from the keys, telling whether
 * the target lies inside a dropped folder, and the Drop that copies or moves real files. The first
 * two are tables of inputs and results. The Drop tests run on a temporary tree and check both the
 * returned effect and what is on disk afterwards. The fake host gives the answer to an overwrite
 * question and records the paths it was asked about or given as errors.
 */
#include "browser/shell_drop_target.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/full_file_system.h"
#include "folder/folder.h"
#include "tests/browser/folder_window_fixture.h"

namespace {

using QV::ShellDropTarget;

TEST(ShellDropTarget, EffectFollowsTheKeysAmongTheAllowedOnes)
{
    // Shift alone prefers a move; Ctrl, with or without Shift, prefers a copy. When the preferred
    // effect is not allowed the other one is taken, so no keys with only a move allowed gives a
    // move. A link is not a fallback: allowed alone, it gives none.
    const struct {
        DWORD keys;
        DWORD allowed;
        DWORD expected;
    } cases[] = {
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {MK_SHIFT | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
        {0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {0, DROPEFFECT_LINK, DROPEFFECT_NONE},
        {MK_SHIFT, DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellDropTarget::ChooseEffect(c.keys, c.allowed), c.expected) << c.keys << " " << c.allowed;
}

TEST(ShellDropTarget, AFolderIsInsideItselfAndItsSubfoldersOnly)
{
    // Whole path components count, not text prefixes, and a trailing slash changes nothing. One
    // enclosing item in the list is enough, as with "/x.jpg" beside "/p/a". The root already ends
    // in its separator, so it needs to match without a second one.
    const struct {
        const wchar_t* target;
        std::vector<std::wstring> dropped;
        bool inside;
    } cases[] = {
        {L"/p/a", {L"/p/a"}, true},
        {L"/p/a/b/c", {L"/x.jpg", L"/p/a"}, true},
        {L"/p/a/", {L"/p/a"}, true},
        {L"/p/a", {L"/p/a/"}, true},
        {L"/p/ab", {L"/p/a"}, false},  // a sibling with a longer name
        {L"/p", {L"/p/a"}, false},     // the parent
        {L"/anything", {L"/"}, true},
        {L"/p/a", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellDropTarget(c.target).IsInsideAny(c.dropped), c.inside) << c.target;
}

class ShellDropTargetTest : public ::testing::Test {
protected:
    ShellDropTargetTest()
    {
        std::filesystem::create_directories(temp.path / "album" / "sub");
        std::filesystem::create_directories(temp.path / "to");
        QV::Test::WriteText(temp.path / "album" / "a.jpg", "album a");
        QV::Test::WriteText(temp.path / "album" / "sub" / "b.jpg", "album b");
    }

    // Each test gets a new fixture, so its tree is fresh and its host's lists start empty.
    QV::Test::TempFolder temp;
    QV::Test::FakeFileHost host;
};

TEST_F(ShellDropTargetTest, CopiesAndMovesFilesAndFoldersIntoTheFolder)
{
    const ShellDropTarget target(temp.Wide("to"));
    EXPECT_EQ(target.Drop({temp.Wide("album/a.jpg")}, DROPEFFECT_COPY, host), DROPEFFECT_COPY);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.jpg"), "album a");
    EXPECT_TRUE(std::filesystem::exists(temp.path / "album" / "a.jpg"));
    EXPECT_EQ(target.Drop({temp.Wide("album/sub")}, DROPEFFECT_MOVE, host), DROPEFFECT_MOVE);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "sub" / "b.jpg"), "album b");
    EXPECT_FALSE(std::filesystem::exists(temp.path / "album" / "sub"));
    EXPECT_TRUE(host.errors.empty());
    // No effect, or only a link, does nothing.
    EXPECT_EQ(target.Drop({temp.Wide("album/a.jpg")}, DROPEFFECT_NONE, host), DROPEFFECT_NONE);
    EXPECT_EQ(target.Drop({temp.Wide("album/a.jpg")}, DROPEFFECT_LINK, host), DROPEFFECT_NONE);
    // The copy above left an a.jpg in the target, so a drop that went ahead would have met a clash
    // and asked.
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(ShellDropTargetTest, ADropIntoADroppedFolderIsRefusedBeforeAnythingIsCopied)
{
    const ShellDropTarget target(temp.Wide("album/sub"));
    EXPECT_EQ(target.Drop({temp.Wide("to"), temp.Wide("album")}, DROPEFFECT_COPY, host), DROPEFFECT_NONE);
    // The error names the target folder, not the dropped one that contains it.
    EXPECT_EQ(host.errors, std::vector<std::wstring>{temp.Wide("album/sub")});
    // Not even the first item, which could have gone, was copied.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "album" / "sub" / "to"));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "album" / "sub" / "album"));
}

TEST_F(ShellDropTargetTest, AClashAsksTheHostAndNoKeepsTheTarget)
{
    QV::Test::WriteText(temp.path / "to" / "a.jpg", "kept");
    const ShellDropTarget target(temp.Wide("to"));
    host.answer = OverwriteAnswer::No;
    target.Drop({temp.Wide("album/a.jpg")}, DROPEFFECT_MOVE, host);
    EXPECT_EQ(host.asked, std::vector<std::wstring>{temp.Wide("to/a.jpg")});
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.jpg"), "kept");
    // A refused move must leave its source too; the second drop below needs it.
    EXPECT_EQ(QV::Test::ReadText(temp.path / "album" / "a.jpg"), "album a");
    host.answer = OverwriteAnswer::Yes;
    EXPECT_EQ(target.Drop({temp.Wide("album/a.jpg")}, DROPEFFECT_MOVE, host), DROPEFFECT_MOVE);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.jpg"), "album a");
    EXPECT_FALSE(std::filesystem::exists(temp.path / "album" / "a.jpg"));
}

// A drop (and a paste, which drops) answered "Yes, replace" onto a disk too
// full for the new file keeps the old one whole, as Copy To does.
TEST_F(ShellDropTargetTest, AReplaceThatDoesNotFitKeepsTheOldFile)
{
    // Old and new content differ in letter and length, so a truncated or mixed file cannot pass
    // for the old one.
    const std::string old(40 * 1024, 'o');
    QV::Test::WriteText(temp.path / "album" / "a.jpg", std::string(200 * 1024, 'n'));
    const auto place = [&](const std::filesystem::path& folder) { QV::Test::WriteText(folder / "a.jpg", old); };
    QV::Test::FullFileSystem disk(512 * 1024, place, 16 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const ShellDropTarget target(QV::Platform::FileNameToWide(disk.folder.path.string()));
    host.answer = OverwriteAnswer::Yes;
    // Both passes share one disk, so the second relies on the first having changed nothing.
    for (const DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE}) {
        EXPECT_EQ(target.Drop({temp.Wide("album/a.jpg")}, effect, host), DROPEFFECT_NONE);
        EXPECT_TRUE(QV::Test::ReadText(disk.folder.path / "a.jpg") == old);
        // The exact list also shows that no partial file stays beside the old one.
        EXPECT_EQ(disk.Names(), (std::vector<std::string>{"a.jpg", "filler"}));
        EXPECT_TRUE(std::filesystem::exists(temp.path / "album" / "a.jpg"));
    }
    // One error for each pass, naming the file that could not be replaced.
    EXPECT_EQ(host.errors, std::vector<std::wstring>(2, disk.folder.Wide("a.jpg")));
}

} // namespace
