#include "platform/kept_content.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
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
