#include "platform/kept_content.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/mount.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_fixtures.h"
#include "base/fat_image.h"
#include "base/full_file_system.h"
#include "base/scoped_env.h"
#include "support/no_hard_links.h"
#include "support/other_account.h"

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

namespace fs = std::filesystem;
using Outcome = QV::Platform::InterruptedCopy::Outcome;

constexpr std::size_t kKeptOldSize = 200000;
constexpr std::size_t kKeptNewSize = 300000;
constexpr std::size_t kKeptPage = 4096;

// A picture on a file system of its own at `root` (so that only its writes
// count), in a folder "DCIM" with a second name "second.jpg" beside it where
// the file system keeps them, and the user's data folder elsewhere; a copy of
// new content into it is killed part-way.
class CutCopyScene {
public:
    explicit CutCopyScene(const fs::path& disk, bool secondName = true) : root(disk)
    {
        fs::create_directory(folder);
        QV::Test::WriteText(target, old);
        ::utimensat(AT_FDCWD, target.c_str(), then, 0);
        ::stat(target.c_str(), &oldInfo);
        if (secondName)
            fs::create_hard_link(target, second);
        QV::Test::WriteText(data.path / "new.jpg", fresh);
    }

    // Runs the copy in a child process killed after it wrote `bytes` to the
    // file system of `killFolder`; the source is `output` when given (the
    // whole output beside the picture, as a commit hands it over). False
    // when the child was not killed.
    bool CopyKilledAfter(long long bytes, const fs::path& killFolder, const fs::path& output = {}) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            QV::Test::NoHardLinks::EndProcessAfterWriting(killFolder.c_str(), bytes);
            const fs::path from = output.empty() ? data.path / "new.jpg" : output;
            const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
            const int file = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
            QV::Platform::CopyFailure failure;
            QV::Platform::CopyFileInto(source, file, QV::Platform::FileNameToWide(target.string()), failure,
                                       output.empty() ? std::wstring() : QV::Platform::FileNameToWide(output.string()));
            ::_exit(0);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Where the old content is kept under a visible name.
    fs::path KeptVisibly(const std::string& name = "photo (old content).jpg") const { return kept / name; }

    const fs::path root;
    QV::Test::TempFolder data;
    const QV::Test::ScopedEnv dataFolder{"XDG_DATA_HOME", data.path.string()};
    const fs::path folder = root / "DCIM";
    const fs::path target = folder / "photo.jpg";
    const fs::path second = folder / "second.jpg";
    const fs::path kept = data.path / "Quorvandale" / "Kept while copying";
    // Every page of each differs from the other's.
    const std::string old = std::string(kKeptOldSize, 'o');
    const std::string fresh = std::string(kKeptNewSize, 'n');
    const struct timespec then[2] = {{1000000000, 0}, {1200000000, 500}};
    // The picture before the copy, its times as its file system keeps them.
    struct stat oldInfo {};
    // The size the killed copy left.
    std::size_t mixedSize = 0;
};

// The picture's folder taken out and put back: its files copied onto a new
// memory file system mounted over it, so that they have other device and
// inode numbers (as a card mounted again through FUSE, a disk that comes back
// under another device); write-protected on request.
class FolderMountedAgain {
public:
    FolderMountedAgain(const fs::path& folder, bool writeProtected) : m_folder(folder)
    {
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.is_symlink())
                files.emplace_back(entry.path(), QV::Test::ReadText(entry.path()));
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") == 0;
        for (const auto& [path, content] : files)
            QV::Test::WriteText(path, content);
        m_ready = m_mounted && (!writeProtected || ::mount(nullptr, folder.c_str(), nullptr,
                                                           MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                                                           "size=4m,mode=0755") == 0);
    }
    ~FolderMountedAgain()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    FolderMountedAgain(const FolderMountedAgain&) = delete;
    FolderMountedAgain& operator=(const FolderMountedAgain&) = delete;
    bool Mounted() const { return m_ready; }

private:
    fs::path m_folder;
    bool m_mounted = false;
    bool m_ready = false;
};

void WriteAt(const fs::path& path, std::size_t at, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Puts a new file at the path (another inode), by a rename over it.
void PutNewFileAt(const fs::path& path, const std::string& content)
{
    const fs::path beside = path.parent_path() / "beside";
    QV::Test::WriteText(beside, content);
    fs::rename(beside, path);
}

// A copy killed part-way, what happens before the next start, and what that
// start does.
enum class KeptExpect { PutBack, NewContentStays, KeptVisibly };
struct CutCopyCase {
    const char* what;
    long long killAfter;
    // What happens between the kill and the next start; what it returns
    // lasts until the start is done.
    std::function<std::shared_ptr<void>(CutCopyScene&)> between;
    KeptExpect expect;
    Outcome outcome;
    bool cutCopyAtSecondName;
};

std::shared_ptr<void> NothingMeanwhile(CutCopyScene&) { return nullptr; }

std::function<std::shared_ptr<void>(CutCopyScene&)> MountedAgain(bool writeProtected)
{
    return [writeProtected](CutCopyScene& scene) {
        auto again = std::make_shared<FolderMountedAgain>(scene.folder, writeProtected);
        EXPECT_TRUE(again->Mounted());
        return std::shared_ptr<void>(again);
    };
}

std::shared_ptr<void> EditedAtTheSameSize(CutCopyScene& scene)
{
    WriteAt(scene.target, 150000, "the user's own edit");
    return nullptr;
}

void CheckRecoveryOf(const CutCopyCase& test, CutCopyScene& scene)
{
    using Expect = KeptExpect;
    ASSERT_TRUE(scene.CopyKilledAfter(test.killAfter, scene.root)) << "ended during the copy";
    const std::string mixed = QV::Test::ReadText(scene.target);
    scene.mixedSize = mixed.size();
    ASSERT_TRUE(mixed.starts_with(std::string(65536, 'n'))) << "new content written";
    const std::shared_ptr<void> meanwhile = test.between(scene);
    const std::string before = QV::Test::ReadText(scene.target);
    const std::string secondBefore = QV::Test::ReadText(scene.second);

    const std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies();
    if (test.expect == Expect::NewContentStays) {
        EXPECT_TRUE(recovered.empty());
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.fresh) << "the saved content";
        EXPECT_TRUE(fs::is_empty(scene.kept));
        return;
    }
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].file, QV::Platform::FileNameToWide(scene.target.string()));
    EXPECT_EQ(recovered[0].outcome, test.outcome);
    if (test.expect == Expect::PutBack) {
        EXPECT_TRUE(recovered[0].oldContentAt.empty());
        struct stat info {};
        ASSERT_EQ(::stat(scene.target.c_str(), &info), 0);
        EXPECT_EQ(static_cast<std::size_t>(info.st_size), scene.old.size());
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.old) << "the old content exactly";
        EXPECT_EQ(info.st_mtim.tv_sec, scene.oldInfo.st_mtim.tv_sec);
        EXPECT_EQ(info.st_mtim.tv_nsec, scene.oldInfo.st_mtim.tv_nsec);
        EXPECT_TRUE(fs::is_empty(scene.kept));
    } else {
        EXPECT_EQ(recovered[0].oldContentAt, QV::Platform::FileNameToWide(scene.KeptVisibly().string()));
        EXPECT_TRUE(QV::Test::ReadText(scene.KeptVisibly()) == scene.old);
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == before) << "not written";
        EXPECT_TRUE(QV::Test::ReadText(scene.second) == secondBefore) << "not written";
        EXPECT_EQ(recovered[0].cutCopyAt,
                  test.cutCopyAtSecondName ? QV::Platform::FileNameToWide(scene.second.string()) : std::wstring());
    }
    EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty()) << "told once";

}

// A run ended in the middle of a copy into a file (killed after some blocks)
// leaves the file a mix of new and old pages; the next run puts the old
// content back, with its size and times, wherever the file at the note's
// path holds just what the copy can leave (each page new or old, in any
// order; a way back cut short; other device and inode numbers); where it
// holds anything else, the old content is kept under a visible name and the
// cause told, with where the cut copy still is when a new file took the
// name; a copy that had ended whole keeps its new content. Either is told
// once.
TEST(KeptContent, RecoverInterruptedCopiesPutsBackWhatTheCutCopyCanLeaveAndNothingElse)
{
    const CutCopyCase cases[] = {
        {"as the copy left it", 70000, NothingMeanwhile, KeptExpect::PutBack, Outcome::PutBack, false},
        {"changed since to another size", 70000,
         [](CutCopyScene& scene) {
             QV::Test::WriteText(scene.target, "the user's own edit");
             return std::shared_ptr<void>();
         },
         KeptExpect::KeptVisibly, Outcome::ChangedSince, false},
        {"changed since at the same size", 70000,
         EditedAtTheSameSize,
         KeptExpect::KeptVisibly, Outcome::ChangedSince, false},
        {"killed after its last write (a finished save)", static_cast<long long>(kKeptNewSize), NothingMeanwhile,
         KeptExpect::NewContentStays, Outcome::PutBack, false},
        {"its pages written out of order (a power cut)", 70000,
         [](CutCopyScene& scene) {
             WriteAt(scene.target, 0, scene.old.substr(0, kKeptPage));
             WriteAt(scene.target, 40 * kKeptPage, scene.fresh.substr(40 * kKeptPage, kKeptPage));
             return std::shared_ptr<void>();
         },
         KeptExpect::PutBack, Outcome::PutBack, false},
        {"put back by a start that was killed too (old pages, then new ones)", 200000,
         [](CutCopyScene& scene) {
             const pid_t child = ::fork();
             if (child == 0) {
                 QV::Test::NoHardLinks::EndProcessAfterWriting(scene.folder.c_str(), 70000);
                 QV::Platform::RecoverInterruptedCopies();
                 ::_exit(0);
             }
             int status = 0;
             EXPECT_EQ(::waitpid(child, &status, 0), child);
             EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "ended while putting back";
             const std::string mixed = QV::Test::ReadText(scene.target);
             EXPECT_TRUE(mixed.starts_with(std::string(65536, 'o')) && mixed.substr(150000, 10) == "nnnnnnnnnn")
                 << "old pages, then new ones";
             return std::shared_ptr<void>();
         },
         KeptExpect::PutBack, Outcome::PutBack, false},
        {"under other numbers at the same path (copied over itself)", 70000,
         [](CutCopyScene& scene) {
             PutNewFileAt(scene.target, QV::Test::ReadText(scene.target));
             return std::shared_ptr<void>();
         },
         KeptExpect::PutBack, Outcome::PutBack, false},
        {"its disk mounted again", 70000, MountedAgain(false), KeptExpect::PutBack, Outcome::PutBack, false},
        {"its disk mounted again, write-protected", 70000, MountedAgain(true), KeptExpect::KeptVisibly, Outcome::NotWritten,
         false},
        {"a new file at its name, the cut copy under its second name", 70000,
         [](CutCopyScene& scene) {
             PutNewFileAt(scene.target, "a new picture");
             return std::shared_ptr<void>();
         },
         KeptExpect::KeptVisibly, Outcome::NotAsCopyLeftIt, true},
        {"a new file at its name, and no other name", 70000,
         [](CutCopyScene& scene) {
             fs::remove(scene.second);
             PutNewFileAt(scene.target, "a new picture");
             return std::shared_ptr<void>();
         },
         KeptExpect::KeptVisibly, Outcome::NotAsCopyLeftIt, false},
        {"a link at its name", 70000,
         [](CutCopyScene& scene) {
             fs::remove(scene.target);
             fs::create_symlink(scene.second, scene.target);
             return std::shared_ptr<void>();
         },
         KeptExpect::KeptVisibly, Outcome::NotFound, false},
    };
    for (const CutCopyCase& test : cases) {
        SCOPED_TRACE(test.what);
        QV::Test::SmallFileSystem disk(2048, 32);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        CutCopyScene scene(disk.folder.path);
        CheckRecoveryOf(test, scene);
    }
}

// The same on a FAT card through FUSE, which reserves no room: the file grows
// page by page past its old size as the copy writes, and the card may be
// mounted again before the next start.
TEST(KeptContent, RecoverInterruptedCopiesPutsBackWhatTheCutCopyLeftOnAFatCard)
{
    const CutCopyCase cases[] = {
        {"grown past its old size", 200001, NothingMeanwhile, KeptExpect::PutBack, Outcome::PutBack, false},
        {"grown past its old size, the card mounted again", 200001, MountedAgain(false), KeptExpect::PutBack,
         Outcome::PutBack, false},
        {"changed since at the same size", 200001, EditedAtTheSameSize, KeptExpect::KeptVisibly,
         Outcome::ChangedSince, false},
        {"killed after its last write (a finished save)", static_cast<long long>(kKeptNewSize), NothingMeanwhile,
         KeptExpect::NewContentStays, Outcome::PutBack, false},
    };
    for (const CutCopyCase& test : cases) {
        SCOPED_TRACE(test.what);
        const QV::Test::FatImage card;
        if (!card.Mounted())
            GTEST_SKIP() << card.Why();
        CutCopyScene scene(card.folder.path, false);
        CheckRecoveryOf(test, scene);
        if (test.killAfter == 200001) {
            EXPECT_TRUE(scene.mixedSize > kKeptOldSize && scene.mixedSize < kKeptNewSize) << "grew with the copy";
        }
    }
}

// The picture's disk not mounted at the next start (a card not in): the note,
// the old content and the output it names wait for a start that finds the
// file; that one puts the old content back and removes the output, beside
// the picture or in the temporary folder (where a commit writes it when the
// picture's folder takes no new file), but only that output as it was left:
// not a link put in its place, nor a file changed since, one with a second
// name or another account's.
TEST(KeptContent, RecoverInterruptedCopiesWaitsForTheFileAndRemovesOnlyTheOutputTheNoteNames)
{
    enum class Output { AsLeft, ALinkInItsPlace, ChangedSince, WithASecondName, AnotherAccounts };
    const struct {
        const char* what;
        Output output;
        bool inTemporaryFolder;
    } cases[] = {
        {"the output beside the picture as left", Output::AsLeft, false},
        {"a link in the place of the output beside the picture", Output::ALinkInItsPlace, false},
        {"the output beside the picture changed since", Output::ChangedSince, false},
        {"the output in the temporary folder as left", Output::AsLeft, true},
        {"a link in the place of the output in the temporary folder", Output::ALinkInItsPlace, true},
        {"the output in the temporary folder changed since", Output::ChangedSince, true},
        {"the output in the temporary folder with a second name", Output::WithASecondName, true},
        {"the output in the temporary folder another account's", Output::AnotherAccounts, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QV::Test::SmallFileSystem disk(2048, 32);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        CutCopyScene scene(disk.folder.path);
        const QV::Test::TempFolder temporary;
        const QV::Test::TempPathOverride temporaryFolder(temporary.path);
        const fs::path output = test.inTemporaryFolder ? temporary.path / "QV1A2B.TMP" : scene.folder / ".QV1A2B.TMP";
        QV::Test::WriteText(output, scene.fresh);
        ASSERT_TRUE(scene.CopyKilledAfter(70000, scene.root, output)) << "ended during the copy";
        const fs::path elsewhere = scene.root / "elsewhere";
        switch (test.output) {
        case Output::AsLeft:
            break;
        case Output::ALinkInItsPlace: {
            const fs::path moved = (test.inTemporaryFolder ? temporary.path : scene.root) / "moved";
            fs::rename(output, moved);
            fs::create_symlink(moved, output);
            break;
        }
        case Output::ChangedSince:
            WriteAt(output, 1000, "changed");
            break;
        case Output::WithASecondName:
            fs::create_hard_link(output, temporary.path / "second");
            break;
        case Output::AnotherAccounts:
            ASSERT_EQ(::chown(output.c_str(), QV::Test::kOtherAccount, QV::Test::kOtherAccount), 0);
            break;
        }
        const std::string outputBefore = QV::Test::ReadText(output);
        const std::string mixed = QV::Test::ReadText(scene.target);

        fs::rename(scene.folder, elsewhere);
        const std::vector<fs::path> keptBefore{fs::directory_iterator(scene.kept), fs::directory_iterator()};
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty()) << "nothing told while the file is not there";
        const std::vector<fs::path> keptAfter{fs::directory_iterator(scene.kept), fs::directory_iterator()};
        EXPECT_EQ(keptAfter.size(), keptBefore.size()) << "all kept for a later start";
        const fs::path outputMeanwhile = test.inTemporaryFolder ? output : elsewhere / ".QV1A2B.TMP";
        EXPECT_NE(fs::symlink_status(outputMeanwhile).type(), fs::file_type::not_found);

        fs::rename(elsewhere, scene.folder);
        ASSERT_TRUE(QV::Test::ReadText(scene.target) == mixed);
        const std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies();
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0].outcome, Outcome::PutBack);
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.old);
        EXPECT_TRUE(fs::is_empty(scene.kept));
        if (test.output == Output::AsLeft) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(output))) << "the whole output went with the note";
        } else {
            EXPECT_TRUE(fs::is_symlink(output) == (test.output == Output::ALinkInItsPlace));
            EXPECT_TRUE(QV::Test::ReadText(output) == outputBefore) << "left as it is";
        }
    }
}

// A run ended while it kept the old content aside (the file not changed
// yet) leaves no note that another run could find before it was whole and
// locked; a later start removes what it left once no run is keeping old
// content aside, and never while one is, and tells nothing.
TEST(KeptContent, RecoverInterruptedCopiesRemovesOnlyWhatARunEndedBeforeItsNoteLeft)
{
    // Killed while writing the old content aside, after the page hashes, and
    // after the note's text (the kept content has 200,000 bytes, the hashes
    // 592).
    for (const long long killAfter : {70000LL, 200001LL, 200593LL}) {
        SCOPED_TRACE(killAfter);
        QV::Test::SmallFileSystem disk(2048, 32);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        CutCopyScene scene(disk.folder.path);
        ASSERT_TRUE(scene.CopyKilledAfter(killAfter, scene.data.path)) << "ended while keeping the old content";
        ASSERT_TRUE(QV::Test::ReadText(scene.target) == scene.old);
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(scene.kept)) {
            EXPECT_NE(entry.path().extension(), ".note") << "no note found before it is whole and locked";
            ++left;
        }
        EXPECT_GT(left, 0u);
        {
            // Another run keeping old content aside holds the folder.
            const int folder = ::open(scene.kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            ASSERT_EQ(::flock(folder, LOCK_SH), 0);
            EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty());
            EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(scene.kept), fs::directory_iterator())),
                      left)
                << "left to the run that may still be writing it";
            ::close(folder);
        }
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty());
        EXPECT_TRUE(fs::is_empty(scene.kept));
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.old);
    }
}

// The note names the file by an absolute path: a relative one is refused
// before anything is written. A note from an earlier version (without the
// items that came later) is read as it was; one that was written whole but is
// not understood keeps its old content under a visible name and tells it;
// only one not written whole (its run ended before it wrote it, the file not
// yet changed) goes with its old content.
TEST(KeptContent, RecoverInterruptedCopiesKeepsTheOldContentOfANoteItCannotRead)
{
    {
        QV::Test::SmallFileSystem disk(2048, 32);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        CutCopyScene scene(disk.folder.path);
        const int source = ::open((scene.data.path / "new.jpg").c_str(), O_RDONLY | O_CLOEXEC);
        const int file = ::open(scene.target.c_str(), O_RDWR | O_CLOEXEC);
        QV::Platform::CopyFailure failure;
        errno = 0;
        EXPECT_FALSE(QV::Platform::CopyFileInto(source, file, L"DCIM/photo.jpg", failure));
        EXPECT_EQ(failure.error, EINVAL);
        ::close(source);
        ::close(file);
        EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.old);
        EXPECT_FALSE(fs::exists(scene.kept) && !fs::is_empty(scene.kept));
    }
    enum class Expect { PutBack, KeptVisibly, Removed };
    const struct {
        const char* what;
        // The note's new text, from the one the copy wrote.
        std::function<std::string(const std::string&)> rewrite;
        Expect expect;
        std::wstring file;
        std::string visibleName;
    } cases[] = {
        {"as an earlier version wrote it", [](const std::string& note) { return note.substr(0, note.find('\0')); },
         Expect::PutBack, L"", ""},
        {"a relative path",
         [](const std::string& note) {
             const std::string head = note.substr(0, note.find('\0'));
             const std::size_t path = head.rfind('\n', head.size() - 2) + 1;
             return head.substr(0, path) + "DCIM/photo.jpg\n";
         },
         Expect::KeptVisibly, L"DCIM/photo.jpg", "photo (old content).jpg"},
        {"not understood", [](const std::string&) { return std::string("not a note\n"); }, Expect::KeptVisibly, L"",
         ""},
        {"not written whole", [](const std::string&) { return std::string(); }, Expect::Removed, L"", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QV::Test::SmallFileSystem disk(2048, 32);
        ASSERT_TRUE(disk.Mounted());
        CutCopyScene scene(disk.folder.path);
        const fs::path output = scene.folder / ".QV1A2B.TMP";
        QV::Test::WriteText(output, scene.fresh);
        ASSERT_TRUE(scene.CopyKilledAfter(70000, scene.root, output)) << "ended during the copy";
        fs::path note;
        for (const auto& entry : fs::directory_iterator(scene.kept))
            if (entry.path().extension() == ".note")
                note = entry.path();
        ASSERT_FALSE(note.empty());
        const std::string text = QV::Test::ReadText(note);
        ASSERT_NE(text.find(std::string(1, '\0') + "output .QV1A2B.TMP\n"), std::string::npos) << "names the output";
        QV::Test::WriteText(note, test.rewrite(text));
        const std::string mixed = QV::Test::ReadText(scene.target);

        const std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies();
        if (test.expect == Expect::PutBack) {
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_EQ(recovered[0].outcome, Outcome::PutBack);
            EXPECT_TRUE(QV::Test::ReadText(scene.target) == scene.old);
            EXPECT_TRUE(fs::exists(output)) << "an earlier note names no output";
        } else if (test.expect == Expect::KeptVisibly) {
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_EQ(recovered[0].outcome, Outcome::NoteUnreadable);
            EXPECT_EQ(recovered[0].file, test.file);
            const std::string visible =
                test.visibleName.empty() ? note.stem().string() + " (old content)" : test.visibleName;
            EXPECT_EQ(recovered[0].oldContentAt, QV::Platform::FileNameToWide(scene.KeptVisibly(visible).string()));
            EXPECT_TRUE(QV::Test::ReadText(scene.KeptVisibly(visible)) == scene.old);
            EXPECT_TRUE(QV::Test::ReadText(scene.target) == mixed) << "not written";
        } else {
            EXPECT_TRUE(recovered.empty());
            EXPECT_TRUE(fs::is_empty(scene.kept));
        }
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies().empty()) << "told once";
    }
}

// The leftovers of a cut copy as anyone can write them into a folder of kept
// content: a note (as a copy writes it) saying that `victim` held `old` before
// a copy of its present content into it began, the old content beside it,
// and no page of the new content (an empty page-hash file), so that every
// page of the file counts as old and the recovery writes `old` back whole.
bool PlantCutCopy(const std::filesystem::path& folder, const std::filesystem::path& victim, const std::string& old)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    struct stat info {};
    if (::stat(victim.c_str(), &info) != 0)
        return false;
    char head[160];
    std::snprintf(head, sizeof head, "%llu %llu\n%lld %lld\n%lld.%09ld %lld.%09ld\n",
                  static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                  static_cast<long long>(old.size()), static_cast<long long>(info.st_size),
                  static_cast<long long>(info.st_atim.tv_sec), info.st_atim.tv_nsec,
                  static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
    QV::Test::WriteText(folder / "QVplant1", old);
    QV::Test::WriteText(folder / "QVplant1.pages", "");
    QV::Test::WriteText(folder / "QVplant1.note", head + victim.string() + "\n");
    // The modes a copy gives them, whatever the test's umask.
    bool made = ::chmod(folder.c_str(), 0700) == 0;
    for (const char* name : {"QVplant1", "QVplant1.pages", "QVplant1.note"})
        made = made && ::chmod((folder / name).c_str(), 0600) == 0;
    return made;
}

// Run with another account's environment (sudo -E, su -m), the program must
// not take what that account put in its data folder for its own leftovers:
// it would write that account's bytes into a file the account may only read.
// Only a folder reached from the user's own data folder without a link, the
// user's alone, and notes, kept and page-hash files the user's alone under one
// name are acted on; anything else stays as it is and is named once. The
// user's own plant shows that the others would be acted on but for that.
TEST(KeptContent, RecoverInterruptedCopiesLeavesAloneWhatSomeoneElseCouldHavePutThere)
{
    namespace fs = std::filesystem;
    if (const std::string why = QV::Test::WhyNoOtherAccount(); !why.empty())
        GTEST_SKIP() << why;
    const std::string original = "root's own settings\n";
    const std::string planted = original + "a line another account chose\n";
    const fs::path kept = fs::path("Quorvandale") / "Kept while copying";
    const auto asOther = [](const fs::path& folder, const std::function<bool()>& step) {
        fs::create_directories(folder);
        return ::chown(folder.c_str(), QV::Test::kOtherAccount, QV::Test::kOtherAccount) == 0 &&
               QV::Test::AsOtherAccount(step);
    };
    const struct {
        const char* name;
        // Plants the leftovers for the data folder `data` (below `top`);
        // returns what is to be told as left alone (empty: acted on).
        std::function<fs::path(const fs::path& top, const fs::path& data, const fs::path& victim)> plant;
    } cases[] = {
        {"the user's own, acted on",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             return fs::path();
         }},
        {"the user's own below a folder of the user's the group may write, acted on",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             EXPECT_EQ(::chmod((data / "Quorvandale").c_str(), 0775), 0);
             return fs::path();
         }},
        {"a kept folder the group may write",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             EXPECT_EQ(::chmod((data / kept).c_str(), 0770), 0);
             return data / kept;
         }},
        {"another account's data folder",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(asOther(data, [&] { return PlantCutCopy(data / kept, victim, planted); }));
             return data;
         }},
        {"the folder a link to another account's folder",
         [&](const fs::path& top, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(asOther(top / "planted", [&] { return PlantCutCopy(top / "planted", victim, planted); }));
             fs::create_directories(data / "Quorvandale");
             fs::create_directory_symlink(top / "planted", data / kept);
             return data / kept;
         }},
        {"a note the group may write",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             const fs::path note = data / kept / "QVplant1.note";
             EXPECT_EQ(::chown(note.c_str(), static_cast<uid_t>(-1), QV::Test::kOtherAccount), 0);
             EXPECT_EQ(::chmod(note.c_str(), 0660), 0);
             return note;
         }},
        {"a kept file with a second name",
         [&](const fs::path& top, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             fs::create_hard_link(data / kept / "QVplant1", top / "second name");
             return data / kept / "QVplant1.note";
         }},
        {"a page-hash file another account owns",
         [&](const fs::path&, const fs::path& data, const fs::path& victim) {
             EXPECT_TRUE(PlantCutCopy(data / kept, victim, planted));
             const fs::path pages = data / kept / "QVplant1.pages";
             EXPECT_EQ(::chown(pages.c_str(), QV::Test::kOtherAccount, QV::Test::kOtherAccount), 0);
             return data / kept / "QVplant1.note";
         }},
    };
    for (const auto& plantCase : cases) {
        SCOPED_TRACE(plantCase.name);
        QV::Test::TempFolder top;
        // The other account reaches the victim, which it may only read.
        ASSERT_EQ(::chmod(top.path.c_str(), 0755), 0);
        const fs::path victim = top.path / "victim.conf";
        QV::Test::WriteText(victim, original);
        ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
        const fs::path data = top.path / "data";
        const fs::path told = plantCase.plant(top.path, data, victim);
        const QV::Test::ScopedEnv dataFolder("XDG_DATA_HOME", data.string());

        std::vector<std::wstring> leftAlone;
        const std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies(leftAlone);
        if (told.empty()) {
            EXPECT_TRUE(leftAlone.empty());
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_EQ(QV::Test::ReadText(victim), planted) << "the plant works on a file the user may write";
            continue;
        }
        EXPECT_TRUE(recovered.empty());
        EXPECT_EQ(QV::Test::ReadText(victim), original) << "nothing written into the file";
        EXPECT_EQ(leftAlone, std::vector<std::wstring>{QV::Platform::FileNameToWide(told.string())});
        const fs::path plantedAt = fs::is_symlink(data / kept) ? top.path / "planted" : data / kept;
        for (const char* name : {"QVplant1.note", "QVplant1", "QVplant1.pages"})
            EXPECT_TRUE(fs::exists(plantedAt / name)) << name << " left as it is";
        leftAlone.clear();
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies(leftAlone).empty());
        EXPECT_EQ(leftAlone.size(), 1u) << "still left alone, and told again at the next start";
    }
}

// A copy going on in another run holds a lock on its note: the recovery
// leaves its note and old content as they are, and the file it is writing
// into untouched.
TEST(KeptContent, RecoverInterruptedCopiesLeavesACopyGoingOnInAnotherRunAlone)
{
    namespace fs = std::filesystem;
    QV::Test::TempFolder top;
    const QV::Test::ScopedEnv dataFolder("XDG_DATA_HOME", top.Native("data"));
    const fs::path kept = top.path / "data" / "Quorvandale" / "Kept while copying";
    const fs::path target = top.path / "photo.jpg";
    // Each of its pages is the old content's: a cut copy once let go.
    const std::string now = "the picture as the copy has it";
    const std::string old = now + ", and the old content's tail";
    QV::Test::WriteText(target, now);
    ASSERT_TRUE(PlantCutCopy(kept, target, old));
    {
        // Another open of the note, as another run has it: a lock of its own.
        const int otherRun = ::open((kept / "QVplant1.note").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(otherRun, 0);
        ASSERT_EQ(::flock(otherRun, LOCK_EX | LOCK_NB), 0);
        std::vector<std::wstring> leftAlone;
        EXPECT_TRUE(QV::Platform::RecoverInterruptedCopies(leftAlone).empty());
        EXPECT_TRUE(leftAlone.empty()) << "nothing untrusted: only busy";
        EXPECT_EQ(QV::Test::ReadText(target), now);
        for (const char* name : {"QVplant1.note", "QVplant1", "QVplant1.pages"})
            EXPECT_TRUE(fs::exists(kept / name)) << name;
        ::close(otherRun);
    }
    // Once that run has let go, the copy counts as cut short.
    EXPECT_EQ(QV::Platform::RecoverInterruptedCopies().size(), 1u);
    EXPECT_EQ(QV::Test::ReadText(target), old);
}

} // namespace
