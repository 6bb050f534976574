/*
 * Builds the report in two stages: collect a Facts record, then turn it into text. The
 * parameterless Build takes the system's facts first, adds the application's last file, last
 * operation and log under its lock, and passes everything to the other Build. That one appends the
 * sections in a fixed order to a local report and runs the finished text through HideHomeFolder at
 * the very end, so paths in every section are covered, those in the log included.
 */
#include "base/bug_report.h"

#include <cerrno>

#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/text_format.h"
#include "base/product_addresses.h"
#include "base/version.h"
#include "platform/file_handle.h"
#include "platform/text.h"

void BugReport::AppendLine(const std::wstring& name, const std::wstring& value)
{
    m_text += name + L":\t" + value + L"\n";
}

// The leading break leaves an empty line below whatever came before, since AppendLine ends its own
// line; a text that itself ends in a break gets an empty line after it too.
void BugReport::AppendBlock(const std::wstring& text) { m_text += L"\n" + text + L"\n"; }

void BugReport::AppendMemoryLine(const wchar_t* name, ULONGLONG total, ULONGLONG available)
{
    AppendLine(name, QV::Format(L"%d total (%d free) kb", total >> 10, available >> 10));
}

std::wstring BugReport::Build(const Facts& facts)
{
    BugReport report;
    report.AppendBlock(QV::Format(L"--- Quorvandale v%d.%d.%d", QV::kVersionMajor, QV::kVersionMinor, QV::kVersionBuild));
    report.AppendLine(L"Report Date", facts.reportDate);
    report.AppendLine(L"Build Date", facts.buildDate);
    report.AppendBlock(std::wstring(L"To raise a bug report email this report to Quorvandale support, ") +
                       QV::GetProductAddresses().Support +
                       L". When raising a bug please include details of what you were doing when the problem occurred.");
    report.AppendBlock(L"Often a non-standard or corrupt image file causes a bug. The following file may have caused the "
                       L"problem and should be included with the bug report.\n");
    report.AppendLine(L"Last File", facts.lastFile);
    report.AppendLine(L"Last Operation", facts.lastOperation);

    report.AppendBlock(L"--- System Information\n");
    if (facts.operatingSystem)
        report.AppendLine(L"Operating system", *facts.operatingSystem);
    report.AppendLine(L"Memory In Use", QV::Format(L"%ld percent.", facts.memory.memoryLoad));
    report.AppendMemoryLine(L"Physical Memory", facts.memory.totalPhys, facts.memory.availPhys);
    report.AppendMemoryLine(L"Virtual Memory", facts.memory.totalVirtual, facts.memory.availVirtual);
    report.AppendMemoryLine(L"Paging File", facts.memory.totalPageFile, facts.memory.availPageFile);
    report.AppendLine(L"Last System Error Number", QV::Format(L"%d", facts.lastError));
    // An error number of 0 still gets its line above but no message, since errno 0 stands for no
    // error.
    if (facts.lastError != 0 && !facts.lastErrorMessage.empty())
        report.AppendLine(L"Last System Error Message", facts.lastErrorMessage);

    report.AppendBlock(L"Quorvandale is compatible with GTK version 3.24 and later, GLib version 2.74 and later, zlib "
                       L"version 1.2 and later, and FreeImage version 3.18 and later. Your system has the following "
                       L"library versions in use:\n");
    for (const auto& library : facts.libraries)
        report.AppendLine(library.name, QV::Format(L"%d.%d", library.major, library.minor));

    report.AppendBlock(L"--- Quorvandale Start-Up Log\n");
    report.AppendBlock(facts.startupLog);
    report.AppendBlock(L"--- Report End");
    return HideHomeFolder(report.m_text, facts.homeFolder);
}

namespace {

// A character that continues a file name, so that a match ending or starting
// beside it is part of another name ("/home/ann" in "/home/anna" or "/mnt/home/ann").
bool ContinuesAName(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'.' ||
           c == L'_' || c == L'-' || c == L'~' || c > 0x7F;
}

} // namespace

std::wstring BugReport::HideHomeFolder(std::wstring_view text, std::wstring_view home)
{
    // Trimming lets "/home/ann/" match a path that ends at "/home/ann". It stops at one character,
    // so the root stays "/" and the size test below returns the text unchanged, as it does for an
    // empty home.
    while (home.size() > 1 && home.back() == L'/')
        home.remove_suffix(1);
    if (home.size() < 2)
        return std::wstring(text);
    std::wstring result;
    std::size_t done = 0;
    // Moving on by one character rather than a whole match still finds an occurrence that overlaps
    // a refused one.
    for (std::size_t at = text.find(home); at != std::wstring_view::npos; at = text.find(home, at + 1)) {
        const std::size_t end = at + home.size();
        const bool startsAPath = at == 0 || (text[at - 1] != L'/' && !ContinuesAName(text[at - 1]));
        // A dot continues a name, so "/home/ann.old" stays as it is, while "/home/ann/a.png"
        // becomes "~/a.png".
        const bool endsAFolder = end == text.size() || text[end] == L'/' || !ContinuesAName(text[end]);
        // With the home "/x /x", the text "/x /x /x" matches at 0 and at 3. The second match
        // starts inside the part already replaced (done is 5), and without the first test the
        // unsigned at - done would wrap.
        if (at < done || !startsAPath || !endsAFolder)
            continue;
        result.append(text.substr(done, at - done));
        result += L'~';
        done = end;
    }
    result.append(text.substr(done));
    return result;
}

std::wstring BugReport::Build()
{
    // errno is read as the argument, before the calls that gather the facts can overwrite it.
    Facts facts = GatherSystemFacts(errno);
    {
        // Worker threads replace these while the report is built.
        QV::CAutoLock lock(g_Application.GetLock());
        facts.lastFile = g_LastFile;
        facts.lastOperation = g_LastOperation;
        facts.startupLog = g_StartupLog;
    }
    // Formatting works on the local copies after the lock is released, so worker threads wait only
    // for three assignments.
    return Build(facts);
}

BugReport::Facts BugReport::GatherSystemFacts(int lastError)
{
    Facts facts;
    const FILETIME now = QV::Platform::GetLocalFileTime();
    facts.reportDate = QV::FormatDate(now, QV::kLanguageId, true) + L" " + QV::FormatTime(now, QV::kLanguageId);
    facts.buildDate = QV::Platform::Utf8ToWide(__DATE__);
    facts.operatingSystem = QV::Platform::OperatingSystemDescription();
    facts.memory = QV::Platform::GlobalMemoryStatus();
    facts.lastError = lastError;
    facts.lastErrorMessage = QV::Platform::SystemErrorText(lastError);
    facts.libraries = QV::Platform::LoadedLibraryVersions();
    facts.homeFolder = QV::Platform::GetHomeFolder();
    return facts;
}
