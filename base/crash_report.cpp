#include "base/crash_report.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>

#include "base/bug_report.h"
#include "base/file.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/simple_mapi.h"
#include "base/simple_zip.h"
#include "base/stream_blob.h"
#include "base/version.h"
#include "platform/file_handle.h"
#include "platform/process_temp_folder.h"
#include "platform/text.h"

namespace CrashReport {
namespace {

namespace fs = std::filesystem;
using QV::Platform::SignalSafeFile;

constexpr unsigned kMailFailedId = 558;
constexpr const char* kDumpPrefix = "Quorvandale-";
constexpr const char* kDumpExtension = ".dmp";
constexpr const char* kOfferedSuffix = ".offered";
constexpr std::size_t kPathSize = 4096;

// Set by InstallFilter, read by the filter: nothing is computed at the crash
// that needs the heap or a lock.
char g_dumpFolder[kPathSize];
Texts g_texts{};

// "--- <title> <bytes>\n<text>\n": the count lets the reader take any text back
// exactly, line breaks included.
void WriteSection(SignalSafeFile& file, const char* title, const std::wstring* text)
{
    const wchar_t* characters = text != nullptr ? text->data() : L"";
    const std::size_t count = text != nullptr ? text->size() : 0;
    file.Write("--- ");
    file.Write(title);
    file.Write(" ");
    file.WriteNumber(static_cast<long long>(QV::Platform::SignalSafeUtf8Length(characters, count)));
    file.Write("\n");
    file.WriteWide(characters, count);
    file.Write("\n");
}

void WriteField(SignalSafeFile& file, const char* name, long long value)
{
    file.Write(name);
    file.Write(": ");
    file.WriteNumber(value);
    file.Write("\n");
}

// The text of a section written by WriteSection; empty when it is missing.
std::string SectionText(const std::string& dump, const std::string& title)
{
    const std::string header = "\n--- " + title + " ";
    const std::size_t start = dump.find(header);
    if (start == std::string::npos)
        return {};
    const std::size_t countStart = start + header.size();
    const std::size_t lineEnd = dump.find('\n', countStart);
    if (lineEnd == std::string::npos)
        return {};
    const unsigned long long count = std::strtoull(dump.c_str() + countStart, nullptr, 10);
    return dump.substr(lineEnd + 1, std::min<unsigned long long>(count, dump.size() - lineEnd - 1));
}

long long FieldValue(const std::string& dump, const std::string& name)
{
    const std::string prefix = "\n" + name + ": ";
    const std::size_t start = dump.find(prefix);
    return start == std::string::npos ? 0 : std::strtoll(dump.c_str() + start + prefix.size(), nullptr, 10);
}

bool IsDumpName(const std::string& name)
{
    const std::string prefix = kDumpPrefix, extension = kDumpExtension;
    return name.size() > prefix.size() + extension.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// The process a dump's name says it came from ("...-<process>-<thread>.dmp"); 0 when it names none.
long DumpProcess(const std::string& name)
{
    const std::size_t threadDash = name.rfind('-');
    const std::size_t processDash = threadDash == std::string::npos || threadDash == 0 ? std::string::npos
                                                                                        : name.rfind('-', threadDash - 1);
    if (processDash == std::string::npos)
        return 0;
    const std::string digits = name.substr(processDash + 1, threadDash - processDash - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return 0;
    return std::stol(digits);
}

// A process that still exists may still be writing its dump, or be another
// instance that has not ended yet: its dump is not offered now.
bool IsProcessRunning(long processId) { return processId > 0 && (::kill(processId, 0) == 0 || errno == EPERM); }

// A new temporary file that only this user can read; the zip is written into
// it. It lies in the process's private folder, which outlives the process (the
// mail client reads the zip when the user sends) and which a later run removes
// once it is a day old: loose in the temporary folder it was never removed.
bool CreatePrivateTempFile(std::wstring& path)
{
    const std::wstring folder = QV::Platform::ProcessTempFolder("qvreport-");
    if (folder.empty())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QV::GetTempFileName(path);
        QV::StripToFileName(path);
        path = folder + L"/" + path;
        const auto file = QV::Platform::CreateNewPrivateFile(path);
        if (file != QV::Platform::INVALID_HANDLE_VALUE) {
            QV::Platform::CloseHandle(file);
            return true;
        }
        if (QV::Platform::GetLastError() != EEXIST)
            return false;
    }
    return false;
}

void ShowMailError() { QV::CMessageBox().Show(kMailFailedId, MB_ICONHAND | MB_HELP); }

// A section header "--- <title> <bytes>" as WriteSection writes it; the count, or nothing.
std::optional<std::size_t> SectionCount(std::string_view line)
{
    const std::size_t blank = line.rfind(' ');
    if (line.substr(0, 4) != "--- " || blank == std::string_view::npos || blank + 1 == line.size() || blank < 4)
        return std::nullopt;
    std::size_t count = 0;
    for (const char c : line.substr(blank + 1)) {
        if (c < '0' || c > '9' || count > (SIZE_MAX - 9) / 10)
            return std::nullopt;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return count;
}

std::string HideHome(std::string_view bytes, const std::wstring& home)
{
    return QV::Platform::WideToFileName(
        BugReport::HideHomeFolder(QV::Platform::FileNameToWide(bytes), home));
}

// The dump as it is mailed: the home folder written as "~" in every path (the
// last file, the log, the program's own path in the backtrace), the byte
// counts of the sections made to fit again.
std::string ShareableDump(const std::string& dump, const std::wstring& home)
{
    std::string shared;
    for (std::size_t position = 0; position < dump.size();) {
        const std::size_t end = std::min(dump.find('\n', position), dump.size());
        const std::string_view line(dump.data() + position, end - position);
        position = end + 1;
        const auto count = SectionCount(line);
        if (!count || position > dump.size()) {
            shared += HideHome(line, home);
            shared += end < dump.size() ? "\n" : "";
            continue;
        }
        const std::string text = HideHome(std::string_view(dump).substr(position, *count), home);
        shared += std::string(line.substr(0, line.rfind(' ') + 1)) + std::to_string(text.size()) + "\n" + text;
        position += std::min(*count, dump.size() - position);
    }
    return shared;
}

} // namespace

std::wstring DumpFolder()
{
    const std::wstring cache = QV::Platform::GetUserCacheFolder();
    return cache.empty() ? std::wstring() : cache + L"/quorvandale/crashes";
}

void InstallFilter(const Texts& texts)
{
    g_texts = texts;
    g_dumpFolder[0] = '\0';
    const std::string folder = QV::Platform::WideToFileName(DumpFolder());
    if (!folder.empty()) {
        // Made now, private to the user (the handler only checks it).
        const fs::path crashes(folder);
        std::error_code ignored;
        fs::create_directories(crashes.parent_path().parent_path(), ignored);
        ::mkdir(crashes.parent_path().c_str(), 0700);
        ::mkdir(crashes.c_str(), 0700);
        QV::Platform::AppendText(g_dumpFolder, sizeof g_dumpFolder, folder.c_str());
    }
    QV::Platform::InstallCrashHandler(Filter);
}

void RestoreFilter() { QV::Platform::RestoreCrashHandler(); }

void Filter(const QV::Platform::CrashInfo& crash) { WriteMiniDump(crash); }

void FormatDumpPath(char* buffer, std::size_t size, const char* folder, const SYSTEMTIME& time, long processId,
                    long threadId)
{
    using QV::Platform::AppendNumber;
    using QV::Platform::AppendText;
    buffer[0] = '\0';
    AppendText(buffer, size, folder);
    AppendText(buffer, size, "/");
    AppendText(buffer, size, kDumpPrefix);
    for (const int part : {QV::kVersionMajor, QV::kVersionMinor, QV::kVersionBuild}) {
        AppendNumber(buffer, size, part);
        AppendText(buffer, size, "-");
    }
    AppendNumber(buffer, size, time.wYear, 4);
    AppendNumber(buffer, size, time.wMonth, 2);
    AppendNumber(buffer, size, time.wDay, 2);
    AppendText(buffer, size, "-");
    AppendNumber(buffer, size, time.wHour, 2);
    AppendNumber(buffer, size, time.wMinute, 2);
    AppendNumber(buffer, size, time.wSecond, 2);
    AppendText(buffer, size, "-");
    AppendNumber(buffer, size, processId);
    AppendText(buffer, size, "-");
    AppendNumber(buffer, size, threadId);
    AppendText(buffer, size, kDumpExtension);
}

void WriteMiniDump(const QV::Platform::CrashInfo& crash)
{
    char path[kPathSize];
    FormatDumpPath(path, sizeof path, g_dumpFolder, QV::Platform::SignalSafeLocalTime(), crash.processId,
                   crash.threadId);
    SignalSafeFile file;
    if (g_dumpFolder[0] == '\0' || !file.Create(g_dumpFolder, path + std::char_traits<char>::length(g_dumpFolder) + 1))
        return;
    file.Write("Quorvandale crash dump\n");
    WriteField(file, "Signal", crash.signal);
    WriteField(file, "Code", crash.code);
    file.Write("Address: ");
    file.WriteHex(crash.address);
    file.Write("\n");
    WriteField(file, "Error", crash.error);
    if (crash.reason != nullptr && crash.reason[0] != '\0') {
        file.Write("Reason: ");
        file.Write(crash.reason);
        file.Write("\n");
    }
    WriteField(file, "Process", crash.processId);
    file.WriteThread(crash.threadId);
    file.Write("--- Backtrace\n");
    file.WriteBacktrace(crash.context);
    WriteSection(file, "Last File", g_texts.lastFile);
    WriteSection(file, "Last Operation", g_texts.lastOperation);
    WriteSection(file, "Start-Up Log", g_texts.startupLog);
    file.Write("--- End\n");
}

std::vector<std::wstring> FindPendingDumps()
{
    const fs::path folder = QV::Platform::WideToFileName(DumpFolder());
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    // Only this user's own private folder and files count.
    if (folder.empty() || !QV::Platform::IsOwnPrivateFolder(folder.c_str()))
        return {};
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsDumpName(name) && QV::Platform::IsOwnRegularFile(entry.path().c_str()) &&
            !IsProcessRunning(DumpProcess(name)))
            found.emplace_back(entry.last_write_time(error), entry.path());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::wstring> dumps;
    for (const auto& [time, path] : found)
        dumps.push_back(QV::Platform::FileNameToWide(path.string()));
    return dumps;
}

bool SetDumpOffered(const std::wstring& dump)
{
    return QV::Platform::MoveFileNoReplace(dump, dump + QV::Platform::Utf8ToWide(kOfferedSuffix));
}

DumpFacts ReadDumpFacts(const std::wstring& dump)
{
    std::ifstream file(fs::path(QV::Platform::WideToFileName(dump)), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return {QV::Platform::Utf8ToWide(SectionText(text, "Last File")),
            QV::Platform::Utf8ToWide(SectionText(text, "Last Operation")),
            QV::Platform::Utf8ToWide(SectionText(text, "Start-Up Log")), static_cast<int>(FieldValue(text, "Error"))};
}

void SendCrashReport(const std::wstring& dump, const std::string& owner)
{
    QV::CSimpleMapi mapi;
    if (!mapi.Load()) {
        ShowMailError();
        return;
    }
    std::wstring zipPath;
    QV::CSimpleZip zip;
    if (CreatePrivateTempFile(zipPath) && zip.Open(zipPath)) {
        std::ifstream file(fs::path(QV::Platform::WideToFileName(dump)), std::ios::binary);
        const std::string shared = ShareableDump(
            {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, QV::Platform::GetHomeFolder());
        QV::Blob bytes;
        bytes.Assign(shared.size(), shared.data());
        QV::StreamConstBlob stream(bytes);
        std::wstring name = dump;
        QV::StripToFileName(name);
        // The dump's own name, not the mark of an offered one.
        const std::wstring offered = QV::Platform::Utf8ToWide(kOfferedSuffix);
        if (name.size() > offered.size() && name.ends_with(offered))
            name.resize(name.size() - offered.size());
        zip.AddStream(name, QV::GetFileWriteTime(dump), stream);
        mapi.AddAttachment(L"SystemParameters.zip", zipPath);
        zip.Close();
    }
    const DumpFacts crash = ReadDumpFacts(dump);
    BugReport::Facts facts = BugReport::GatherSystemFacts(crash.error);
    facts.lastFile = crash.lastFile;
    facts.lastOperation = crash.lastOperation;
    facts.startupLog = crash.startupLog;
    if (!mapi.SendMail(owner, L"Quorvandale Crash Report", BugReport::Build(facts)))
        ShowMailError();
}

void OfferPendingReport(const std::function<int()>& askUser, const std::string& owner)
{
    const std::vector<std::wstring> dumps = FindPendingDumps();
    if (dumps.empty())
        return;
    // Older dumps are not offered at all: one question per start is enough.
    std::for_each(dumps.begin() + 1, dumps.end(), SetDumpOffered);
    // Marked before the question: of two starts at once, only the one that
    // marks it asks, and an answered or declined dump is never asked again.
    if (!SetDumpOffered(dumps.front()))
        return;
    if (askUser() == 1)
        SendCrashReport(dumps.front() + QV::Platform::Utf8ToWide(kOfferedSuffix), owner);
}

} // namespace CrashReport
