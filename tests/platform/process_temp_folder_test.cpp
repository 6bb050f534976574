#include "platform/process_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using QV::Test::TempFolder;
using QV::Test::TempPathOverride;
using QV::Test::ReadText;
using QV::Test::WriteText;

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The files a mail client reads after the hand-over stay while the process
// runs, and after it has ended: the client reads them when the user sends.
TEST(ProcessTempFolder, IsPrivateAndOutlivesTheProcess)
{
    TempFolder temp;
    const TempPathOverride tmpdir(temp.path);
    const auto useAndExit = [] {
        const fs::path folder(QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")));
        const bool same = QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")) == folder.string();
        const bool named = folder.filename().string().rfind("qvtest-" + std::to_string(::getpid()) + "-", 0) == 0;
        const bool ownOnly = (fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all)) ==
                             fs::perms::none;
        WriteText(folder / "copy.jpg", "shrunk");
        ::alarm(20);  // a hang ends the child by the alarm, not the test by its time-out
        std::exit(same && named && ownOnly && fs::exists(folder / "copy.jpg") ? 0 : 1);
    };
    EXPECT_EXIT(useAndExit(), ::testing::ExitedWithCode(0), "");
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(temp.path))
        left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadText(left.front() / "copy.jpg"), "shrunk") << "the attachment is there after the process ended";
}

// A later process removes, on its way, only what is surely left over: folders
// of its prefix that this user owns, whose process has ended, and that nothing
// has changed in for a day. A recent one may still be read by a mail program.
TEST(ProcessTempFolder, OnlyOwnDayOldFoldersOfEndedProcessesAreRemovedOnTheWay)
{
    TempFolder temp;
    const TempPathOverride tmpdir(temp.path);
    const std::string ended = std::to_string(EndedProcess());
    const auto dayOld = fs::file_time_type::clock::now() - std::chrono::hours(25);
    struct Left {
        std::string name;
        bool old;
        bool removed;
        const char* why;
    };
    std::vector<Left> folders = {
        {"qvtest-" + ended + "-old", true, true, "left over"},
        {"qvtest-" + ended + "-recent", false, false, "a mail program may still read it"},
        {"qvtest-1-running", true, false, "its process is still there"},
        {"qvother-" + ended + "-old", true, false, "another prefix"},
    };
    const bool root = ::geteuid() == 0;
    if (root)
        folders.push_back({"qvtest-" + ended + "-others", true, false, "another user's"});
    for (const Left& folder : folders) {
        fs::create_directory(temp.path / folder.name);
        WriteText(temp.path / folder.name / "copy.jpg", "shrunk");
        if (folder.old)
            fs::last_write_time(temp.path / folder.name, dayOld);
    }
    if (root)
        ASSERT_EQ(::chown((temp.path / ("qvtest-" + ended + "-others")).c_str(), 65534, 65534), 0);

    const fs::path mine(QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")));
    ASSERT_EQ(mine.parent_path(), temp.path);
    for (const Left& folder : folders)
        EXPECT_EQ(fs::exists(temp.path / folder.name / "copy.jpg"), !folder.removed) << folder.name << ": " << folder.why;

    // A cleaner of the temporary folder removed it: the next call makes a new one.
    fs::remove_all(mine);
    const fs::path next(QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")));
    EXPECT_TRUE(fs::is_directory(next));
    fs::remove_all(next);
}

} // namespace
