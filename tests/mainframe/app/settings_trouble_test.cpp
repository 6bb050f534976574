/*
 * Checks that trouble with the settings file reaches the user as a single message box, whether the
 * file is damaged, a write fails during the run or the save fails as the main window closes. The
 * fixture installs the teller and a host that records boxes instead of showing them. Each test
 * points XDG_CONFIG_HOME at a folder of its own before it touches the registry, causes the trouble
 * there and then looks at the recorded texts. Boxes are counted only after RunPostedCalls, so that
 * one still waiting in the event queue is not missed.
 */
#include "mainframe/app/settings_trouble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/message_box.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/test_labels.h"
#include "tests/mainframe/program_frame.h"

namespace {

namespace fs = std::filesystem;
using QV::Platform::RegistryKey;
using QV::Platform::RegistryStore;

// Records the boxes, and whether the main window still stood (its shut-down
// not yet through) when each came.
class TroubleBoxes final : public QV::IMessageBoxHost {
public:
    TroubleBoxes() { QV::SetMessageBoxHost(this); }
    ~TroubleBoxes() { QV::SetMessageBoxHost(nullptr); }
    TroubleBoxes(const TroubleBoxes&) = delete;
    TroubleBoxes& operator=(const TroubleBoxes&) = delete;

    int ShowMessageBox(const QV::MessageBoxParams& params) override
    {
        texts.push_back(params.text);
        // The weak reference turns null once the window is destroyed, so a late box records false
        // instead of reading a dead frame. Tests that set no frame record false as well.
        windowStood.push_back(frame && !frame->IsBeingDeleted() && !shutDown);
        return IDOK;
    }

    wxWeakRef<CMainFrame> frame;
    bool shutDown = false;
    std::vector<std::wstring> texts;
    std::vector<bool> windowStood;
};

// Lets the calls posted to the window's thread so far run.
bool RunPostedCalls()
{
    bool ran = false;
    // Pending calls run in the order they were posted, so once this one has run, those posted
    // before it have run too.
    wxTheApp->CallAfter([&ran] { ran = true; });
    return QV::Test::WaitFor([&ran] { return ran; });
}

// A settings write that saves at once, as every closed key that changed does.
void WriteSetting(DWORD value)
{
    // The key closes when this function returns, and that is when the save happens. A failed save
    // is not reported to the caller here; the tests see it through the box.
    RegistryKey key = RegistryKey::CurrentUser().CreateSubKey(L"Software\\Quorvandale\\Trouble");
    key.SetDword(L"Value", value);
}

class SettingsTroubleTest : public ::testing::Test {
protected:
    // The boxes member is built before this body runs and destroyed after the destructor's body,
    // so the recording host is in place for as long as the teller is installed.
    SettingsTroubleTest() { InstallSettingsTroubleTeller(); }
    ~SettingsTroubleTest() override { QV::Platform::InstallRegistryTroubleTeller(nullptr); }

    TroubleBoxes boxes;
};

TEST_F(SettingsTroubleTest, ADamagedFileIsToldOnceWithTheNameItWasKeptUnder)
{
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    fs::create_directories(temp.path / "config" / "Quorvandale");
    // The first section is well formed and the second lacks its closing bracket. That the key then
    // lists no subkeys, not even Software, shows that nothing is taken over from a damaged file.
    std::ofstream(temp.path / "config" / "Quorvandale" / "registry.ini") << "[HKEY_CURRENT_USER\\Software]\n[broken\n";

    // The start reads the settings, then the run reads and writes them again.
    EXPECT_TRUE(RegistryKey::CurrentUser().EnumSubKeys().empty()) << "the settings start empty";
    WriteSetting(1);
    WriteSetting(2);
    ASSERT_TRUE(RunPostedCalls());

    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(temp.path / "config" / "Quorvandale"))
        if (entry.path().filename().string().starts_with("registry.ini.damaged-"))
            kept.push_back(entry.path().string());
    // The two writes after the damage was found must not set a second copy aside.
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(boxes.texts.size(), 1u) << "once, not at every read or write";
    const std::wstring& text = boxes.texts[0];
    EXPECT_NE(text.find(QV::Platform::FileNameToWide(kept[0])), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"damaged"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"last folder"), std::wstring::npos) << text;
}

TEST_F(SettingsTroubleTest, SettingsThatCannotBeWrittenAreToldOnceAtTheFirstFailedWrite)
{
    // The last argument is the room left free: with 0 the settings folder exists but no data fits,
    // so the very first save fails.
    QV::Test::FullFileSystem disk(
        16 * 4096, [](const fs::path& folder) { fs::create_directories(folder / "Quorvandale"); }, 0);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a file system here";
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", disk.folder.path.string()};

    WriteSetting(1);
    ASSERT_TRUE(RunPostedCalls());
    ASSERT_EQ(boxes.texts.size(), 1u) << "told at the failed write";
    EXPECT_NE(boxes.texts[0].find(QV::Platform::FileNameToWide(RegistryStore::DefaultFilePath())), std::wstring::npos)
        << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find(L"(No space left on device)"), std::wstring::npos) << boxes.texts[0];
    for (DWORD value : {2u, 3u})
        WriteSetting(value);
    // The explicit save fails like the writes before it, which makes four failed saves in all for
    // the one box.
    EXPECT_FALSE(RegistryStore::Process().Save());
    ASSERT_TRUE(RunPostedCalls());
    EXPECT_EQ(boxes.texts.size(), 1u) << "once, not at every write";

    // With room again the settings of the run are written at the next save.
    fs::remove(disk.folder.path / "filler");
    EXPECT_TRUE(RegistryStore::Process().Save());
    // The failed saves lost nothing: the values stayed in memory, and the last one written, 3, is
    // what the key holds after the save that succeeds.
    EXPECT_EQ(RegistryKey::CurrentUser().OpenSubKey(L"Software\\Quorvandale\\Trouble").GetDword(L"Value"), 3u);
}

TEST_F(SettingsTroubleTest, AFailedWriteAtTheExitIsToldWhileTheWindowStands)
{
    // Room while the window runs; the disk fills up just before it closes.
    QV::Test::FullFileSystem disk(
        64 * 4096, [](const fs::path& folder) { fs::create_directories(folder / "Quorvandale"); }, 32 * 4096);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a file system here";
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", disk.folder.path.string()};
    QV::Test::ScopedEnv home{"HOME", temp.path.string()};
    ToolkitGlobalsScope globals;
    wxWeakRef<CMainFrame> frame = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
    ASSERT_TRUE(frame->CreateMainWindow(nullptr));
    boxes.frame = frame;
    // Marks the end of the window's shut-down, so that a box coming after it is recorded as too
    // late even if the frame object still exists.
    frame->SetOnDestroyed([this] { boxes.shutDown = true; });
    ASSERT_TRUE(RunPostedCalls());
    // No box so far, so the one counted below comes from the closing.
    ASSERT_TRUE(boxes.texts.empty());

    // Asks for 40 blocks where at most 32 are free, so the file takes what is left and the save at
    // the closing finds no room.
    std::ofstream(disk.folder.path / "more") << std::string(40 * 4096, 'm');
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    ASSERT_TRUE(RunPostedCalls());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(L"cannot save its settings"), std::wstring::npos) << boxes.texts[0];
    EXPECT_TRUE(boxes.windowStood[0]) << "told before the window went";

    // Nothing is left to save later in the process: room again.
    fs::remove(disk.folder.path / "more");
    fs::remove(disk.folder.path / "filler");
    // The store belongs to the process and outlives this test. Saving while the disk is still
    // mounted and has room keeps a pending change from failing again in a later test.
    EXPECT_TRUE(RegistryStore::Process().Save());
}

QV_TEST_STARTS_THREADS(SettingsTroubleTest, AFailedWriteAtTheExitIsToldWhileTheWindowStands);

} // namespace
