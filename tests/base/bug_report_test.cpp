/*
 * Tests the bug report from its text to its mailing. The layout tests hand Build a fixed set of
 * facts, so the result can be compared with literal text, while the later ones let it gather facts
 * from the machine and from the global application object. That object keeps its last operation
 * and log between tests, so those checks look for pieces of the report and not for the whole. The
 * mailing tests swap in a fake mail client and a recording message box, and expect a box only when
 * no mail goes out.
 */
#include "base/bug_report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/fake_mail_client.h"
#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/version.h"
#include "support/test_labels.h"

namespace {

BugReport::Facts SampleFacts()
{
    BugReport::Facts facts;
    facts.reportDate = L"05/03/24 07:08:09";
    facts.buildDate = L"Mar  1 2024";
    facts.lastFile = L"/home/ann/Pictures/broken.jpg";
    facts.lastOperation = L"Loading Image";
    facts.startupLog = L"Quorvandale started at 07:00:00\r\nMain window created\r\n";
    facts.operatingSystem = L"Debian GNU/Linux 12 (bookworm) Linux 6.1.0 #1 SMP x86_64";
    // The order is percent in use, then total and free bytes of physical memory, paging file and
    // virtual memory. The report prints units of 1024 bytes, so 8ull << 30 comes out as 8388608,
    // and it lists virtual memory before the paging file.
    facts.memory = {42, 8ull << 30, 3ull << 30, 1ull << 30, 1ull << 29, 12ull << 30, 5ull << 30};
    // ENOENT is 2 on Linux, and the expected text spells that number out.
    facts.lastError = ENOENT;
    facts.lastErrorMessage = L"No such file or directory";
    // The report lists the libraries it is given, so FreeImage, which the compatibility sentence
    // names anyway, gets no version line. A version of 0, 0 still prints, as 0.0.
    facts.libraries = {{L"GTK", 3, 24}, {L"GLib", 2, 74}, {L"zlib", 0, 0}};
    return facts;
}

TEST(BugReport, Layout)
{
    // The start-up log goes in unchanged, carriage returns included, with extra line feeds around
    // it, while the report's own lines end in a plain line feed.
    const std::wstring expected =
        L"\n--- Quorvandale v2.31.40\n"
        L"Report Date:\t05/03/24 07:08:09\n"
        L"Build Date:\tMar  1 2024\n"
        L"\nTo raise a bug report email this report to Quorvandale support, support@quorvandale.example.invalid. When raising "
        L"a bug please include details of what you were doing when the problem occurred.\n"
        L"\nOften a non-standard or corrupt image file causes a bug. The following file may have caused the problem "
        L"and should be included with the bug report.\n\n"
        L"Last File:\t/home/ann/Pictures/broken.jpg\n"
        L"Last Operation:\tLoading Image\n"
        L"\n--- System Information\n\n"
        L"Operating system:\tDebian GNU/Linux 12 (bookworm) Linux 6.1.0 #1 SMP x86_64\n"
        L"Memory In Use:\t42 percent.\n"
        L"Physical Memory:\t8388608 total (3145728 free) kb\n"
        L"Virtual Memory:\t12582912 total (5242880 free) kb\n"
        L"Paging File:\t1048576 total (524288 free) kb\n"
        L"Last System Error Number:\t2\n"
        L"Last System Error Message:\tNo such file or directory\n"
        L"\nQuorvandale is compatible with GTK version 3.24 and later, GLib version 2.74 and later, zlib version 1.2 "
        L"and later, and FreeImage version 3.18 and later. Your system has the following library versions in use:\n\n"
        L"GTK:\t3.24\n"
        L"GLib:\t2.74\n"
        L"zlib:\t0.0\n"
        L"\n--- Quorvandale Start-Up Log\n\n"
        L"\nQuorvandale started at 07:00:00\r\nMain window created\r\n\n"
        L"\n--- Report End\n";
    EXPECT_EQ(BugReport::Build(SampleFacts()), expected);
}

TEST(BugReport, OptionalLines)
{
    BugReport::Facts facts = SampleFacts();
    facts.lastFile.clear();
    facts.lastOperation.clear();
    facts.operatingSystem.reset();
    facts.lastError = 0;
    const std::wstring report = BugReport::Build(facts);
    // An empty file or operation keeps its label, whereas an operating system without a value
    // loses the whole line.
    EXPECT_NE(report.find(L"\nLast File:\t\nLast Operation:\t\n"), std::wstring::npos);
    EXPECT_EQ(report.find(L"Operating system"), std::wstring::npos);
    // The facts still hold the message for ENOENT, so it is the number 0 that suppresses the line.
    EXPECT_NE(report.find(L"\nLast System Error Number:\t0\n\n"), std::wstring::npos) << "no message line for 0";

    facts.lastError = -7;
    facts.lastErrorMessage.clear();
    // An empty message drops the line too, even for a nonzero error, and the number is printed
    // with its sign.
    EXPECT_NE(BugReport::Build(facts).find(L"Number:\t-7\n\nQuorvandale is"), std::wstring::npos);
}

// The crash dialog promises that nothing personal is sent: the home folder,
// which names the user, is "~" in every path of the report.
TEST(BugReport, TheHomeFolderIsWrittenAsATilde)
{
    // The home folder counts only as a whole path. It must not start inside a longer path, as in
    // /mnt/home/ann, nor stop in the middle of a name, as in /home/anna. A blank, a tab or a quote
    // before it does start a path, and a slash at the end of the home makes no difference.
    const struct {
        const wchar_t* text;
        const wchar_t* home;
        const wchar_t* hidden;
    } cases[] = {
        {L"/home/ann/Pictures/a.jpg", L"/home/ann", L"~/Pictures/a.jpg"},
        {L"/home/ann/Pictures/a.jpg", L"/home/ann/", L"~/Pictures/a.jpg"},
        {L"File:\t/home/ann\nLog: /home/ann/x /home/ann/y\r\n", L"/home/ann", L"File:\t~\nLog: ~/x ~/y\r\n"},
        {L"\"/home/ann/a b.jpg\"", L"/home/ann", L"\"~/a b.jpg\""},
        {L"/home/anna/a.jpg /home/ann.old/b", L"/home/ann", L"/home/anna/a.jpg /home/ann.old/b"},  // other names
        {L"/mnt/home/ann/a.jpg", L"/home/ann", L"/mnt/home/ann/a.jpg"},
        {L"/photos/a.jpg", L"/", L"/photos/a.jpg"},  // a root home hides nothing
        {L"/photos/a.jpg", L"", L"/photos/a.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BugReport::HideHomeFolder(c.text, c.home), c.hidden) << c.text << " home " << c.home;

    BugReport::Facts facts = SampleFacts();
    // Build does the hiding itself once it is told the home folder. SampleFacts sets none, which
    // is why the layout test sees the full path.
    facts.homeFolder = L"/home/ann";
    facts.startupLog = L"Settings read from /home/ann/.config\r\n";
    const std::wstring report = BugReport::Build(facts);
    EXPECT_NE(report.find(L"\nLast File:\t~/Pictures/broken.jpg\n"), std::wstring::npos);
    EXPECT_NE(report.find(L"Settings read from ~/.config\r\n"), std::wstring::npos);
    EXPECT_EQ(report.find(L"/home/ann"), std::wstring::npos);
}

TEST(BugReport, SystemFactsOfThisMachine)
{
    // Values differ between machines, so only what holds on a usual Linux system is checked. The
    // message must come from the error number passed in.
    const BugReport::Facts facts = BugReport::GatherSystemFacts(ENOENT);
    ASSERT_TRUE(facts.operatingSystem.has_value());
    EXPECT_NE(facts.operatingSystem->find(L"Linux"), std::wstring::npos);
    EXPECT_GT(facts.memory.totalPhys, 0u);
    EXPECT_LE(facts.memory.memoryLoad, 100u);
    EXPECT_FALSE(facts.lastErrorMessage.empty());
    EXPECT_FALSE(facts.reportDate.empty());
    ASSERT_EQ(facts.libraries.size(), 4u);
    // The position is checked along with the version: zlib has to be the third entry.
    EXPECT_EQ(facts.libraries[2].major, 1) << "zlib";
}

TEST(BugReport, TheApplicationsTextsGoIntoTheReport)
{
    // Build without arguments finds the home folder on its own, so HOME must match the path given
    // below for the tilde to appear.
    const QV::Test::ScopedEnv home("HOME", "/home/ann");
    g_Application.SetLastOperation(L"/home/ann/last.jpg", L"Thumbnailing Image");
    g_Application.Log(L"Decode Thumbs thread started");
    const std::wstring report = BugReport::Build();
    // A search backwards from position 0 can match only there, so this asks whether the report
    // starts with the title.
    EXPECT_EQ(report.rfind(L"\n--- Quorvandale v2.31.40\n", 0), 0u);
    EXPECT_NE(report.find(L"\nLast File:\t~/last.jpg\nLast Operation:\tThumbnailing Image\n"), std::wstring::npos);
    EXPECT_NE(report.find(L"Decode Thumbs thread started\r\n\n\n--- Report End\n"), std::wstring::npos);
}

TEST(Application, SendBugReportMailsTheReportToSupport)
{
    // The record is declared outside the block because it is read after the fake client is gone.
    QV::Test::SentMail sent;
    {
        QV::Test::FakeMailState mail(sent, QV::Platform::MailResult::HandedOver);
        QV::Test::RecordingMessageBoxHost boxes;
        g_Application.SendBugReport();
        EXPECT_TRUE(boxes.shown.empty());
    }
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(sent.messages[0].recipient, QV::kSupportAddress);
    EXPECT_EQ(sent.messages[0].subject, L"Quorvandale Bug Report");
    EXPECT_EQ(sent.messages[0].text.rfind(L"\n--- Quorvandale v2.31.40\n", 0), 0u);
    EXPECT_TRUE(sent.messages[0].attachments.empty());
}

QV_TEST_STARTS_THREADS(Application, SendBugReportShowsWhenNoMailGoesOut);

TEST(Application, SendBugReportShowsWhenNoMailGoesOut)
{
    const std::wstring kMailFailed = L"Failed to send EMail using MAPI. Your Email client may not be configured in a "
                                     L"compatible way with Quorvandale.";
    {
        QV::Test::SentMail sent;
        QV::Test::FakeMailState mail(sent, QV::Platform::MailResult::Failed);
        QV::Test::RecordingMessageBoxHost boxes;
        g_Application.SendBugReport();
        ASSERT_EQ(boxes.shown.size(), 1u) << "the client did not take the mail";
        EXPECT_EQ(boxes.shown[0].text, kMailFailed);
        EXPECT_EQ(boxes.shown[0].style, MB_ICONHAND | MB_HELP);
    }
    {
        // No fake client is installed here, so the real search for one runs. A session bus and a
        // PATH that lead nowhere leave it nothing to find, and no mail program starts on the
        // machine running the tests.
        const QV::Test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        const QV::Test::ScopedEnv noPath("PATH", "/nonexistent");
        QV::Test::RecordingMessageBoxHost boxes;
        g_Application.SendBugReport();
        ASSERT_EQ(boxes.shown.size(), 1u) << "no mail client";
        EXPECT_EQ(boxes.shown[0].text, kMailFailed);
    }
}

} // namespace
