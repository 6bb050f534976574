#include "base/temp_leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file.h"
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

    // The copy that guards a let-go original carries that original's name.
    EXPECT_EQ(TempLeftoverSweeper::GuardCopyName(L".QV1A2B.TMP", L"photo.jpg"), L".QV1A2B-photo.jpg.TMP");
    const struct {
        const wchar_t* name;
        const wchar_t* guarded;  // null: not a guarding copy's name
    } copies[] = {
        {L".QV1A2B-photo.jpg.TMP", L"photo.jpg"}, {L".QV1A2B-a-b.TMP.TMP", L"a-b.TMP"},
        {L".QV1A2B.TMP", nullptr},                {L".QV1A2B-.TMP", nullptr},
        {L".QV1a2b-photo.jpg.TMP", nullptr},      {L".QV1A2B-photo.jpg", nullptr},
        {L".QV1A2Bphoto.jpg.TMP", nullptr},       {L".QV1A2B-...TMP", nullptr},
    };
    for (const auto& c : copies) {
        std::wstring guarded;
        EXPECT_EQ(TempLeftoverSweeper::IsGuardCopyName(c.name, guarded), c.guarded != nullptr)
            << QV::Platform::WideToFileName(c.name);
        if (c.guarded != nullptr) {
            EXPECT_EQ(guarded, c.guarded);
        }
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
                if (std::wstring guarded; TempLeftoverSweeper::IsGuardCopyName(
                        QV::Platform::FileNameToWide(entry.path().filename().string()), guarded)) {
                    if (guarded == L"photo.jpg" && ReadText(entry.path()) == "original")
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

// A run ended during such a commit, right after the placeholder took the
// name: the next write into the folder puts the original's copy back over
// the empty file, with the original's bytes and times.
TEST(TempLeftoverSweeper, TheNextWriteIntoAFolderPutsBackACopyOverTheEmptyPlaceholderARunLeft)
{
    // A write sweeps a folder once a run, by its identity; a folder made on the
    // shared memory file system has one never seen before in this run (its
    // numbers are not handed out again), unlike one whose number a removed
    // folder of an earlier test had.
    std::string pattern = "/dev/shm/qvtestXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        GTEST_SKIP() << "no shared memory file system";
    struct Removes {
        fs::path path;
        ~Removes() { fs::remove_all(path); }
    } const folder{pattern};
    WriteText(folder.path / "photo.jpg", "");
    WriteText(folder.path / ".QV1234-photo.jpg.TMP", "original");
    SetWriteTimeFromNow(folder.path / ".QV1234-photo.jpg.TMP", -3600);
    WriteText(folder.path / ".QV5678.TMP", "the new content");

    QV::CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(QV::Platform::FileNameToWide((folder.path / "other.jpg").string())));
    file.Write("other", 5, nullptr);
    ASSERT_TRUE(file.Close(nullptr));

    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "original");
    EXPECT_EQ(NamesIn(folder.path), (std::set<std::string>{".QV5678.TMP", "other.jpg", "photo.jpg"}))
        << "the output waits for the sweep of a day later";
    struct stat info {};
    ::stat((folder.path / "photo.jpg").c_str(), &info);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    EXPECT_LT(info.st_mtim.tv_sec, now.tv_sec - 3000) << "the original's write time";
}

// What the sweep does with a guarding copy, by what holds the name it guards;
// nothing at all while a commit holds the folder.
TEST(TempLeftoverSweeper, AGuardCopyGoesBackOnlyOverAnEmptyFileAndOnlyWhenNoCommitHoldsTheFolder)
{
    enum class AtTheName { Empty, NewContent, Nothing, EmptyWhileHeld };
    for (const AtTheName at :
         {AtTheName::Empty, AtTheName::NewContent, AtTheName::Nothing, AtTheName::EmptyWhileHeld}) {
        SCOPED_TRACE(static_cast<int>(at));
        TempFolder folder;
        const fs::path guard = folder.path / ".QV00AA-photo.jpg.TMP";
        WriteText(guard, "original");
        if (at != AtTheName::Nothing)
            WriteText(folder.path / "photo.jpg", at == AtTheName::NewContent ? "new" : "");
        std::optional<QV::Platform::FolderEntries> commit;
        if (at == AtTheName::EmptyWhileHeld) {
            commit.emplace(folder.Wide(""));
            ASSERT_TRUE(commit->LockShared());
        }
        const TempLeftoverSweeper sweeper;
        const std::vector<std::wstring> swept = sweeper.Sweep(folder.Wide(""));
        switch (at) {
        case AtTheName::Empty:
            EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "original");
            EXPECT_EQ(RemovedNames(swept), std::set<std::string>{".QV00AA-photo.jpg.TMP"});
            break;
        case AtTheName::NewContent:
            EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "new");
            EXPECT_FALSE(fs::exists(guard)) << "the original is in the Trash";
            break;
        case AtTheName::Nothing:
            EXPECT_FALSE(fs::exists(folder.path / "photo.jpg"));
            EXPECT_FALSE(fs::exists(guard));
            break;
        case AtTheName::EmptyWhileHeld:
            EXPECT_TRUE(swept.empty());
            EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "");
            EXPECT_EQ(ReadText(guard), "original");
            break;
        }
    }
}

} // namespace
