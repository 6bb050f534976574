#include "mainframe/app/program_start.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

TEST(ProgramStart, AFailureInsideTheFramesCreationShowsTheCannotStartText)
{
    const std::wstring text = StartupFailureText(startup_exception("Failed to start up"));
    EXPECT_EQ(text.rfind(L"Quorvandale cannot be started. The following message may give the context of the failure:"
                         L"\r\n\r\nFailed to start up\r\n\r\nThis problem maybe caused by",
                         0),
              0u)
        << std::string(text.begin(), text.end());

    const std::wstring serious = SeriousErrorText(std::runtime_error(std::string(300, 'x')));
    // The exception's text is cut at 256 characters; no location is known.
    EXPECT_NE(serious.find(L"\n\n" + std::wstring(256, L'x') + L"\n\n"), std::wstring::npos);
    EXPECT_NE(serious.find(L"located at:\n\n:0\n"), std::wstring::npos);
}

TEST(ProgramStart, TheRegistrationSwitchesRunTheirHooksAndFailUnfilled)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunRegisterServer(), 1);
    EXPECT_EQ(RunUnregisterServer(), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("RegisterServer"), std::string::npos);

    InstallRegistrationHooks([] { return 0; }, [] { return 5; });
    EXPECT_EQ(RunRegisterServer(), 0);
    EXPECT_EQ(RunUnregisterServer(), 5);
    InstallRegistrationHooks(nullptr, nullptr);
}

TEST(ProgramStart, TheStoredPlacementIsAdjustedAndAMissingOneIsNone)
{
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    EXPECT_FALSE(ReadStartPlacement(1280, 1024));

    WindowPlacement stored;
    stored.showCmd = WindowPlacement::kShowMinimized;
    stored.normalPosition = RECT{900, 600, 1700, 1200};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        const WindowPlacement::Record record = stored.ToRecord();
        ASSERT_TRUE(archive.WriteBinary(L"WindowRect", record.data(), static_cast<DWORD>(record.size())));
    }
    const auto read = ReadStartPlacement(1280, 1024);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->showCmd, WindowPlacement::kShowDefault);
    EXPECT_EQ(read->normalPosition.right, 1280);
    EXPECT_EQ(read->normalPosition.bottom, 1024);
    EXPECT_EQ(read->normalPosition.left, 900);
}

} // namespace
