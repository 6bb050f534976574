#include "base/crash_report.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/fake_mail_client.h"
#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/zip_reader.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

namespace fs = std::filesystem;
using QV::Platform::MailResult;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::WriteText;

const std::wstring kLastFile = L"/pics/\u00e4 broken\nname.jpg";
const std::wstring kLastOperation = L"Loading Image";
const std::wstring kStartupLog = L"Quorvandale started at 07:00:00\r\nMain window created\r\n";

// A write to a page that allows no access: a memory fault, as the program's own
// bugs cause them, without undefined behaviour that a sanitizer would stop first.
void WriteToProtectedPage()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

[[gnu::noinline]] long Recurse(long depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? 0 : Recurse(depth - 1) + frame[0];
}

void OverflowTheStack() { Recurse(LONG_MAX); }

volatile int g_afterCall = 0;

// A call through a pointer into memory that holds no code, as a call through
// a dangling object's table ends: the fault's address lies in no module.
[[gnu::noinline]] void CallThroughADanglingPointer()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    auto* const volatile code = reinterpret_cast<void (*)()>(page);
    code();
    g_afterCall = 1; // not a tail call: the caller's frame stays
}

// Uncaught on a worker thread, as a failing worker would leave it.
void ThrowUncaught()
{
    std::thread([] { throw std::runtime_error("boom \xc3\xa4"); }).join();
}

// Runs `crash` in a child process with the filter installed; the signal that
// ended the child, or 0 when it ended otherwise. `signal` is what the crash raises.
int CrashInChild(void (*crash)(), [[maybe_unused]] int signal, pid_t& child)
{
    child = ::fork();
    if (child == 0) {
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        CrashReport::InstallFilter({&kLastFile, &kLastOperation, &kStartupLog});
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
#if defined(__SANITIZE_ADDRESS__)
    // Where the handling before ours is the sanitizer's, it reports the fault and exits.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return signal;
#endif
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// The id of a process that has ended (a dump's name carries the process it came from).
long EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A dump named as a crash of an ended process writes it.
std::string DumpName(const std::string& date, long process)
{
    return "Quorvandale-2-31-40-" + date + "-000000-" + std::to_string(process) + "-" + std::to_string(process) +
           ".dmp";
}

// The crash dumps' folder under a cache folder of the test's own.
class CacheHome {
public:
    CacheHome() : m_cache("XDG_CACHE_HOME", folder.path.string()) {}
    fs::path Dumps() const { return folder.path / "quorvandale" / "crashes"; }

    TempFolder folder;

private:
    QV::Test::ScopedEnv m_cache;
};

// "function\nfile:line" of frame `index` of a dump's backtrace, as addr2line
// reads its module and offset; empty when the frame or the tool is missing.
std::string Symbolise(const std::string& dump, int index)
{
    std::smatch frame;
    const std::regex line("\n#" + std::to_string(index) + " 0x[0-9a-f]+ ([^\n(]+)\\(\\+(0x[0-9a-f]+)\\)");
    if (!std::regex_search(dump, frame, line))
        return {};
    const std::string command = "addr2line -f -C -e '" + frame[1].str() + "' " + frame[2].str() + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        files.push_back(entry.path());
    return files;
}

TEST(CrashReport, DumpPathCarriesVersionLocalTimeAndIds)
{
    const SYSTEMTIME time{2024, 3, 2, 5, 7, 8, 9, 0};
    char path[256];
    CrashReport::FormatDumpPath(path, sizeof path, "/tmp/Quorvandale", time, 1234, 56789);
    EXPECT_STREQ(path, "/tmp/Quorvandale/Quorvandale-2-31-40-20240305-070809-1234-56789.dmp");
    char shortBuffer[12];
    CrashReport::FormatDumpPath(shortBuffer, sizeof shortBuffer, "/tmp/Quorvandale", time, 1, 2);
    EXPECT_STREQ(shortBuffer, "/tmp/Quorva");
}

TEST(CrashReport, AFailingChildLeavesItsDump)
{
    const struct {
        const char* name;
        void (*crash)();
        int signal;
        const char* reason;
    } cases[] = {
        {"protected page", WriteToProtectedPage, SIGSEGV, nullptr},
        {"stack overflow", OverflowTheStack, SIGSEGV, nullptr},
        {"uncaught exception", ThrowUncaught, SIGABRT, "Reason: boom \xc3\xa4\n"},
    };
    for (const auto& c : cases) {
        CacheHome cache;
        pid_t child = 0;
        EXPECT_EQ(CrashInChild(c.crash, c.signal, child), c.signal) << c.name << ": the fault takes its normal course";

        const auto dumps = FilesIn(cache.Dumps());
        ASSERT_EQ(dumps.size(), 1u) << c.name;
        const std::regex name("Quorvandale-2-31-40-[0-9]{8}-[0-9]{6}-" + std::to_string(child) + "-[0-9]+\\.dmp");
        EXPECT_TRUE(std::regex_match(dumps[0].filename().string(), name)) << dumps[0];
        EXPECT_EQ(fs::status(dumps[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(cache.Dumps()).permissions(), fs::perms::owner_all);

        const std::string dump = ReadText(dumps[0]);
        EXPECT_NE(dump.find("\nSignal: " + std::to_string(c.signal) + "\n"), std::string::npos) << dump;
        EXPECT_TRUE(std::regex_search(dump, std::regex("\nThread: [0-9]+ [^\n]*\n"))) << dump;
        EXPECT_TRUE(std::regex_search(dump, std::regex("--- Backtrace\n#0 0x[0-9a-f]+ [^\n]+\\(\\+0x[0-9a-f]+\\)")))
            << dump;
        if (c.reason != nullptr) {
            EXPECT_NE(dump.find(c.reason), std::string::npos) << dump;
        }

        const CrashReport::DumpFacts facts = CrashReport::ReadDumpFacts(QV::Platform::FileNameToWide(dumps[0].string()));
        EXPECT_EQ(facts.lastFile, kLastFile) << c.name;
        EXPECT_EQ(facts.lastOperation, kLastOperation);
        EXPECT_EQ(facts.startupLog, kStartupLog);
    }
}

// The backtrace starts where the fault happened, not in the handler: its first
// frame of the program's code names the function that faulted, and a call
// into no code at all is followed by the function that made it.
TEST(CrashReport, TheBacktraceNamesTheFaultingFunction)
{
    if (std::system("command -v addr2line >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "addr2line is not installed";
    const struct {
        const char* name;
        void (*crash)();
        int frame;
        const char* function;
    } cases[] = {
        {"a fault in a function", WriteToProtectedPage, 0, "WriteToProtectedPage"},
        {"a call through a dangling pointer", CallThroughADanglingPointer, 1, "CallThroughADanglingPointer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CacheHome cache;
        pid_t child = 0;
        EXPECT_EQ(CrashInChild(c.crash, SIGSEGV, child), SIGSEGV);
        const auto dumps = FilesIn(cache.Dumps());
        ASSERT_EQ(dumps.size(), 1u);
        const std::string dump = ReadText(dumps[0]);
        const std::string symbol = Symbolise(dump, c.frame);
        EXPECT_NE(symbol.find(c.function), std::string::npos) << symbol << dump;
        EXPECT_NE(symbol.find("crash_report_test.cpp:"), std::string::npos) << symbol << dump;
        if (c.frame == 1) {
            EXPECT_NE(dump.find("\n#0 0x"), std::string::npos);
            EXPECT_NE(dump.find(" (no module)\n"), std::string::npos) << dump;
        }
    }
}

TEST(CrashReport, NoDumpIntoAFolderOthersMayWrite)
{
    CacheHome cache;
    const fs::path dumps = cache.Dumps();
    fs::create_directories(dumps);
    fs::permissions(dumps, fs::perms::all);
    WriteText(dumps / DumpName("20240305", EndedProcess()), "planted");
    pid_t child = 0;
    EXPECT_EQ(CrashInChild(WriteToProtectedPage, SIGSEGV, child), SIGSEGV);
    EXPECT_EQ(FilesIn(dumps).size(), 1u);
    EXPECT_TRUE(CrashReport::FindPendingDumps().empty());
}

// Dumps of earlier runs in a cache folder of the test's own.
class PendingDumps {
public:
    PendingDumps()
    {
        fs::create_directories(Folder());
        fs::permissions(Folder(), fs::perms::owner_all);
    }
    fs::path Add(const std::string& name, const std::string& lastFile, int ageSeconds)
    {
        const fs::path path = Folder() / name;
        WriteText(path, "Quorvandale crash dump\nSignal: 11\nError: 2\n--- Backtrace\n--- Last File " +
                            std::to_string(lastFile.size()) + "\n" + lastFile + "\n--- End\n");
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return path;
    }
    fs::path Folder() const { return m_cache.Dumps(); }
    const TempFolder& Temp() const { return m_cache.folder; }

private:
    CacheHome m_cache;
};

TEST(CrashReport, TheNewestDumpIsOfferedOnce)
{
    PendingDumps pending;
    const fs::path older = pending.Add(DumpName("20240101", EndedProcess()), "/old.jpg", 100);
    const fs::path newer = pending.Add(DumpName("20240102", EndedProcess()), "/new.jpg", 10);
    pending.Add("notes.txt", "", 0);
    // A process that still runs may be writing its dump, or not have ended yet.
    pending.Add(DumpName("20240103", ::getpid()), "/running.jpg", 0);
    EXPECT_EQ(CrashReport::FindPendingDumps(),
              (std::vector<std::wstring>{QV::Platform::FileNameToWide(newer.string()),
                                         QV::Platform::FileNameToWide(older.string())}));

    QV::Test::SentMail sent;
    QV::Test::FakeMailState mail(sent, MailResult::HandedOver);
    int asked = 0;
    CrashReport::OfferPendingReport([&asked] { return ++asked, 2; }, "");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(sent.messages.empty()) << "Exit sends nothing";
    EXPECT_TRUE(CrashReport::FindPendingDumps().empty());
    EXPECT_TRUE(fs::exists(newer.string() + ".offered")) << "the dump stays for the user";

    CrashReport::OfferPendingReport([&asked] { return ++asked, 1; }, "");
    EXPECT_EQ(asked, 1) << "nothing left to offer";
}

TEST(CrashReport, ADumpMarkedMeanwhileIsNotOffered)
{
    PendingDumps pending;
    const fs::path dump = pending.Add(DumpName("20240102", EndedProcess()), "/new.jpg", 10);
    ASSERT_EQ(CrashReport::FindPendingDumps().size(), 1u);
    // Another start marks it first.
    EXPECT_TRUE(CrashReport::SetDumpOffered(QV::Platform::FileNameToWide(dump.string())));
    EXPECT_FALSE(CrashReport::SetDumpOffered(QV::Platform::FileNameToWide(dump.string())));
    int asked = 0;
    CrashReport::OfferPendingReport([&asked] { return ++asked, 2; }, "");
    EXPECT_EQ(asked, 0);
}

// The home folder is "~" in the mail and in the zipped dump, as the crash
// dialog promises; the dump on disk keeps its paths.
TEST(CrashReport, SendMailsTheReportWithTheZippedDump)
{
    PendingDumps pending;
    TempFolder temp;
    const QV::Test::TempPathOverride tempPath(temp.path);
    const QV::Test::ScopedEnv home("HOME", "/home/ann");
    const fs::path dump = pending.Add(DumpName("20240102", EndedProcess()), "/home/ann/crash.jpg", 0);
    const std::string dumpBytes = ReadText(dump);
    QV::Test::SentMail sent;
    QV::Test::FakeMailState mail(sent, MailResult::HandedOver);
    QV::Test::RecordingMessageBoxHost boxes;

    CrashReport::OfferPendingReport([] { return 1; }, "x11:7");
    ASSERT_EQ(sent.messages.size(), 1u);
    const auto& message = sent.messages[0];
    EXPECT_EQ(message.subject, L"Quorvandale Crash Report");
    EXPECT_EQ(sent.owners[0], "x11:7");
    EXPECT_NE(message.text.find(L"\nLast File:\t~/crash.jpg\n"), std::wstring::npos) << message.text;
    EXPECT_NE(message.text.find(L"\nLast System Error Number:\t2\n"), std::wstring::npos);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].shownName, L"SystemParameters.zip");
    const auto entries = QV::Test::ReadZip(QV::Platform::WideToFileName(message.attachments[0].path));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, dump.filename().string());
    EXPECT_EQ(entries[0].data, "Quorvandale crash dump\nSignal: 11\nError: 2\n--- Backtrace\n--- Last File 11\n~/crash.jpg\n"
                               "--- End\n");
    EXPECT_EQ(ReadText(dump.string() + ".offered"), dumpBytes);
    EXPECT_TRUE(boxes.shown.empty());
    // The zip lies in the process's private folder, which a later run removes,
    // never loose in the temporary folder.
    const fs::path zip = QV::Platform::WideToFileName(message.attachments[0].path);
    EXPECT_EQ(zip.parent_path().parent_path(), temp.path) << zip;
    EXPECT_EQ(zip.parent_path().filename().string().rfind("qvreport-", 0), 0u) << zip;
    EXPECT_TRUE(temp.TempFiles().empty());
}

QV_TEST_STARTS_THREADS(CrashReport, MailFailuresAreShown);

TEST(CrashReport, MailFailuresAreShown)
{
    const std::wstring kMailFailed = L"Failed to send EMail using MAPI. Your Email client may not be configured in a "
                                     L"compatible way with Quorvandale.";
    {
        PendingDumps pending;
        TempFolder temp;
        const QV::Test::TempPathOverride tempPath(temp.path);
        pending.Add(DumpName("20240102", EndedProcess()), "/a.jpg", 0);
        QV::Test::SentMail sent;
        QV::Test::FakeMailState mail(sent, MailResult::Failed);
        QV::Test::RecordingMessageBoxHost boxes;
        CrashReport::OfferPendingReport([] { return 1; }, "");
        EXPECT_EQ(sent.messages.size(), 1u);
        ASSERT_EQ(boxes.shown.size(), 1u) << "a mail that did not reach a client";
        EXPECT_EQ(boxes.shown[0].text, kMailFailed);
        EXPECT_EQ(boxes.shown[0].style, MB_ICONHAND | MB_HELP);
    }
    {
        PendingDumps pending;
        pending.Add(DumpName("20240102", EndedProcess()), "/a.jpg", 0);
        const QV::Test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        const QV::Test::ScopedEnv noPath("PATH", pending.Temp().Native(""));
        QV::Test::RecordingMessageBoxHost boxes;
        CrashReport::OfferPendingReport([] { return 1; }, "");
        ASSERT_EQ(boxes.shown.size(), 1u) << "no mail client";
        EXPECT_EQ(boxes.shown[0].text, kMailFailed);
    }
}

} // namespace
