#include "base/shell_open.h"

#include <gtest/gtest.h>

#include "base/recording_message_box_host.h"
#include "platform/text.h"
#include "support/test_labels.h"
#include "tests/platform/browser_needing_a_terminal.h"

namespace {

// Help, the home page and a written gallery open in the browser; when none can
// be started the user is told why in an error box, not only the error stream.
TEST(ShellOpen, OrExplainTellsTheUserWhyNothingOpened)
{
    QV::Test::BrowserNeedingATerminal desktop;
    const std::wstring page = QV::Platform::FileNameToWide(desktop.Page());
    for (const std::wstring& target : {std::wstring(L"https://example.invalid/"), page}) {
        QV::Test::RecordingMessageBoxHost boxes;
        EXPECT_FALSE(QV::ShellOpenOrExplain(target));
        ASSERT_EQ(boxes.shown.size(), 1u);
        const QV::MessageBoxParams& box = boxes.shown.front();
        EXPECT_NE(box.text.find(L"could be started to show " + target + L": Unable to find terminal"),
                  std::wstring::npos)
            << QV::Platform::WideToUtf8(box.text);
        // An error box without a Help button: help needs the same browser.
        EXPECT_EQ(box.style, MB_ICONHAND);
    }
    // Plain ShellOpen stays quiet for the callers that report for themselves.
    QV::Test::RecordingMessageBoxHost boxes;
    EXPECT_FALSE(QV::ShellOpen(page));
    EXPECT_TRUE(boxes.shown.empty());
}
// GIO watches the applications folders from its worker thread.
QV_TEST_STARTS_THREADS(ShellOpen, OrExplainTellsTheUserWhyNothingOpened);

} // namespace
