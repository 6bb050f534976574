#include "platform/file_handle.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/scoped_env.h"
#include "support/no_hard_links.h"
#include "support/other_account.h"

namespace {

// The descriptor handed to a helper reads the very file, and only reads it,
// even when the program's own descriptor could write.
TEST(FileHandle, ReopenForReadingGivesADescriptorThatOnlyReads)
{
    QV::Test::TempFolder folder;
    const QV::Platform::FileHandle writer = QV::Platform::OpenFileWrite(folder.Wide("out.bin"));
    ASSERT_NE(writer, QV::Platform::INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(QV::Platform::WriteFile(writer, "pixels", 6, written));
    // Renamed meanwhile: the descriptor still names the file it was opened on.
    std::filesystem::rename(folder.path / "out.bin", folder.path / "moved.bin");

    const QV::Platform::FileHandle reader = QV::Platform::ReopenForReading(writer);
    ASSERT_NE(reader, QV::Platform::INVALID_HANDLE_VALUE);
    EXPECT_EQ(fcntl(reader, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_NE(fcntl(reader, F_GETFD) & FD_CLOEXEC, 0) << "not inherited by other children";
    char bytes[8] = {};
    EXPECT_EQ(pread(reader, bytes, sizeof bytes, 0), 6);
    EXPECT_EQ(std::string(bytes, 6), "pixels");
    EXPECT_EQ(write(reader, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    QV::Platform::CloseHandle(reader);
    QV::Platform::CloseHandle(writer);

    EXPECT_EQ(QV::Platform::ReopenForReading(QV::Platform::INVALID_HANDLE_VALUE), QV::Platform::INVALID_HANDLE_VALUE);
}

// Two paths are compared by what they lead to: a link, "/./" or ".." in
// either names the same object; a second hard link is the same file, a copy
// is not; what is missing is nothing.
TEST(FileHandle, IdentityAndInsideFollowWhereThingsAre)
{
    QV::Test::TempFolder folder;
    std::filesystem::create_directories(folder.path / "pictures" / "trip");
    std::filesystem::create_directory_symlink(folder.path / "pictures", folder.path / "link");
    QV::Test::WriteText(folder.path / "pictures" / "a.jpg", "a");
    QV::Test::WriteText(folder.path / "pictures" / "copy.jpg", "a");
    std::filesystem::create_hard_link(folder.path / "pictures" / "a.jpg", folder.path / "hard.jpg");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : {Case{"pictures", "link", true}, Case{"pictures/trip", "link/./trip/", true},
                          Case{"pictures", "pictures/trip/..", true}, Case{"pictures/a.jpg", "hard.jpg", true},
                          Case{"pictures/a.jpg", "pictures/copy.jpg", false},
                          Case{"pictures/missing", "pictures/missing", false}}) {
        EXPECT_EQ(QV::Platform::IsSameObject(folder.Wide(c.a), folder.Wide(c.b)), c.same) << c.a << " " << c.b;
    }
    for (const Case& c : {Case{"link/trip/new.jpg", "pictures", true}, Case{"pictures/trip", "link/trip", true},
                          Case{"link/not/made/yet", "pictures/", true}, Case{"hard.jpg", "pictures", false},
                          Case{"pictures", "pictures/trip", false}, Case{"pictures/a.jpg", "missing", false}}) {
        EXPECT_EQ(QV::Platform::IsInsideFolder(folder.Wide(c.a), folder.Wide(c.b)), c.same) << c.a << " in " << c.b;
    }
    QV::Platform::FileInformation link;
    QV::Platform::FileInformation target;
    ASSERT_TRUE(QV::Platform::GetLinkInformation(folder.Wide("link"), link));
    ASSERT_TRUE(QV::Platform::GetFileInformation(folder.Wide("link"), target));
    EXPECT_FALSE(link.isFolder) << "the link itself";
    EXPECT_FALSE(QV::Platform::IsSameObject(link, target));
}

// The move an acquired file is named by never replaces what took the name
// meanwhile, a file or a link, and leaves both as they were.
// A name whose writes would land in what other names show: a link (also a
// dangling one) or a file with a second name; a plain file or a folder is not.
TEST(FileHandle, IsLinkOrSharedNameTellsNamesThatWriteThrough)
{
    namespace fs = std::filesystem;
    QV::Test::TempFolder folder;
    std::ofstream(folder.path / "plain.jpg") << "pixels";
    std::ofstream(folder.path / "shared.jpg") << "pixels";
    fs::create_hard_link(folder.path / "shared.jpg", folder.path / "second.jpg");
    fs::create_symlink(folder.path / "plain.jpg", folder.path / "link.jpg");
    fs::create_symlink(folder.path / "gone.jpg", folder.path / "dangling.jpg");
    fs::create_directory(folder.path / "folder");
    for (const auto& [name, expected] : {std::pair{"plain.jpg", false}, std::pair{"shared.jpg", true},
                                         std::pair{"second.jpg", true}, std::pair{"link.jpg", true},
                                         std::pair{"dangling.jpg", true}, std::pair{"folder", false},
                                         std::pair{"missing.jpg", false}})
        EXPECT_EQ(QV::Platform::IsLinkOrSharedName(folder.Wide(name)), expected) << name;
}

TEST(FileHandle, MoveFileNoReplaceKeepsWhatHoldsTheName)
{
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "scan.png", "scan");
    QV::Test::WriteText(folder.path / "taken.png", "taken");
    std::filesystem::create_symlink(folder.path / "nowhere", folder.path / "link.png");
    for (const char* name : {"taken.png", "link.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QV::Platform::MoveFileNoReplace(folder.Wide("scan.png"), folder.Wide(name)));
        EXPECT_EQ(QV::Test::ReadText(folder.path / "scan.png"), "scan");
    }
    EXPECT_EQ(QV::Test::ReadText(folder.path / "taken.png"), "taken");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "link.png"));

    EXPECT_TRUE(QV::Platform::MoveFileNoReplace(folder.Wide("scan.png"), folder.Wide("free.png")));
    EXPECT_EQ(QV::Test::ReadText(folder.path / "free.png"), "scan");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "scan.png"));
}

// Where neither the no-replace rename nor a hard link is had (FAT and exFAT
// through FUSE), a move still never replaces what holds the name: a file, a
// link that leads nowhere, a folder. No placeholder is left when it fails.
TEST(FileHandle, MoveFileNoReplaceWorksWithoutHardLinksOrANoReplaceRename)
{
    namespace fs = std::filesystem;
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "scan.png", "scan");
    QV::Test::WriteText(folder.path / "taken.png", "taken");
    fs::create_symlink(folder.path / "nowhere", folder.path / "link.png");
    fs::create_directories(folder.path / "album" / "inside");
    fs::create_directory(folder.path / "held");
    QV::Test::WriteText(folder.path / "held" / "theirs", "theirs");
    const QV::Test::NoHardLinks fat;
    for (const char* name : {"taken.png", "link.png", "held"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QV::Platform::MoveFileNoReplace(folder.Wide("scan.png"), folder.Wide(name)));
        EXPECT_EQ(errno, EEXIST) << "the real reason, not the refused hard link's";
        EXPECT_EQ(QV::Test::ReadText(folder.path / "scan.png"), "scan");
    }
    EXPECT_FALSE(QV::Platform::MoveFileNoReplace(folder.Wide("album"), folder.Wide("taken.png")));
    EXPECT_EQ(QV::Test::ReadText(folder.path / "taken.png"), "taken");
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.png"));
    EXPECT_FALSE(fs::exists(folder.path / "nowhere"));
    EXPECT_EQ(QV::Test::ReadText(folder.path / "held" / "theirs"), "theirs");

    EXPECT_TRUE(QV::Platform::MoveFileNoReplace(folder.Wide("scan.png"), folder.Wide("free.png")));
    EXPECT_TRUE(QV::Platform::MoveFileNoReplace(folder.Wide("album"), folder.Wide("renamed album")));
    EXPECT_GT(QV::Test::NoHardLinks::Refused(), 0) << "the calls were refused as FUSE refuses them";
    EXPECT_EQ(QV::Test::ReadText(folder.path / "free.png"), "scan");
    EXPECT_TRUE(fs::is_directory(folder.path / "renamed album" / "inside"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"free.png", "held", "link.png", "renamed album", "taken.png"}));
}

// A copy to a new name: made only where nothing is, never read through a
// link, and with the original's bytes, permissions and times.
TEST(FileHandle, CopyFileNoReplaceMakesAnExactNewCopyOnly)
{
    namespace fs = std::filesystem;
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "photo.jpg", "pixels");
    ::chmod((folder.path / "photo.jpg").c_str(), 0640);
    const struct timespec then[2] = {{1000000000, 0}, {1200000000, 500}};
    ::utimensat(AT_FDCWD, (folder.path / "photo.jpg").c_str(), then, 0);
    QV::Test::WriteText(folder.path / "taken.jpg", "taken");
    fs::create_symlink(folder.path / "photo.jpg", folder.path / "link.jpg");

    EXPECT_TRUE(QV::Platform::CopyFileNoReplace(folder.Wide("photo.jpg"), folder.Wide("copy.jpg")));
    struct stat copy {};
    ASSERT_EQ(::stat((folder.path / "copy.jpg").c_str(), &copy), 0);
    EXPECT_EQ(QV::Test::ReadText(folder.path / "copy.jpg"), "pixels");
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 500);

    EXPECT_FALSE(QV::Platform::CopyFileNoReplace(folder.Wide("photo.jpg"), folder.Wide("taken.jpg")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(QV::Test::ReadText(folder.path / "taken.jpg"), "taken");
    EXPECT_FALSE(QV::Platform::CopyFileNoReplace(folder.Wide("link.jpg"), folder.Wide("through.jpg")));
    EXPECT_FALSE(fs::exists(folder.path / "through.jpg"));
}

// A copy into a name: a new file, a longer one cut to the new content, a
// shorter one grown; also where the file system refuses a cut to the size a
// file already has and reserves no room (FAT through FUSE).
TEST(FileHandle, CopyFileLeavesExactlyTheNewContentAlsoWhereACutIsRefused)
{
    for (const bool fat : {false, true}) {
        QV::Test::TempFolder folder;
        QV::Test::WriteText(folder.path / "photo.jpg", "pixels");
        QV::Test::WriteText(folder.path / "longer.jpg", "a much longer old content");
        QV::Test::WriteText(folder.path / "shorter.jpg", "old");
        std::optional<QV::Test::NoHardLinks> fuse;
        if (fat)
            fuse.emplace();
        for (const char* name : {"new.jpg", "longer.jpg", "shorter.jpg"}) {
            EXPECT_TRUE(QV::Platform::CopyFile(folder.Wide("photo.jpg"), folder.Wide(name)))
                << name << (fat ? " on FAT" : "") << ": " << std::strerror(errno);
            EXPECT_EQ(QV::Test::ReadText(folder.path / name), "pixels") << name << (fat ? " on FAT" : "");
        }
    }
}

// A copy into a name, where room is reserved (a memory file system) and where
// none can be (FAT through FUSE): the file holds its old content, size and
// times exactly, or a new file is not there at all, whenever the new content
// does not fit, a write fails part-way (so that old bytes were overwritten),
// or the old content cannot be kept aside; the failure's own reason is told,
// and nothing is left of the old content kept aside in the user's data folder.
TEST(FileHandle, CopyFileLeavesTheOldContentWhenTheNewCannotBeWrittenWhole)
{
    constexpr unsigned long long kK = 1024;
    struct Case {
        const char* name;
        bool reserves;  // false: FAT through FUSE
        unsigned long long oldSize;  // 0: no file there yet
        unsigned long long newSize;
        unsigned long long room;
        long long failAfter;  // bytes written before a write fails; -1: none does
        int failWith;
        bool dataFolderFull;
        int expected;
    };
    const Case cases[] = {
        {"the disk too full for the growth", false, 24 * kK, 64 * kK, 16 * kK, -1, 0, false, ENOSPC},
        {"the disk too full for the room to be reserved", true, 24 * kK, 64 * kK, 16 * kK, -1, 0, false, ENOSPC},
        {"a write failing part-way", false, 24 * kK, 64 * kK, 256 * kK, 16 * kK, ENOSPC, false, ENOSPC},
        {"an I/O error part-way", false, 24 * kK, 64 * kK, 256 * kK, 8 * kK, EIO, false, EIO},
        {"a shorter content on a full disk", false, 64 * kK, 24 * kK, 0, -1, 0, false, 0},
        {"no room to keep the old content aside", false, 24 * kK, 64 * kK, 256 * kK, -1, 0, true, ENOSPC},
        {"no room to keep it aside where room is reserved", true, 24 * kK, 64 * kK, 256 * kK, -1, 0, true, ENOSPC},
        {"a new file on a full disk", false, 0, 64 * kK, 16 * kK, -1, 0, false, ENOSPC},
        {"a new file whose write fails", false, 0, 64 * kK, 256 * kK, 40 * kK, ENOSPC, false, ENOSPC},
    };
    const struct timespec then[2] = {{1000000000, 0}, {1200000000, 500}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QV::Test::SmallFileSystem disk(512, 16);
        QV::Test::FullFileSystem fullData;
        if (!disk.Mounted() || !fullData.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        QV::Test::TempFolder roomyData;
        QV::Test::TempFolder sources;
        // The user's data folder, where the old content is kept meanwhile.
        const QV::Test::ScopedEnv data(
            "XDG_DATA_HOME", (test.dataFolderFull ? fullData.folder : roomyData).path.string());
        const std::filesystem::path kept = roomyData.path / "Quorvandale" / "Kept while copying";
        const std::string old(test.oldSize, 'o');
        const auto target = disk.folder.path / "photo.jpg";
        if (test.oldSize > 0) {
            QV::Test::WriteText(target, old);
            ::utimensat(AT_FDCWD, target.c_str(), then, 0);
        }
        QV::Test::WriteText(sources.path / "new.jpg", std::string(test.newSize, 'n'));
        disk.Fill(test.room);

        std::optional<QV::Test::NoHardLinks> fat;
        if (!test.reserves)
            fat.emplace();
        if (test.failAfter >= 0)
            fat->FailWritesAfter(disk.folder.path.c_str(), test.failAfter, test.failWith);
        EXPECT_EQ(QV::Platform::CopyFile(sources.Wide("new.jpg"), disk.folder.Wide("photo.jpg")), test.expected == 0);
        if (test.expected == 0) {
            EXPECT_TRUE(QV::Test::ReadText(target) == std::string(test.newSize, 'n')) << "needs no new room";
            continue;
        }
        EXPECT_EQ(errno, test.expected) << std::strerror(errno);
        if (test.oldSize > 0) {
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            EXPECT_EQ(static_cast<unsigned long long>(info.st_size), test.oldSize) << "not grown";
            EXPECT_TRUE(QV::Test::ReadText(target) == old) << "the old content exactly";
            EXPECT_EQ(info.st_mtim.tv_sec, then[1].tv_sec) << "not re-dated";
            EXPECT_EQ(info.st_mtim.tv_nsec, then[1].tv_nsec);
            EXPECT_EQ(info.st_atim.tv_sec, then[0].tv_sec);
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << "no cut copy is left";
        }
        EXPECT_TRUE(!std::filesystem::exists(kept) || std::filesystem::is_empty(kept))
            << "nothing is left of the old content kept aside";
    }
}

// A copy into a name that fits where no room can be reserved is whole.
TEST(FileHandle, CopyFileWritesTheWholeContentWhereItFitsWithoutReservedRoom)
{
    QV::Test::SmallFileSystem disk(512, 16);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    QV::Test::TempFolder sources;
    const std::string content(64 * 1024, 'n');
    QV::Test::WriteText(disk.folder.path / "photo.jpg", std::string(24 * 1024, 'o'));
    QV::Test::WriteText(sources.path / "new.jpg", content);
    disk.Fill(48 * 1024);
    const QV::Test::NoHardLinks fat;
    EXPECT_TRUE(QV::Platform::CopyFile(sources.Wide("new.jpg"), disk.folder.Wide("photo.jpg"))) << std::strerror(errno);
    EXPECT_TRUE(QV::Test::ReadText(disk.folder.path / "photo.jpg") == content);
}

// FAT through FUSE answers a write onto a full disk with "Operation not
// permitted": a full disk is what is told. A write refused with room left
// keeps its own reason.
TEST(FileHandle, WriteFileTellsAFullDiskAlsoWhereTheFileSystemAnswersOtherwise)
{
    // A page of its own already, so that a write past it needs new room.
    const std::string page(4096, 'p');
    QV::Test::FullFileSystem full(
        16 * 4096, [&](const std::filesystem::path& folder) { QV::Test::WriteText(folder / "grown.bin", page); }, 0);
    QV::Test::TempFolder roomy;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string block(8192, 'b');
    for (const auto* folder : {&full.folder, &roomy}) {
        const bool isFull = folder == &full.folder;
        SCOPED_TRACE(isFull ? "full" : "with room");
        QV::Test::NoHardLinks fat;
        fat.AnswerFullDiskWithEperm();
        if (!isFull)
            fat.FailWritesAfter(roomy.path.c_str(), 0, EPERM);
        const QV::Platform::FileHandle file = QV::Platform::OpenFileWrite(folder->Wide("out.bin"));
        ASSERT_NE(file, QV::Platform::INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_FALSE(QV::Platform::WriteFile(file, block.data(), static_cast<DWORD>(block.size()), written));
        EXPECT_EQ(errno, isFull ? ENOSPC : EPERM);
        EXPECT_GT(QV::Test::NoHardLinks::Refused(), 0) << "the write was refused with EPERM";
        QV::Platform::CloseHandle(file);
    }
    // fusefat tells the size of a file that took new clusters in whole
    // clusters, beyond the bytes written: a write that would end within that
    // size still finds the disk full.
    QV::Test::NoHardLinks fat;
    fat.AnswerFullDiskWithEperm();
    fat.TellSizesInClustersOf(full.folder.path.c_str(), 16384);
    const QV::Platform::FileHandle file = ::open(full.folder.Native("grown.bin").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::lseek(file, 0, SEEK_END), 4096);
    DWORD written = 0;
    EXPECT_FALSE(QV::Platform::WriteFile(file, block.data(), 2000, written));
    EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
    QV::Platform::CloseHandle(file);
}

// A write refused with "Operation not permitted" onto a disk with too little
// room is a full disk only for a file whose attributes let it be written:
// ext4 refuses a write to an immutable file with EPERM also through a
// descriptor opened before the attribute was set, and the attribute, not
// the room, is then the reason told. On a full memory file system, which
// keeps the attributes; the write refused with EPERM as ext4 refuses it.
TEST(FileHandle, WriteFileTellsARefusalByTheFilesAttributesAsItIs)
{
    const QV::Test::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const struct {
        const char* what;
        int attributes;
        int error;
    } cases[] = {
        {"a file without attributes", 0, ENOSPC},
        {"an append-only file", FS_APPEND_FL, EPERM},
        {"an immutable file", FS_IMMUTABLE_FL, EPERM},
    };
    const std::string block(8192, 'b');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = full.folder.Native("out.bin");
        const QV::Platform::FileHandle file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << std::strerror(errno);
        struct Clears {
            int file;
            ~Clears()
            {
                int none = 0;
                ::ioctl(file, FS_IOC_SETFLAGS, &none);
                QV::Platform::CloseHandle(file);
            }
        } const clears{file};
        int attributes = c.attributes;
        if (c.attributes != 0 && ::ioctl(file, FS_IOC_SETFLAGS, &attributes) != 0)
            GTEST_SKIP() << "the file system keeps no " << c.what << " here: " << std::strerror(errno);
        QV::Test::NoHardLinks refusing;
        refusing.FailWritesAfter(full.folder.path.c_str(), 0, EPERM);
        DWORD written = 0;
        EXPECT_FALSE(QV::Platform::WriteFile(file, block.data(), static_cast<DWORD>(block.size()), written));
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        EXPECT_GT(QV::Test::NoHardLinks::Refused(), 0) << "the write was refused with EPERM";
    }
}

// The file a name leads to: through a chain of links, relative ones from the
// folder of each link, spelt with its real folder; a name that is no link
// is itself; a link leading nowhere gives the name it leads to; a loop gives
// nothing.
TEST(FileHandle, FileBehindLinksFollowsAChainOfLinksToTheFile)
{
    namespace fs = std::filesystem;
    QV::Test::TempFolder folder;
    const std::string real = fs::canonical(folder.path).string();
    fs::create_directory(folder.path / "pictures");
    fs::create_directory_symlink("pictures", folder.path / "shortcut");
    QV::Test::WriteText(folder.path / "pictures" / "photo.jpg", "pixels");
    fs::create_symlink("pictures/photo.jpg", folder.path / "one.jpg");
    fs::create_symlink(folder.path / "one.jpg", folder.path / "pictures" / "two.jpg");
    fs::create_symlink("gone/photo.jpg", folder.path / "dangling.jpg");
    fs::create_symlink("loop-b", folder.path / "loop-a");
    fs::create_symlink("loop-a", folder.path / "loop-b");
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"pictures/photo.jpg", real + "/pictures/photo.jpg"},
        {"shortcut/photo.jpg", real + "/pictures/photo.jpg"},
        {"one.jpg", real + "/pictures/photo.jpg"},
        {"pictures/two.jpg", real + "/pictures/photo.jpg"},
        {"shortcut/two.jpg", real + "/pictures/photo.jpg"},
        {"dangling.jpg", real + "/gone/photo.jpg"},  // the missing folder as the link spells it
        {"new.jpg", real + "/new.jpg"},
        {"loop-a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV::Platform::FileBehindLinks(folder.Wide(c.name)), QV::Platform::FileNameToWide(c.file)) << c.name;
    EXPECT_EQ(errno, ELOOP);
}

// A link is followed only where the user may follow it: the user's own, its
// folder owner's, or one in a folder no one else may write. Another
// account's link in a folder others may write (sticky as /tmp, or open to a
// group) is refused as the kernel refuses it, anywhere on the way: at the
// end of a chain, or as a folder of the path.
TEST(FileHandle, FileBehindLinksFollowsOnlyLinksTheUserMayFollow)
{
    namespace fs = std::filesystem;
    if (const std::string why = QV::Test::WhyNoOtherAccount(); !why.empty())
        GTEST_SKIP() << why;
    QV::Test::TempFolder home;
    const std::string notes = fs::canonical(home.path).string() + "/notes.txt";
    QV::Test::WriteText(notes, "notes");
    const uid_t user = ::geteuid();
    const uid_t other = QV::Test::kOtherAccount;
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"the user's link in a sticky folder everyone may write", 01777, user, user, true},
        {"another's link in a sticky folder everyone may write", 01777, user, other, false},
        {"the folder owner's link there", 01777, other, other, true},
        {"another's link in a folder only its owner may write", 0755, user, other, true},
        {"another's link in a folder its group may write", 02775, user, other, false},
        {"another's link in a folder everyone may write", 0777, user, other, false},
        {"the user's own link in another's folder its group may write", 02775, other, user, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home.path / ("folder" + std::to_string(++number));
        fs::create_directory(folder);
        fs::create_symlink(notes, folder / "photo.jpg");
        ASSERT_EQ(::lchown((folder / "photo.jpg").c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        errno = 0;
        EXPECT_EQ(QV::Platform::FileBehindLinks(QV::Platform::FileNameToWide((folder / "photo.jpg").string())),
                  c.followed ? QV::Platform::FileNameToWide(notes) : L"");
        if (!c.followed) {
            EXPECT_EQ(errno, EACCES);
        }
    }
    // Through the user's own links to the refused one, and through a folder
    // that is the other's link.
    const fs::path refused = home.path / "folder2";
    fs::create_symlink(refused / "photo.jpg", home.path / "chain.jpg");
    fs::create_symlink(home.path, refused / "album");
    ASSERT_EQ(::lchown((refused / "album").c_str(), other, other), 0);
    for (const char* name : {"chain.jpg", "folder2/album/notes.txt"}) {
        errno = 0;
        EXPECT_EQ(QV::Platform::FileBehindLinks(home.Wide(name)), L"") << name;
        EXPECT_EQ(errno, EACCES) << name;
    }
}

// A scan delivered in the temporary folder moves into a folder on another
// file system (/dev/shm is a memory file system where there is one), still
// without replacing what holds the name.
TEST(FileHandle, MoveFileNoReplaceMovesOntoAnotherFileSystem)
{
    QV::Test::TempFolder here;
    char pattern[] = "/dev/shm/qvtestXXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || ::mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no second file system";
    const std::filesystem::path there = pattern;
    struct stat a {}, b {};
    ::stat(here.path.c_str(), &a);
    ::stat(there.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        std::filesystem::remove_all(there);
        GTEST_SKIP() << "/dev/shm is on the temporary folder's file system";
    }
    QV::Test::WriteText(there / "scan.pnm", "scan");
    QV::Test::WriteText(here.path / "taken.pnm", "taken");
    const std::wstring from = QV::Platform::FileNameToWide((there / "scan.pnm").string());
    EXPECT_FALSE(QV::Platform::MoveFileNoReplace(from, here.Wide("taken.pnm")));
    EXPECT_EQ(QV::Test::ReadText(here.path / "taken.pnm"), "taken");
    EXPECT_TRUE(QV::Platform::MoveFileNoReplace(from, here.Wide("New Image.pnm")));
    EXPECT_EQ(QV::Test::ReadText(here.path / "New Image.pnm"), "scan");
    EXPECT_FALSE(std::filesystem::exists(there / "scan.pnm"));
    std::filesystem::remove_all(there);
}

} // namespace

namespace {

// Whether a run's outputs can go into a folder, asked before anything is
// made: the folder itself, or the nearest part of its path that exists.
TEST(FileHandle, FolderWriteErrorSaysWhetherAFolderCanBeMadeAndWritten)
{
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "file", "a file");
    std::filesystem::create_directory(folder.path / "locked");
    ::chmod((folder.path / "locked").c_str(), 0555);
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"", 0},                   // the folder itself
        {"new/deeper/", 0},        // made with its parents
        {"file", ENOTDIR},         // a file is there
        {"file/out", ENOTDIR},     // a file is on the way
        {"locked", EACCES},        // takes no new file
        {"locked/new", EACCES},    // nor a new folder
    };
    const QV::Test::PermissionsApply permissions;
    for (const Case& c : cases)
        EXPECT_EQ(QV::Platform::FolderWriteError(folder.Wide(c.name)), c.error) << c.name;
}

} // namespace
