#include "platform/kept_content.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/scoped_env.h"
#include "support/no_hard_links.h"

namespace {

// Where the copy gives up and the old content cannot be put back either (a
// medium whose every write fails from some point on), the old content is
// kept in the user's data folder under a visible name the failure tells;
// where it cannot be kept aside at all, the failure names the folder that
// could not take it, and nothing was written.
TEST(KeptContent, CopyFileIntoTellsWhereTheOldContentIsWhenItCannotBePutBack)
{
    QV::Test::TempFolder disk;
    // On a file system of its own: the bad medium is the picture's only.
    QV::Test::SmallFileSystem dataDisk(1024, 16);
    QV::Test::FullFileSystem fullData;
    if (!dataDisk.Mounted() || !fullData.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string old(200000, 'o');
    QV::Test::WriteText(disk.path / "photo.jpg", old);
    QV::Test::WriteText(disk.path / "new.jpg", std::string(300000, 'n'));
    const QV::Platform::FileHandle source = QV::Platform::OpenFileRead(disk.Wide("new.jpg"));
    const QV::Platform::FileHandle target = ::open(disk.Native("photo.jpg").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_NE(source, QV::Platform::INVALID_HANDLE_VALUE);
    ASSERT_GE(target, 0);
    QV::Platform::CopyFailure failure;
    const auto kept = dataDisk.folder.path / "Quorvandale" / "Kept while copying";
    {
        const QV::Test::ScopedEnv data("XDG_DATA_HOME", dataDisk.folder.path.string());
        QV::Test::NoHardLinks badMedium;
        badMedium.FailEveryWriteAfter(disk.path.c_str(), 100000, EIO);
        EXPECT_FALSE(QV::Platform::CopyFileInto(source, target, disk.Wide("photo.jpg"), failure));
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty()) << "the note went with the copy";
    }
    EXPECT_EQ(failure.error, EIO);
    EXPECT_TRUE(failure.touched);
    EXPECT_TRUE(failure.keepAsideFolder.empty());
    EXPECT_EQ(failure.oldContentAt, QV::Platform::FileNameToWide((kept / "photo (old content).jpg").string()));
    EXPECT_TRUE(QV::Test::ReadText(kept / "photo (old content).jpg") == old);

    {
        const QV::Test::ScopedEnv data("XDG_DATA_HOME", fullData.folder.path.string());
        QV::Test::WriteText(disk.path / "photo.jpg", old);
        const std::string before = QV::Test::ReadText(disk.path / "photo.jpg");
        EXPECT_FALSE(QV::Platform::CopyFileInto(source, target, disk.Wide("photo.jpg"), failure));
        EXPECT_EQ(failure.error, ENOSPC);
        EXPECT_EQ(failure.keepAsideFolder, QV::Platform::GetKeptContentFolder());
        EXPECT_TRUE(failure.oldContentAt.empty());
        EXPECT_TRUE(QV::Test::ReadText(disk.path / "photo.jpg") == before);
    }
    QV::Platform::CloseHandle(source);
    QV::Platform::CloseHandle(target);
}

// A run ended in the middle of a copy into a file (killed after its first
// block) leaves the file a mix of new and old bytes; the next run puts the
// old content back, with its size and times, where the file is still as the
// cut copy left it; where it changed since, the old content is kept under a
// visible name and told. Either is told once.
TEST(KeptContent, RecoverInterruptedCopiesPutsBackTheOldContentOfACopyEndedPartWay)
{
    namespace fs = std::filesystem;
    const struct timespec then[2] = {{1000000000, 0}, {1200000000, 500}};
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "changed since" : "as the copy left it");
        // The picture on a file system of its own, so that only its writes count.
        QV::Test::SmallFileSystem disk(2048, 16);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        QV::Test::TempFolder data;
        const QV::Test::ScopedEnv dataFolder("XDG_DATA_HOME", data.path.string());
        const fs::path kept = data.path / "Quorvandale" / "Kept while copying";
        const std::string old(200000, 'o');
        const auto target = disk.folder.path / "photo.jpg";
        QV::Test::WriteText(target, old);
        ::utimensat(AT_FDCWD, target.c_str(), then, 0);
        QV::Test::WriteText(data.path / "new.jpg", std::string(300000, 'n'));

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            QV::Test::NoHardLinks::EndProcessAfterWriting(disk.folder.path.c_str(), 70000);
            QV::Platform::CopyFile(data.Wide("new.jpg"), disk.folder.Wide("photo.jpg"));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "ended during the copy";
        const std::string mixed = QV::Test::ReadText(target);
        ASSERT_TRUE(mixed.starts_with(std::string(65536, 'n')) && mixed.find('o') != std::string::npos)
            << "a mix of new and old";
        if (changedSince)
            QV::Test::WriteText(target, "the user's own edit");

        const std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies();
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0].file, disk.folder.Wide("photo.jpg"));
        if (!changedSince) {
            EXPECT_TRUE(recovered[0].oldContentAt.empty());
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            EXPECT_EQ(static_cast<std::size_t>(info.st_size), old.size());
            EXPECT_TRUE(QV::Test::ReadText(target) == old) << "the old content exactly";
            EXPECT_EQ(info.st_mtim.tv_sec, then[1].tv_sec);
            EXPECT_EQ(info.st_mtim.tv_nsec, then[1].tv_nsec);
            EXPECT_TRUE(fs::is_empty(kept));
        } else {
            EXPECT_EQ(recovered[0].oldContentAt, QV::Platform::FileNameToWide((kept / "photo (old content).jpg").string()));
            EXPECT_EQ(QV::Test::ReadText(target), "the user's own edit");
            EXPECT_TRUE(QV::Test::ReadText(kept / "photo (old content).jpg") == old);
        }
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty()) << "told once";
    }
}

} // namespace
