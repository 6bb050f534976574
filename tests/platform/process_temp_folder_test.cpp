#include "platform/process_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
// runs, and go with it: a process that exits normally leaves nothing behind.
TEST(ProcessTempFolder, IsPrivateStaysWhileTheProcessRunsAndGoesWhenItExits)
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
    EXPECT_TRUE(fs::is_empty(temp.path)) << "the folder and its files went with the process";
}

// A process that died first (a crash, a kill) leaves its folder to the next
// process that asks: that removes the folders of ended processes of its
// prefix, and no other.
TEST(ProcessTempFolder, FoldersOfEndedProcessesAreRemovedOnTheWay)
{
    TempFolder temp;
    const TempPathOverride tmpdir(temp.path);
    const std::string ended = std::to_string(EndedProcess());
    for (const std::string& name :
         std::vector<std::string>{"qvtest-" + ended + "-abcdef", "qvtest-1-running", "qvother-" + ended + "-abcdef"}) {
        fs::create_directory(temp.path / name);
        WriteText(temp.path / name / "copy.jpg", "shrunk");
    }

    const fs::path mine(QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")));
    ASSERT_EQ(mine.parent_path(), temp.path);
    EXPECT_FALSE(fs::exists(temp.path / ("qvtest-" + ended + "-abcdef")));
    EXPECT_TRUE(fs::exists(temp.path / "qvtest-1-running" / "copy.jpg")) << "its process is still there";
    EXPECT_TRUE(fs::exists(temp.path / ("qvother-" + ended + "-abcdef"))) << "another prefix";

    // A cleaner of the temporary folder removed it: the next call makes a new one.
    fs::remove_all(mine);
    const fs::path next(QV::Platform::WideToFileName(QV::Platform::ProcessTempFolder("qvtest-")));
    EXPECT_TRUE(fs::is_directory(next));
    fs::remove_all(next);
}

} // namespace
