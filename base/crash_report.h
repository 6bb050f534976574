// The crash report. A fatal fault writes a dump file into the user's own
// folder "quorvandale/crashes" of the cache folder: the fault, the faulting
// thread and its backtrace, and the bug report's last file, last operation and
// start-up log at that moment; no memory contents. The failing process shows
// nothing; the next start offers the newest such dump of an ended process to
// the user, once, who may mail it with the bug report.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/crash_signals.h"

namespace CrashReport {

// The bug report's texts, read without a lock when the process fails.
struct Texts {
    const std::wstring* lastFile;
    const std::wstring* lastOperation;
    const std::wstring* startupLog;
};

// Process initialiser: the filter of every fatal fault from now on.
void InstallFilter(const Texts& texts);
// At exit: puts back the handling that was there before InstallFilter.
void RestoreFilter();

// The process global that installs the filter when it is built and restores
// the previous handling when it is destroyed at exit.
class Installation {
public:
    explicit Installation(const Texts& texts) { InstallFilter(texts); }
    ~Installation() { RestoreFilter(); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
};

// The filter itself, on the failing thread: writes the dump; the fault then
// takes its normal course.
void Filter(const QV::Platform::CrashInfo& crash);
// Writes the dump of a crash. Async-signal-safe.
void WriteMiniDump(const QV::Platform::CrashInfo& crash);

// "<folder>/Quorvandale-2-31-40-YYYYMMDD-HHMMSS-<process>-<thread>.dmp" into
// `buffer`, cut at `size` - 1 bytes. Async-signal-safe.
void FormatDumpPath(char* buffer, std::size_t size, const char* folder, const SYSTEMTIME& time, long processId,
                    long threadId);
// "$XDG_CACHE_HOME/quorvandale/crashes" (mode 0700), where dumps go; empty
// without a cache folder, and then no dump is written.
std::wstring DumpFolder();

// The dumps of ended processes that have not been offered yet, newest first
// (a process that still runs may still be writing its dump).
std::vector<std::wstring> FindPendingDumps();
// Keeps the dump for the user, under a name that is not offered again; false
// when it is gone or was marked meanwhile.
bool SetDumpOffered(const std::wstring& dump);

// The crash-time facts a dump carries for the report.
struct DumpFacts {
    std::wstring lastFile;
    std::wstring lastOperation;
    std::wstring startupLog;
    int error = 0;
};
DumpFacts ReadDumpFacts(const std::wstring& dump);

// Mails the report of a dump with the dump zipped as "SystemParameters.zip".
// A missing mail client, or a mail that did not reach one, is shown as an
// error box.
void SendCrashReport(const std::wstring& dump, const std::string& owner);

// At start: offers the newest pending dump. `askUser` shows the crash dialog
// and answers 1 (send) or 2 (exit); every pending dump counts as offered
// before the question.
void OfferPendingReport(const std::function<int()>& askUser, const std::string& owner);

} // namespace CrashReport
