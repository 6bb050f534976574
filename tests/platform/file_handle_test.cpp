#include "platform/file_handle.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_fixtures.h"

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
