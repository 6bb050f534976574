/*
 * Checks how FolderEntries lists names by prefix, finds a file by device and inode, removes a
 * listed name and identifies the folder itself. Each test builds real files, links and pipes in
 * temporary folders and compares the answers with lstat or with what is left on disk. Removal
 * depends on order: the entry is listed first, the folder is changed, and only then is the removal
 * tried with the old entry.
 */
#include "platform/folder_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "base/fat_image.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using QV::Platform::FolderEntries;
using QV::Platform::FolderEntry;

// A temporary folder that is deleted with all its contents when it goes out of scope. It cannot be
// copied, since the first copy destroyed would delete the folder under the other.
class EntriesFolder {
public:
    EntriesFolder()
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer rather than the path
        // itself.
        std::string pattern = (fs::temp_directory_path() / "qventriesXXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~EntriesFolder()
    {
        // The overload with an error code reports failure without throwing, as an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    EntriesFolder(const EntriesFolder&) = delete;
    EntriesFolder& operator=(const EntriesFolder&) = delete;

    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
    std::wstring Wide(const std::string& name = {}) const
    {
        // An empty name means the folder itself; joining it would add a trailing slash, which the
        // test that appends "-link/" could not use.
        return QV::Platform::FileNameToWide((name.empty() ? path : path / name).string());
    }

    fs::path path;
};

struct stat LinkStat(const fs::path& path)
{
    // Zeroed first, so a failed lstat yields zeros instead of leftover stack contents.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Each name is described as it is: a link as a link, a second name with its
// count; a folder's contents are not listed, nor is what a link leads to.
TEST(FolderEntries, DescribesEachNameItselfWithoutFollowingOrEntering)
{
    EntriesFolder outside;
    outside.Write("far.jpg", "far");
    EntriesFolder folder;
    folder.Write("a.jpg", "a");
    fs::create_hard_link(folder.path / "a.jpg", folder.path / "a-second.jpg");
    fs::create_symlink(outside.path / "far.jpg", folder.path / "a-link.jpg");
    fs::create_directory(folder.path / "album");
    folder.Write("album/a-inside.jpg", "inside");
    ASSERT_EQ(::mkfifo((folder.path / "a-pipe").c_str(), 0600), 0);
    folder.Write("b.jpg", "b");

    const FolderEntries entries(folder.Wide());
    ASSERT_TRUE(entries.IsOpen());
    std::map<std::string, FolderEntry> listed;
    // Keyed by name, so the order of the listing does not matter.
    for (const FolderEntry& entry : entries.List(L"a"))
        listed[QV::Platform::WideToFileName(entry.name)] = entry;

    const struct {
        const char* name;
        bool regular;
        // Zero means not compared: a directory's link count differs between file systems.
        ULONGLONG links;
    } expected[] = {
        {"a.jpg", true, 2}, {"a-second.jpg", true, 2}, {"a-link.jpg", false, 1}, {"album", false, 0}, {"a-pipe", false, 1},
    };
    // Together with the lookup of each expected name below, the equal size proves that nothing
    // else was listed.
    EXPECT_EQ(listed.size(), std::size(expected)) << "b.jpg is not asked for, a-inside.jpg lies below";
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(listed.count(e.name), 1u);
        const FolderEntry& entry = listed[e.name];
        const struct stat info = LinkStat(folder.path / e.name);
        EXPECT_EQ(entry.isRegularFile, e.regular);
        EXPECT_TRUE(entry.ownedByUser);
        if (e.links != 0) {
            EXPECT_EQ(entry.linkCount, e.links);
        }
        // lstat does not follow links, so for a-link.jpg these are the link's own numbers, not
        // those of far.jpg.
        EXPECT_EQ(entry.inode, static_cast<ULONGLONG>(info.st_ino));
        EXPECT_EQ(entry.device, static_cast<ULONGLONG>(info.st_dev));
    }

    // Found by identity directly in the folder only: not through a link, not below.
    const struct stat a = LinkStat(folder.path / "a.jpg");
    const struct stat far = LinkStat(outside.path / "far.jpg");
    const struct stat inside = LinkStat(folder.path / "album/a-inside.jpg");
    EXPECT_TRUE(entries.HoldsFile(a.st_dev, a.st_ino));
    EXPECT_FALSE(entries.HoldsFile(far.st_dev, far.st_ino));
    EXPECT_FALSE(entries.HoldsFile(inside.st_dev, inside.st_ino));
    EXPECT_FALSE(FolderEntries(folder.Wide("a.jpg")).IsOpen()) << "a file is no folder";
}

// A name is removed only while it still is the very file listed, unchanged:
// one put in its place meanwhile (another file, a link) stays, and so does the
// file when it was written since.
TEST(FolderEntries, RemovesANameOnlyWhileItIsTheFileListed)
{
    const struct {
        const char* change;
        // Runs between List and RemoveIfUnchanged, so the entry describes the folder as it was
        // before the change.
        std::function<void(const EntriesFolder&)> make;
        bool removed;
    } cases[] = {
        {"nothing", [](const EntriesFolder&) {}, true},
        {"another file renamed over it",
         [](const EntriesFolder& f) {
             // The name stays the same but now leads to another inode.
             f.Write("other", "other");
             fs::rename(f.path / "other", f.path / "x.TMP");
         },
         false},
        {"a link put in its place",
         [](const EntriesFolder& f) {
             fs::remove(f.path / "x.TMP");
             fs::create_symlink(f.path / "keep.jpg", f.path / "x.TMP");
         },
         false},
        {"its write time moved",
         [](const EntriesFolder& f) {
             // The inode stays the same here; only the times differ, set to one second after the
             // epoch.
             const struct timespec times[2] = {{1, 0}, {1, 0}};
             ::utimensat(AT_FDCWD, (f.path / "x.TMP").c_str(), times, 0);
         },
         false},
        {"gone", [](const EntriesFolder& f) { fs::remove(f.path / "x.TMP"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        EntriesFolder folder;
        folder.Write("keep.jpg", "keep");
        folder.Write("x.TMP", "left");
        const FolderEntries entries(folder.Wide());
        const std::vector<FolderEntry> listed = entries.List(L"x");
        ASSERT_EQ(listed.size(), 1u);
        c.make(folder);
        EXPECT_EQ(entries.RemoveIfUnchanged(listed[0]), c.removed);
        // symlink_status looks at the name itself, so a link counts as present whatever it leads
        // to. In the "gone" case nothing was removed by the call, yet the name is absent.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.path / "x.TMP")), !c.removed && std::string(c.change) != "gone");
        // keep.jpg is the target of the link case: a removal that followed the link would have
        // deleted it.
        std::ifstream keep(folder.path / "keep.jpg");
        std::string text;
        keep >> text;
        EXPECT_EQ(text, "keep");
    }
}

// A folder is itself by any path that leads to it; a FAT card's folder is
// another one once the card is mounted again, although fusefat gives it the
// device and inode numbers it had.
TEST(FolderEntries, TellsAFolderOnAFileSystemMountedAgainFromTheOneBefore)
{
    EntriesFolder folder;
    fs::create_directory_symlink(folder.path, folder.path.string() + "-link");
    // The link lies beside the folder, so the folder's own cleanup does not reach it. This guard
    // also runs when an assertion or the skip below leaves the test early.
    const struct RemovesLink {
        fs::path link;
        ~RemovesLink()
        {
            std::error_code ignored;
            fs::remove(link, ignored);
        }
    } removesLink{folder.path.string() + "-link"};
    QV::Platform::FolderIdentity direct;
    QV::Platform::FolderIdentity linked;
    ASSERT_TRUE(FolderEntries(folder.Wide()).GetIdentity(direct));
    // The trailing slash makes the path resolve through the link to the folder.
    ASSERT_TRUE(FolderEntries(folder.Wide() + L"-link/").GetIdentity(linked));
    EXPECT_EQ(direct, linked);
    EXPECT_FALSE(FolderEntries(folder.Wide("missing")).GetIdentity(linked));

    QV::Platform::FolderIdentity mounted[2];
    for (QV::Platform::FolderIdentity& identity : mounted) {
        // Scoped to one turn of the loop, so the first card is destroyed before the second is
        // made, while both identities outlive them for the comparison.
        const QV::Test::FatImage card;
        if (!card.Mounted())
            GTEST_SKIP() << card.Why();
        fs::create_directory(card.folder.path / "photos");
        ASSERT_TRUE(FolderEntries(card.folder.Wide("photos")).GetIdentity(identity));
    }
    EXPECT_NE(mounted[0], mounted[1]);
}

} // namespace
