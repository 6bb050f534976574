#include "base/temp_leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/fat_image.h"
#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "support/no_hard_links.h"
#include "platform/file_time.h"
#include "platform/folder_entries.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using QV::TempLeftoverSweeper;
using QV::Test::ReadText;
using QV::Test::ScopedEnv;
using QV::Test::TempFolder;
using QV::Test::WriteText;

constexpr ULONGLONG kSweepTicksPerSecond = 10'000'000;
constexpr ULONGLONG kSweepHour = 60 * 60 * kSweepTicksPerSecond;
constexpr ULONGLONG kSweepDay = 24 * kSweepHour;

// A clock this far ahead of the system's.
TempLeftoverSweeper::Clock ClockAhead(ULONGLONG ticks)
{
    return [ticks] {
        return QV::Platform::TicksToFileTime(QV::Platform::FileTimeToTicks(QV::Platform::GetSystemTimeAsFileTime()) +
                                             ticks);
    };
}

// Sets the write time of the name itself (a link is not followed) this many
// seconds from now; the change time cannot be set, and stays now.
void SetWriteTimeFromNow(const fs::path& path, long long seconds)
{
    struct timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> RemovedNames(const std::vector<std::wstring>& wide)
{
    std::set<std::string> names;
    for (const std::wstring& name : wide)
        names.insert(QV::Platform::WideToFileName(name));
    return names;
}

TEST(TempLeftoverSweeper, KnowsExactlyTheHiddenNamesOfTheProgramsTemporaryFiles)
{
    const struct {
        const wchar_t* name;
        bool ours;
    } cases[] = {
        {L".QV0000.TMP", true},     {L".QVFFFF.TMP", true},      {L".QV09AF.TMP", true},
        {L".QV1a2b.TMP", false},    // the number is written in upper case
        {L"QV1A2B.TMP", false},     // not hidden: the temporary folder's name
        {L".QV1A2.TMP", false},     {L".QV1A2BC.TMP", false},    {L".QV1A2G.TMP", false},
        {L".QV1A2B.tmp", false},    {L".qv1a2b.tmp", false},     {L".QV1A2B.TMP.jpg", false},
        {L".QV1A2B.TMP~", false},   {L"..QV1A2B.TMP", false},    {L".QV 1A2.TMP", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempLeftoverSweeper::IsLeftoverName(c.name), c.ours) << QV::Platform::WideToFileName(c.name);

    // The copy that guards a let-go original carries that original's write
    // time and name; one named before copies carried the time is still known.
    const FILETIME written = QV::Platform::TicksToFileTime(0x01D9A2B3C4D5E6F7ull);
    EXPECT_EQ(TempLeftoverSweeper::GuardCopyNames(L".QV1A2B.TMP", L"photo.jpg", written).front(),
              L".QV1A2B-01D9A2B3C4D5E6F7-photo.jpg.TMP");
    const struct {
        const wchar_t* name;
        const wchar_t* guarded;  // null: not a guarding copy's name
        bool timed;
    } copies[] = {
        {L".QV1A2B-01D9A2B3C4D5E6F7-photo.jpg.TMP", L"photo.jpg", true},
        {L".QV1A2B-01D9A2B3C4D5E6F7-a-b.TMP.TMP", L"a-b.TMP", true},
        {L".QV1A2B-photo.jpg.TMP", L"photo.jpg", false},
        {L".QV1A2B-01d9a2b3c4d5e6f7-photo.jpg.TMP", L"01d9a2b3c4d5e6f7-photo.jpg", false},
        {L".QV1A2B.TMP", nullptr, false},
        {L".QV1A2B-.TMP", nullptr, false},
        {L".QV1a2b-photo.jpg.TMP", nullptr, false},
        {L".QV1A2B-photo.jpg", nullptr, false},
        {L".QV1A2Bphoto.jpg.TMP", nullptr, false},
        {L".QV1A2B-...TMP", nullptr, false},
        {L".QV1A2B-01D9A2B3C4D5E6F7-..TMP", nullptr, false},
        {L".QV1A2B-01D9A2B3C4D5E6F7-.TMP", nullptr, false},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(QV::Platform::WideToFileName(c.name));
        TempLeftoverSweeper::GuardCopy copy;
        EXPECT_EQ(TempLeftoverSweeper::IsGuardCopyName(c.name, copy), c.guarded != nullptr);
        if (c.guarded != nullptr) {
            EXPECT_EQ(copy.guarded, c.guarded);
            EXPECT_TRUE(copy.Guards(c.guarded));
            EXPECT_FALSE(copy.hash.has_value());
            EXPECT_EQ(copy.originalWriteTime.has_value(), c.timed);
            if (c.timed) {
                EXPECT_EQ(QV::Platform::FileTimeToTicks(*copy.originalWriteTime), 0x01D9A2B3C4D5E6F7ull);
            }
        }
    }
}

// A guarding copy's name fits on the file system of the name it guards,
// however long that is: in 255 bytes (Linux) and 255 UTF-16 units (FAT),
// and the last one offered in 143 (eCryptfs). It tells the guarded name, and
// no other, also where it holds only the start of it.
TEST(TempLeftoverSweeper, AGuardCopysNameFitsWhateverTheLengthOfTheNameItGuards)
{
    TempFolder folder;
    const FILETIME written = QV::Platform::TicksToFileTime(0x01D9000000000000ull);
    const struct {
        const char* what;
        std::wstring guarded;
        bool readable;  // whether the first name offered holds the whole guarded name
    } cases[] = {
        {"a short name", L"photo.jpg", true},
        {"a name of 226 characters", std::wstring(222, L'a') + L".jpg", true},
        {"a name of 227 characters", std::wstring(223, L'a') + L".jpg", false},
        {"a name of 250 characters", std::wstring(246, L'a') + L".jpg", false},
        {"a name of 255 characters", std::wstring(251, L'a') + L".jpg", false},
        {"two bytes a character", std::wstring(120, L'\u00E9') + L".jpg", false},
        {"two UTF-16 units and four bytes a character", std::wstring(60, L'\U0001F600') + L".jpg", false},
    };
    const auto units = [](const std::wstring& name) {
        return name.size() + static_cast<std::size_t>(std::count_if(name.begin(), name.end(),
                                                                    [](wchar_t c) { return c > 0xFFFF; }));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::wstring> names = TempLeftoverSweeper::GuardCopyNames(L".QV00AA.TMP", c.guarded, written);
        ASSERT_EQ(names.size(), c.readable ? 2u : 1u);
        for (const std::wstring& name : names) {
            SCOPED_TRACE(QV::Platform::WideToFileName(name));
            EXPECT_LE(QV::Platform::WideToFileName(name).size(), 255u);
            EXPECT_LE(units(name), 255u);
            TempLeftoverSweeper::GuardCopy copy;
            ASSERT_TRUE(TempLeftoverSweeper::IsGuardCopyName(name, copy));
            EXPECT_TRUE(copy.Guards(c.guarded));
            std::wstring other = c.guarded;
            other[other.size() - 5] = L'b';
            EXPECT_FALSE(copy.Guards(other));
            EXPECT_FALSE(copy.Guards(c.guarded.substr(0, c.guarded.size() - 1)));
            ASSERT_TRUE(copy.originalWriteTime.has_value());
            EXPECT_EQ(QV::Platform::CompareFileTime(*copy.originalWriteTime, written), 0);
            // The system takes it.
            const fs::path path = folder.path / QV::Platform::WideToFileName(name);
            WriteText(path, "x");
            EXPECT_TRUE(fs::exists(path));
        }
        EXPECT_EQ(names.front().find(c.guarded) != std::wstring::npos, c.readable);
        EXPECT_LE(QV::Platform::WideToFileName(names.back()).size(), 143u);
        EXPECT_LE(units(names.back()), 143u);
    }
}

// Both hidden names a commit makes beside its target (the output, and the
// second name that keeps the original while it is let go) are the ones the
// sweeper knows; the user's temporary folder gets names it leaves alone.
TEST(TempLeftoverSweeper, KnowsTheNamesACommitMakesBesideItsTarget)
{
    TempFolder folder;
    WriteText(folder.path / "photo.jpg", "original");
    std::set<std::string> seen;
    {
        QV::CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
        file.SetLetGoOfTarget([&](const std::wstring&) {
            for (const std::string& name : folder.TempFiles())
                seen.insert(name);
            fs::remove(folder.path / "photo.jpg");
            return true;
        });
        file.Write("converted", 9, nullptr);
        ASSERT_TRUE(file.Close(nullptr));
    }
    ASSERT_EQ(seen.size(), 2u) << "the output and the original's second name";
    for (const std::string& name : seen)
        EXPECT_TRUE(TempLeftoverSweeper::IsLeftoverName(QV::Platform::FileNameToWide(name))) << name;

    std::wstring temporary;
    QV::GetTempFileName(temporary);
    EXPECT_FALSE(TempLeftoverSweeper::IsLeftoverName(QV::Platform::FileNameToWide(fs::path(
        QV::Platform::WideToFileName(temporary)).filename().string())));
}

// A folder as a killed run leaves it, beside files that only look like its
// leftovers, swept at three times: now, an hour later and two days later.
// Only regular files of the user's own under exactly the name go: a second
// name whose original lies in the Trash after a short wait, any other after a
// day in which neither its write time nor its change time moved.
TEST(TempLeftoverSweeper, RemovesOnlyTheUsersOwnLeftoversOnceTheyAreStale)
{
    TempFolder root;
    const fs::path photos = root.path / "photos";
    const fs::path trash = root.path / "data/Trash/files";
    fs::create_directories(photos);
    fs::create_directories(trash / "album");
    const ScopedEnv data("XDG_DATA_HOME", (root.path / "data").string());
    WriteText(trash / "photo.jpg", "trashed original");
    WriteText(trash / "album/inner.jpg", "original in a trashed folder");
    WriteText(photos / "kept.jpg", "original still here");
    WriteText(photos / "target.jpg", "what a link leads to");
    const bool root_user = ::geteuid() == 0;

    enum class Gone { Never, AfterAnHour, AfterTwoDays };
    const struct {
        const char* name;
        const char* what;
        std::function<void(const fs::path&)> make;
        Gone gone;
    } cases[] = {
        {".QV1A2B.TMP", "an output never put in place", [](const fs::path& p) { WriteText(p, "half an image"); },
         Gone::AfterTwoDays},
        {".QV0001.TMP", "a leftover whose write time was set back (its change time is young)",
         [](const fs::path& p) {
             WriteText(p, "x");
             SetWriteTimeFromNow(p, -10 * 24 * 3600);
         },
         Gone::AfterTwoDays},
        {".QV0002.TMP", "a leftover written since (its write time is ahead of the sweep)",
         [](const fs::path& p) {
             WriteText(p, "x");
             SetWriteTimeFromNow(p, 3 * 24 * 3600);
         },
         Gone::Never},
        {".QV0003.TMP", "a second name of an original in the Trash",
         [&](const fs::path& p) { fs::create_hard_link(trash / "photo.jpg", p); }, Gone::AfterAnHour},
        {".QV0004.TMP", "a second name of an original still in the folder",
         [&](const fs::path& p) { fs::create_hard_link(photos / "kept.jpg", p); }, Gone::AfterTwoDays},
        {".QV0005.TMP", "a second name of an original inside a folder in the Trash",
         [&](const fs::path& p) { fs::create_hard_link(trash / "album/inner.jpg", p); }, Gone::AfterTwoDays},
        {".QV0006.TMP", "a link named like ours",
         [&](const fs::path& p) {
             fs::create_symlink(photos / "target.jpg", p);
             SetWriteTimeFromNow(p, -10 * 24 * 3600);
         },
         Gone::Never},
        {".QV0007.TMP", "a dangling link named like ours",
         [&](const fs::path& p) { fs::create_symlink(root.path / "nowhere", p); }, Gone::Never},
        {".QV0008.TMP", "a folder named like ours", [](const fs::path& p) {
             fs::create_directory(p);
             WriteText(p / ".QV0009.TMP", "inside");
         },
         Gone::Never},
        {".QV000A.TMP", "a pipe named like ours", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         Gone::Never},
        {".QV000B.TMP", "a file of another user",
         [&](const fs::path& p) {
             WriteText(p, "theirs");
             if (root_user) {
                 ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0);
             }
         },
         root_user ? Gone::Never : Gone::AfterTwoDays},
        {".QV1a2b.TMP", "lower-case digits", [](const fs::path& p) { WriteText(p, "x"); }, Gone::Never},
        {"QV1A2B.TMP", "not hidden", [](const fs::path& p) { WriteText(p, "x"); }, Gone::Never},
        {".QV1A2BC.TMP", "five digits", [](const fs::path& p) { WriteText(p, "x"); }, Gone::Never},
        {".QV1A2B.TMP.jpg", "a longer name", [](const fs::path& p) { WriteText(p, "x"); }, Gone::Never},
        {".QV1A2B.tmp", "a lower-case extension", [](const fs::path& p) { WriteText(p, "x"); }, Gone::Never},
    };
    for (const auto& c : cases)
        c.make(photos / c.name);
    const std::set<std::string> untouched = {"kept.jpg", "target.jpg"};

    const struct {
        const char* when;
        ULONGLONG ahead;
        Gone upTo;
    } sweeps[] = {
        {"now", 0, Gone::Never},
        {"an hour later", kSweepHour, Gone::AfterAnHour},
        {"two days later", 2 * kSweepDay, Gone::AfterTwoDays},
    };
    for (const auto& sweep : sweeps) {
        SCOPED_TRACE(sweep.when);
        std::set<std::string> expectedGone;
        std::set<std::string> expected = untouched;
        for (const auto& c : cases) {
            const bool gone = c.gone != Gone::Never && c.gone <= sweep.upTo;
            (gone ? expectedGone : expected).insert(c.name);
        }
        const std::vector<std::wstring> removed = TempLeftoverSweeper(ClockAhead(sweep.ahead)).Sweep(
            QV::Platform::FileNameToWide(photos.string()));
        const std::set<std::string> removedNow = RemovedNames(removed);
        const std::set<std::string> remaining = NamesIn(photos);
        EXPECT_EQ(remaining, expected);
        for (const auto& c : cases)
            EXPECT_EQ(remaining.count(c.name), expected.count(c.name)) << c.name << ": " << c.what;
        for (const std::string& name : removedNow)
            EXPECT_EQ(expectedGone.count(name), 1u) << name << " removed";
    }

    // What the removed names shared a file with, and what the others lead to, is as it was.
    EXPECT_EQ(ReadText(trash / "photo.jpg"), "trashed original");
    EXPECT_EQ(fs::hard_link_count(trash / "photo.jpg"), 1u);
    EXPECT_EQ(ReadText(trash / "album/inner.jpg"), "original in a trashed folder");
    EXPECT_EQ(ReadText(photos / "kept.jpg"), "original still here");
    EXPECT_EQ(fs::hard_link_count(photos / "kept.jpg"), 1u);
    EXPECT_EQ(ReadText(photos / "target.jpg"), "what a link leads to");
    EXPECT_TRUE(fs::is_symlink(photos / ".QV0006.TMP"));
    EXPECT_EQ(ReadText(photos / ".QV0008.TMP/.QV0009.TMP"), "inside") << "nothing below the folder is entered";
    EXPECT_EQ(ReadText(photos / ".QV000B.TMP"), root_user ? "theirs" : "");
    EXPECT_EQ(NamesIn(trash), (std::set<std::string>{"album", "photo.jpg"}));
}

// A folder is swept the first time it is named, by whatever path; a leftover
// found there later (a run of another instance, killed meanwhile) waits for
// the next run. Another folder is swept on its own first write.
TEST(TempLeftoverSweeper, SweepsEachFolderOnceWhateverPathNamesIt)
{
    TempFolder root;
    fs::create_directories(root.path / "a");
    fs::create_directories(root.path / "b");
    fs::create_directory_symlink(root.path / "a", root.path / "link-to-a");
    TempLeftoverSweeper sweeper(ClockAhead(2 * kSweepDay));
    WriteText(root.path / "a/.QV0001.TMP", "left");
    WriteText(root.path / "b/.QV0002.TMP", "left");

    sweeper.SweepOnce(root.Wide("a"));
    EXPECT_FALSE(fs::exists(root.path / "a/.QV0001.TMP"));
    WriteText(root.path / "a/.QV0003.TMP", "left later");
    sweeper.SweepOnce(root.Wide("a/"));
    sweeper.SweepOnce(root.Wide("link-to-a"));
    EXPECT_TRUE(fs::exists(root.path / "a/.QV0003.TMP"));
    EXPECT_TRUE(fs::exists(root.path / "b/.QV0002.TMP"));

    sweeper.SweepOnce(root.Wide("b/"));
    EXPECT_FALSE(fs::exists(root.path / "b/.QV0002.TMP"));
    sweeper.SweepOnce(root.Wide("missing"));  // nothing there: nothing done
}

// The program's own writes sweep the folder they write into, and never touch
// what another running instance holds there right now: its output being
// written, and the second name of an original it has just let go to the Trash.
TEST(TempLeftoverSweeper, AWriteIntoAFolderLeavesWhatAnotherRunningCommitHolds)
{
    TempFolder root;
    const fs::path photos = root.path / "photos";
    const fs::path trash = root.path / "data/Trash/files";
    fs::create_directories(photos);
    fs::create_directories(trash);
    const ScopedEnv data("XDG_DATA_HOME", (root.path / "data").string());
    WriteText(trash / "other.jpg", "let go by the other instance");
    fs::create_hard_link(trash / "other.jpg", photos / ".QV0001.TMP");
    WriteText(photos / ".QV0002.TMP", "the other instance's output");
    SetWriteTimeFromNow(photos / ".QV0002.TMP", -10 * 24 * 3600);

    QV::CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(QV::Platform::FileNameToWide((photos / "photo.jpg").string())));
    file.Write("new", 3, nullptr);
    ASSERT_TRUE(file.Close(nullptr));

    EXPECT_EQ(NamesIn(photos), (std::set<std::string>{".QV0001.TMP", ".QV0002.TMP", "photo.jpg"}));
    EXPECT_EQ(ReadText(photos / "photo.jpg"), "new");
    EXPECT_EQ(fs::hard_link_count(trash / "other.jpg"), 2u);
}

// Without hard links the original let go is guarded by a copy, and for a
// moment an empty placeholder holds its name: the copy carries the name it
// guards, and the folder is held while the commit goes on.
TEST(TempLeftoverSweeper, AGuardCopyCarriesTheNameItGuardsWhileItsCommitHoldsTheFolder)
{
    TempFolder folder;
    TempFolder away;
    WriteText(folder.path / "photo.jpg", "original");
    std::vector<std::string> guards;
    bool heldMeanwhile = false;
    {
        const QV::Test::NoHardLinks fat;
        QV::CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
        file.SetLetGoOfTarget([&](const std::wstring&) {
            for (const auto& entry : fs::directory_iterator(folder.path))
                if (TempLeftoverSweeper::GuardCopy copy; TempLeftoverSweeper::IsGuardCopyName(
                        QV::Platform::FileNameToWide(entry.path().filename().string()), copy)) {
                    if (copy.Guards(L"photo.jpg") && ReadText(entry.path()) == "original")
                        guards.push_back(entry.path().filename().string());
                }
            heldMeanwhile = !QV::Platform::FolderEntries(folder.Wide("")).TryLockAlone();
            fs::rename(folder.path / "photo.jpg", away.path / "photo.jpg");
            return true;
        });
        file.Write("new", 3, nullptr);
        ASSERT_TRUE(file.Close(nullptr));
    }
    EXPECT_EQ(guards.size(), 1u);
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_TRUE(QV::Platform::FolderEntries(folder.Wide("")).TryLockAlone()) << "let go again";
    EXPECT_EQ(NamesIn(folder.path), std::set<std::string>{"photo.jpg"});
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "new");
}

// A folder of its own on the shared memory file system, which keeps any write
// time a file is given, and whose folders get numbers never handed out again
// in this run; Made() is false where there is none. Removed with the scope.
struct MemoryFolder {
    MemoryFolder()
    {
        std::string pattern = "/dev/shm/qvtestXXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~MemoryFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    bool Made() const { return !path.empty(); }

    fs::path path;
};

// Writes a file as the program saves one; the write sweeps its folder first.
bool SaveAsTheProgramDoes(const fs::path& path, const std::string& content)
{
    QV::CFileTemp file;
    if (!file.OpenWrite(QV::Platform::FileNameToWide(path.string())))
        return false;
    file.Write(content.data(), static_cast<DWORD>(content.size()), nullptr);
    return file.Close(nullptr);
}

// Sets the write time of the file to `seconds` since 1970 (even, as FAT keeps them).
void SetWriteTime(const fs::path& path, long long seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

long long WriteTimeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_mtim.tv_sec) : -1;
}

FILETIME SecondsToFileTime(long long seconds)
{
    return QV::Platform::TimespecToFileTime(timespec{seconds, 0});
}

// Runs a let-go commit of the file `name` in `folder` in a child process, as
// another run of the program, which is killed right after the placeholder
// took the name: the original has gone to `trash` (as "original"), the new
// content waits under a hidden name, the placeholder holds the name. True
// when the run ended there.
bool RunKilledAtThePlaceholder(const fs::path& folder, const std::string& name, const fs::path& trash)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        QV::Test::NoHardLinks fat;
        fat.EndRunAtRenameOnto(name.c_str());
        QV::CFileTemp file;
        if (file.OpenWrite(QV::Platform::FileNameToWide((folder / name).string()))) {
            file.SetLetGoOfTarget([&](const std::wstring&) {
                std::error_code failed;
                fs::rename(folder / name, trash / "original", failed);
                return !failed;
            });
            file.Write("the new content", 15, nullptr);
            file.Close(nullptr);
        }
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run killed during a let-go commit, right after the placeholder took the
// name, on FAT through FUSE (and on the stand-in for it): the next write into
// the folder, by another run, puts the original's copy back over the empty
// file, with the original's bytes and write time; also for a name of 250
// characters, whose copy cannot carry it whole. On FAT also when another card
// was in the reader earlier in the run, whose folder of the same name was
// written into (and so swept) then: fusefat gives the card in now that card's
// device number, and its first folder that folder's inode number.
TEST(TempLeftoverSweeper, TheNextWriteIntoAFolderPutsBackTheCopyOverThePlaceholderOfARunKilledInItsCommit)
{
    constexpr long long kOriginalTime = 1500000000;
    {
        const QV::Test::FatImage earlier;
        if (earlier.Mounted()) {
            fs::create_directory(earlier.folder.path / "short");
            ASSERT_TRUE(SaveAsTheProgramDoes(earlier.folder.path / "short/other.jpg", "other"));
        }
    }
    const QV::Test::FatImage fat;
    // A write sweeps a folder once for each mounting of its file system; a
    // folder made on the shared memory file system has numbers never seen
    // before in this run.
    std::vector<fs::path> roots;
    if (fat.Mounted())
        roots.push_back(fat.folder.path);
    const MemoryFolder memory;
    if (memory.Made())
        roots.push_back(memory.path);
    for (const fs::path& root : roots) {
        const std::string names[] = {"photo.jpg", std::string(246, 'a') + ".jpg"};
        for (const std::string& name : names) {
            SCOPED_TRACE(root.string());
            SCOPED_TRACE(name.size());
            const fs::path folder = root / (name.size() < 100 ? "short" : "long");
            const fs::path trash = root / (folder.filename().string() + "-trash");
            fs::create_directory(folder);
            fs::create_directory(trash);
            WriteText(folder / name, "original");
            SetWriteTime(folder / name, kOriginalTime);

            ASSERT_TRUE(RunKilledAtThePlaceholder(folder, name, trash));
            ASSERT_EQ(ReadText(folder / name), "") << "the placeholder";
            EXPECT_EQ(ReadText(trash / "original"), "original");
            int copies = 0;
            for (const auto& entry : fs::directory_iterator(folder))
                if (TempLeftoverSweeper::GuardCopy copy; TempLeftoverSweeper::IsGuardCopyName(
                        QV::Platform::FileNameToWide(entry.path().filename().string()), copy))
                    copies += copy.Guards(QV::Platform::FileNameToWide(name)) ? 1 : 100;
            ASSERT_EQ(copies, 1);

            ASSERT_TRUE(SaveAsTheProgramDoes(folder / "other.jpg", "other"));

            EXPECT_EQ(ReadText(folder / name), "original");
            EXPECT_EQ(WriteTimeOf(folder / name), kOriginalTime) << "the original's write time";
            std::set<std::string> left = NamesIn(folder);
            EXPECT_EQ(left.erase(name) + left.erase("other.jpg"), 2u);
            ASSERT_EQ(left.size(), 1u) << "only the output, which waits for the sweep of a day later";
            EXPECT_TRUE(TempLeftoverSweeper::IsLeftoverName(QV::Platform::FileNameToWide(*left.begin())));
            EXPECT_EQ(ReadText(folder / *left.begin()), "the new content");
        }
    }
    if (!fat.Mounted())
        GTEST_SKIP() << "only on the stand-in: " << fat.Why();
}

// A file system keeps write times up to 2^63-1 seconds, which anyone may give
// a file of theirs: a leftover dated so is as young as a time ahead of the
// clock can be, and stays also at a sweep two days on, as does another
// account's of that date beside it.
TEST(TempLeftoverSweeper, ALeftoverDatedPastTheLastTimeAClockTellsIsYoung)
{
    const MemoryFolder memory;
    if (!memory.Made())
        GTEST_SKIP() << "no shared memory file system at /dev/shm to keep such a time";
    const bool rootUser = ::geteuid() == 0;
    const struct {
        const char* name;
        bool theirs;
    } cases[] = {{".QV0001.TMP", false}, {".QV0002.TMP", true}};
    for (const auto& c : cases) {
        if (c.theirs && !rootUser)
            continue;
        const fs::path path = memory.path / c.name;
        WriteText(path, "left");
        if (c.theirs) {
            ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
        }
        SetWriteTime(path, INT64_MAX);
        ASSERT_EQ(WriteTimeOf(path), INT64_MAX) << "the file system keeps the time";
    }

    const TempLeftoverSweeper twoDaysOn(ClockAhead(2 * kSweepDay));
    EXPECT_TRUE(twoDaysOn.Sweep(QV::Platform::FileNameToWide(memory.path.string())).empty());
    EXPECT_TRUE(fs::exists(memory.path / ".QV0001.TMP"));
    EXPECT_EQ(fs::exists(memory.path / ".QV0002.TMP"), rootUser);
}

// On FAT a file's change time is its write time, which a copy can be given:
// the hidden copy that guards an original while the commit lets it go is as
// young as the commit, so that the sweep of another running instance does
// not take it for one abandoned long ago, also under a plain hidden name (a
// folder that keeps no locks); the original put back from it gets its own
// write time again.
TEST(TempLeftoverSweeper, AnotherInstancesSweepLeavesTheCopyThatGuardsAnOriginalDuringItsCommit)
{
    const QV::Test::FatImage fat;
    if (!fat.Mounted())
        GTEST_SKIP() << fat.Why();
    const fs::path folder = fat.folder.path / "photos";
    const fs::path trash = fat.folder.path / "trash";
    fs::create_directory(folder);
    fs::create_directory(trash);
    const fs::path target = folder / "photo.jpg";
    WriteText(target, "original");
    const long long monthAgo = (WriteTimeOf(target) - 30 * 24 * 3600) / 2 * 2;
    SetWriteTime(target, monthAgo);

    QV::Test::NoHardLinks noLinks;
    noLinks.KeepNoLocks();
    QV::CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(QV::Platform::FileNameToWide(target.string())));
    bool guardedAfterTheSweep = false;
    file.SetLetGoOfTarget([&](const std::wstring&) {
        const pid_t other = ::fork();
        if (other == 0) {
            TempLeftoverSweeper().Sweep(QV::Platform::FileNameToWide(folder.string()));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(other, &status, 0);
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string content = ReadText(entry.path());
            if (content == "original" && entry.path() != target)
                guardedAfterTheSweep = true;
            // The new file is lost: only the copy can put the original back.
            if (content == "new")
                fs::remove(entry.path());
        }
        fs::rename(target, trash / "photo.jpg");
        return true;
    });
    file.Write("new", 3, nullptr);
    EXPECT_FALSE(file.Close(nullptr));

    EXPECT_TRUE(guardedAfterTheSweep);
    EXPECT_TRUE(file.RestoredOriginal());
    EXPECT_EQ(ReadText(target), "original");
    EXPECT_EQ(WriteTimeOf(target), monthAgo);
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"photo.jpg"});
}

// What the sweep does with a guarding copy, by what holds the name it guards.
// It goes back only over the placeholder its own commit made, which has the
// copy's write time; an empty file someone else made or emptied, or a copy
// that does not say its original's time, is never replaced. Nothing at all
// happens while a commit holds the folder.
TEST(TempLeftoverSweeper, AGuardCopyGoesBackOnlyOverThePlaceholderOfItsOwnCommit)
{
    constexpr long long kOriginalTime = 1500000000;
    constexpr long long kCommitTime = 1700000000;
    const std::wstring longName = std::wstring(246, L'a') + L".jpg";
    enum class AtTheName { Placeholder, EmptiedBySomeoneElse, Shared, NewContent, Nothing, PlaceholderWhileHeld };
    const struct {
        const char* what;
        std::wstring guarded;
        AtTheName at;
        long long copyTime;
        bool timedName;
        bool putBack;
    } cases[] = {
        {"the placeholder of its commit", L"photo.jpg", AtTheName::Placeholder, kCommitTime, true, true},
        {"the placeholder of a long name's commit", longName, AtTheName::Placeholder, kCommitTime, true, true},
        {"a copy dated 30 days back, the name emptied by someone else", L"photo.jpg",
         AtTheName::EmptiedBySomeoneElse, -30 * 24 * 3600, true, false},
        {"an empty file with the copy's time that has a second name", L"photo.jpg", AtTheName::Shared, kCommitTime,
         true, false},
        {"a copy named before copies carried their original's time", L"photo.jpg", AtTheName::Placeholder,
         kCommitTime, false, false},
        {"the new file in place", L"photo.jpg", AtTheName::NewContent, kCommitTime, true, false},
        {"nothing at the name", L"photo.jpg", AtTheName::Nothing, kCommitTime, true, false},
        {"the placeholder while a commit holds the folder", L"photo.jpg", AtTheName::PlaceholderWhileHeld,
         kCommitTime, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const FILETIME original = SecondsToFileTime(kOriginalTime);
        const std::wstring copyName =
            c.timedName ? TempLeftoverSweeper::GuardCopyNames(L".QV00AA.TMP", c.guarded, original).front()
                        : L".QV00AA-" + c.guarded + L".TMP";
        const fs::path guard = folder.path / QV::Platform::WideToFileName(copyName);
        const fs::path target = folder.path / QV::Platform::WideToFileName(c.guarded);
        // Another name with the same start, which the long name's copy does not guard.
        const fs::path sibling = folder.path / QV::Platform::WideToFileName(c.guarded.substr(0, 200) + L"b.jpg");
        WriteText(guard, "original");
        const long long now = WriteTimeOf(guard);
        const long long copyTime = c.copyTime < 0 ? now + c.copyTime : c.copyTime;
        SetWriteTime(guard, copyTime);
        WriteText(sibling, "");
        SetWriteTime(sibling, copyTime);
        if (c.at != AtTheName::Nothing)
            WriteText(target, c.at == AtTheName::NewContent ? "new" : "");
        if (c.at == AtTheName::Placeholder || c.at == AtTheName::PlaceholderWhileHeld || c.at == AtTheName::Shared)
            SetWriteTime(target, copyTime);
        if (c.at == AtTheName::Shared)
            fs::create_hard_link(target, folder.path / "second name.jpg");
        std::optional<QV::Platform::FolderEntries> commit;
        if (c.at == AtTheName::PlaceholderWhileHeld) {
            commit.emplace(folder.Wide(""));
            ASSERT_TRUE(commit->LockShared());
        }

        const std::vector<std::wstring> swept = TempLeftoverSweeper().Sweep(folder.Wide(""));

        EXPECT_EQ(ReadText(sibling), "");
        if (c.putBack) {
            EXPECT_EQ(ReadText(target), "original");
            EXPECT_EQ(WriteTimeOf(target), kOriginalTime) << "the original's write time";
            EXPECT_EQ(RemovedNames(swept), std::set<std::string>{guard.filename().string()});
            EXPECT_FALSE(fs::exists(guard));
            continue;
        }
        if (c.at != AtTheName::Nothing)
            EXPECT_EQ(ReadText(target), c.at == AtTheName::NewContent ? "new" : "");
        else
            EXPECT_FALSE(fs::exists(target));
        if (c.at == AtTheName::PlaceholderWhileHeld) {
            EXPECT_TRUE(swept.empty());
            EXPECT_EQ(ReadText(guard), "original");
        } else {
            EXPECT_FALSE(fs::exists(guard)) << "the original is in the Trash";
        }
    }
}

} // namespace
