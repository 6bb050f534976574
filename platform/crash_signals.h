// The process's fatal faults, in place of an unhandled-exception filter: the
// fatal signals (on an alternate stack, so that a stack overflow is caught too)
// and std::terminate end in one callback on the failing thread, after which the
// fault takes its normal course. Also the async-signal-safe pieces that such a
// callback may use to write a file. CrashReport (base/crash_report.h) uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace QV::Platform {

struct CrashInfo {
    int signal;
    int code;          // si_code
    uintptr_t address; // si_addr: the faulting address, where the signal has one
    int error;         // errno of the failing thread
    long processId;
    long threadId;
    // For std::terminate: the uncaught exception's text; else empty.
    const char* reason;
    // The faulting thread's registers as the signal found them (a ucontext_t),
    // where the backtrace starts; null outside a signal.
    const void* context;
};

// Runs inside a signal handler: only async-signal-safe calls are allowed.
using CrashCallback = void (*)(const CrashInfo& crash);

// Installs the handlers and the main thread's alternate stack, remembering what
// was there before; the callback runs once, for the first fault of the process.
void InstallCrashHandler(CrashCallback callback);
// Puts back the handlers that were installed before InstallCrashHandler.
void RestoreCrashHandler();

// The local time now, from the clock and the time zone's offset taken when the
// handler was installed (the time-zone functions are not signal-safe).
SYSTEMTIME SignalSafeLocalTime();

// A file written from a signal handler: created new (never through a link),
// private to the user, in a folder that only the user can write to.
class SignalSafeFile {
public:
    SignalSafeFile() = default;
    ~SignalSafeFile();
    SignalSafeFile(const SignalSafeFile&) = delete;
    SignalSafeFile& operator=(const SignalSafeFile&) = delete;

    // Makes the folder when missing; false when it is not the user's own
    // private folder or the file cannot be created.
    bool Create(const char* folder, const char* name);
    void Write(const char* text);
    void Write(const char* bytes, std::size_t count);
    void WriteNumber(long long value);
    void WriteHex(uintptr_t value);
    // The characters as UTF-8.
    void WriteWide(const wchar_t* text, std::size_t count);
    // The stack of `context` (a ucontext_t; null for the calling thread),
    // innermost frame first, one a line: "#<n> 0x<address> <module>(+0x<offset>)"
    // (the offset is what addr2line -e <module> takes: for a caller, that of
    // its call instruction), with the symbol where
    // the module exports one. A fault at an address outside every module (a
    // call through a dangling pointer) is followed by its caller.
    void WriteBacktrace(const void* context);
    // "Thread: <id> <name>\n" of the calling thread.
    void WriteThread(long threadId);

private:
    // One line of the backtrace; `returnAddress` for a frame that called on.
    void WriteFrame(int index, uintptr_t address, bool returnAddress);

    int m_fd = -1;
};

// Whether the folder is a folder of this user that no one else may write to,
// and whether the file is a regular file of this user (links do not count).
bool IsOwnPrivateFolder(const char* path);
bool IsOwnRegularFile(const char* path);

// The length of the characters in UTF-8, as SignalSafeFile::WriteWide writes them.
std::size_t SignalSafeUtf8Length(const wchar_t* text, std::size_t count);

// Text building without the heap: appends to a NUL-terminated buffer of
// `size` bytes, cutting what does not fit.
void AppendText(char* buffer, std::size_t size, const char* text);
void AppendNumber(char* buffer, std::size_t size, long long value, int minimumDigits = 1);

} // namespace QV::Platform
