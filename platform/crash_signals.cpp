/*
 * Catches fatal signals and uncaught exceptions, hands them to one callback, and provides the
 * tools that callback needs to write a report. An uncaught exception passes through OnTerminate,
 * which stores its text and aborts; the abort signal then reaches OnFatalSignal, which calls the
 * callback and raises the signal again under its previous handling. What the handler cannot work
 * out for itself, such as the UTC offset and the alternate stack, is prepared by
 * InstallCrashHandler. SignalSafeFile and the text functions work with fixed buffers and direct
 * system calls instead of the heap or stdio.
 */
#include "platform/crash_signals.h"

#define UNW_LOCAL_ONLY
#include <dlfcn.h>
#include <fcntl.h>
#include <libunwind.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <mutex>

namespace QV::Platform {
namespace {

// The position in this list is also the position in g_previousActions; both are walked with the
// same index.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);
// After a stack overflow the normal stack has no room for a handler, so it runs on this static
// one.
constexpr std::size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 128;

// Taken to install and restore; the signal handler reads the globals without it, as waiting for a
// lock there could hang.
std::mutex g_installLock;
CrashCallback g_callback = nullptr;
bool g_installed = false;
struct sigaction g_previousActions[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
stack_t g_previousAltStack{};
bool g_altStackInstalled = false;
alignas(16) char g_altStack[kAltStackSize];
long g_utcOffsetSeconds = 0;
std::atomic<bool> g_crashing{false};
// Stays empty for a crash that did not come through OnTerminate.
char g_terminateReason[1024];

void RestoreSignal(int signal)
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (kFatalSignals[i] == signal)
            ::sigaction(signal, &g_previousActions[i], nullptr);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    // Saved first, before the calls below can change it.
    const int error = errno;
    // The first fault reports; a fault of another thread meanwhile waits for
    // the process to end.
    if (g_crashing.exchange(true)) {
        for (;;)
            ::pause();
    }
    if (g_callback != nullptr) {
        const CrashInfo crash{signal,
                              info != nullptr ? info->si_code : 0,
                              info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0,
                              error,
                              static_cast<long>(::getpid()),
                              static_cast<long>(::gettid()),
                              g_terminateReason,
                              context};
        g_callback(crash);
    }
    // The signal is blocked while this handler runs: raised again under the
    // previous handling, it takes its course once the handler returns.
    RestoreSignal(signal);
    ::raise(signal);
}

// Keeps the text of the uncaught exception for the report; the previous
// handler then aborts, and the abort signal writes the report.
void OnTerminate()
{
    // Stays as it is when the exception does not derive from std::exception.
    const char* text = "unknown exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            text = exception.what();
        } catch (...) {
        }
    } else {
        text = "std::terminate";
    }
    // AppendText adds to what is there, so the buffer is emptied first; a longer text is cut to
    // fit.
    g_terminateReason[0] = '\0';
    AppendText(g_terminateReason, sizeof g_terminateReason, text);
    if (g_previousTerminate != nullptr)
        g_previousTerminate();
    std::abort();
}

// Leaves an alternate stack that the thread already has in place. The setting belongs to the
// calling thread alone; g_altStackInstalled records whether there is something to undo.
void InstallAltStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    g_altStackInstalled = ::sigaltstack(&stack, &g_previousAltStack) == 0;
}

// Seconds east of UTC, such as 3600 for UTC+1. Taken at installation because localtime_r may take
// locks and read time zone data, which a signal handler must not do.
long LocalUtcOffset()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    return ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

// What UTF-8 can carry: surrogates and values beyond Unicode become U+FFFD.
uint32_t CodePoint(wchar_t character)
{
    // wchar_t is signed on some platforms; as unsigned, a negative value lands above 0x10FFFF and
    // is replaced too.
    const auto c = static_cast<uint32_t>(character);
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

bool IsOwnPrivateFolder(const struct stat& info)
{
    // 022 is the write permission of group and others: 0755 passes, 0775 does not. Read permission
    // is not looked at.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, day 135080 of it, year 369, day 306, month index 10, which comes out as 1
    // January 1970.
    days += 719468;
    // An era is 400 years or 146097 days. The adjustment makes the division round down for days
    // before the shifted origin.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0; each five from there last 153 days, which this fraction
    // spreads out. Indexes 10 and 11 are January and February, which belong to the next civil
    // year, hence the 1 added to the year below.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

void InstallCrashHandler(CrashCallback callback)
{
    std::lock_guard lock(g_installLock);
    g_callback = callback;
    g_utcOffsetSeconds = LocalUtcOffset();
    // A second call renews the callback and the UTC offset alone. Going on would save this handler
    // as its own predecessor, and raising the signal again would then lead back here.
    if (g_installed)
        return;
    // No cache the handler could find half-written by the thread it interrupted.
    ::unw_set_caching_policy(::unw_local_addr_space, UNW_CACHE_NONE);
    InstallAltStack();
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO brings the fault address and the registers for the backtrace; SA_ONSTACK uses the
    // alternate stack where the thread has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
    g_previousTerminate = std::set_terminate(OnTerminate);
    g_installed = true;
}

void RestoreCrashHandler()
{
    std::lock_guard lock(g_installLock);
    if (!g_installed)
        return;
    // The signals go back before the callback is cleared below, so a crash in between still finds
    // its callback.
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
    std::set_terminate(g_previousTerminate);
    // sigaltstack acts on the calling thread, so this undoes the installation when called on the
    // thread that made it.
    if (g_altStackInstalled)
        ::sigaltstack(&g_previousAltStack, nullptr);
    g_altStackInstalled = false;
    g_callback = nullptr;
    g_installed = false;
}

SYSTEMTIME SignalSafeLocalTime()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds;
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // Division rounds towards zero, so a time before 1970 needs a step back: second -1 becomes day
    // -1, second 86399.
    if (secondOfDay < 0)
        secondOfDay += 86400, --days;
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    // Sunday is 0. Day 0 gives 11 % 7 = 4; day -1 gives 10 % 7 = 3, a Wednesday. Adding 11 keeps
    // the sum positive for negative days.
    time.wDayOfWeek = static_cast<WORD>((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    time.wHour = static_cast<WORD>(secondOfDay / 3600);
    time.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    time.wSecond = static_cast<WORD>(secondOfDay % 60);
    time.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1'000'000);
    return time;
}

// SignalSafeFile

SignalSafeFile::~SignalSafeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The result of mkdir is not needed, as the folder may already exist. The check and the creation
// both go through one open descriptor, so the folder cannot be exchanged between them. O_EXCL
// makes an existing file of that name a failure instead of overwriting it.
bool SignalSafeFile::Create(const char* folder, const char* name)
{
    ::mkdir(folder, 0700);
    const int folderFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    struct stat info {};
    // In a shared temporary folder another user could have made the folder, to
    // read the dump or to plant links in it.
    if (::fstat(folderFd, &info) == 0 && IsOwnPrivateFolder(info))
        m_fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folderFd);
    return m_fd >= 0;
}

// Without an open file this does nothing, and on an error the rest is dropped silently: a handler
// has nobody to report to.
void SignalSafeFile::Write(const char* bytes, std::size_t count)
{
    while (m_fd >= 0 && count > 0) {
        const ssize_t written = ::write(m_fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void SignalSafeFile::Write(const char* text) { Write(text, std::strlen(text)); }

void SignalSafeFile::WriteNumber(long long value)
{
    char text[32] = "";
    AppendNumber(text, sizeof text, value);
    Write(text);
}

void SignalSafeFile::WriteHex(uintptr_t value)
{
    char text[2 + 2 * sizeof value + 1];
    int length = 0;
    char digits[2 * sizeof value];
    // Digits come out lowest first and are reversed below: 0x2a yields 'a', then '2'. The loop
    // runs at least once, so 0 is written as 0x0.
    do {
        digits[length++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < length; ++i)
        text[2 + i] = digits[length - 1 - i];
    Write(text, static_cast<std::size_t>(2 + length));
}

void SignalSafeFile::WriteWide(const wchar_t* text, std::size_t count)
{
    char buffer[256];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Flushes while fewer than 4 bytes are free, the longest UTF-8 form, so no character can
        // overrun the buffer.
        if (used + 4 > sizeof buffer) {
            Write(buffer, used);
            used = 0;
        }
        const uint32_t c = CodePoint(text[i]);
        // The value decides the length: U+00E9 becomes the two bytes C3 A9, U+20AC the three bytes
        // E2 82 AC.
        if (c < 0x80) {
            buffer[used++] = static_cast<char>(c);
        } else if (c < 0x800) {
            buffer[used++] = static_cast<char>(0xC0 | (c >> 6));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer[used++] = static_cast<char>(0xE0 | (c >> 12));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buffer[used++] = static_cast<char>(0xF0 | (c >> 18));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    Write(buffer, used);
}

bool IsOwnPrivateFolder(const char* path)
{
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder is refused even when its target would
    // pass.
    return ::lstat(path, &info) == 0 && IsOwnPrivateFolder(info);
}

bool IsOwnRegularFile(const char* path)
{
    struct stat info {};
    return ::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// The number of bytes WriteWide produces for the same text, so both must keep the same thresholds:
// U+0061, U+00E9 and U+20AC together give 1 + 2 + 3 = 6.
std::size_t SignalSafeUtf8Length(const wchar_t* text, std::size_t count)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t c = CodePoint(text[i]);
        length += c < 0x80 ? 1 : (c < 0x800 ? 2 : (c < 0x10000 ? 3 : 4));
    }
    return length;
}

// Writes one line, such as "#2 0x401136 /usr/bin/app(+0x1135) main+0x10" for a return address in a
// module loaded at 0x400000 with main at 0x401126. The module offset is moved back by one into the
// call; the symbol offset is not.
void SignalSafeFile::WriteFrame(int index, uintptr_t address, bool returnAddress)
{
    Write("#");
    WriteNumber(index);
    Write(" ");
    WriteHex(address);
    Dl_info module{};
    // The loader's own look-up, as glibc's backtrace_symbols_fd makes it from
    // a handler too.
    if (::dladdr(reinterpret_cast<void*>(address), &module) == 0 || module.dli_fname == nullptr) {
        Write(" (no module)\n");
        return;
    }
    Write(" ");
    Write(module.dli_fname);
    Write("(+");
    // A caller's frame holds the address after its call, which may belong to
    // the next line: the offset names the call itself.
    WriteHex(address - (returnAddress ? 1 : 0) - reinterpret_cast<uintptr_t>(module.dli_fbase));
    Write(")");
    // A module may be known while no symbol is found for the address; the line then ends after the
    // offset.
    if (module.dli_sname != nullptr) {
        Write(" ");
        Write(module.dli_sname);
        Write("+");
        WriteHex(address - reinterpret_cast<uintptr_t>(module.dli_saddr));
    }
    Write("\n");
}

void SignalSafeFile::WriteBacktrace(const void* context)
{
    unw_context_t registers;
    int flags = 0;
    int index = 0;
    if (context == nullptr) {
        ::unw_getcontext(&registers);
    } else {
        // On this platform the unwinder's context is the signal's ucontext_t.
        static_assert(sizeof registers >= sizeof(ucontext_t));
        // Works on a copy, so the changes below do not touch the registers the interrupted thread
        // would resume with.
        std::memcpy(&registers, context, sizeof(ucontext_t));
        // The innermost frame stopped at the faulting instruction itself, not
        // after a call.
        flags = UNW_INIT_SIGNAL_FRAME;
#if defined(__x86_64__)
        greg_t* const general = registers.uc_mcontext.gregs;
        Dl_info module{};
        if (::dladdr(reinterpret_cast<void*>(general[REG_RIP]), &module) == 0) {
            // A call to an address in no module has no unwind information: the
            // call left its return address on top of the stack, where the
            // caller's frame goes on.
            WriteFrame(index++, static_cast<uintptr_t>(general[REG_RIP]), false);
            // Does what a return instruction would: takes the address from the top of the stack
            // and moves the stack pointer past it.
            general[REG_RIP] = *reinterpret_cast<const greg_t*>(general[REG_RSP]);
            general[REG_RSP] += static_cast<greg_t>(sizeof(greg_t));
            // The unwinder now starts at a return address, no longer at the faulting instruction.
            // Frame 0 is already written, so numbering goes on from 1.
            flags = 0;
        }
#endif
    }
    unw_cursor_t cursor;
    if (::unw_init_local2(&cursor, &registers, flags) < 0)
        return;
    do {
        unw_word_t address = 0;
        if (::unw_get_reg(&cursor, UNW_REG_IP, &address) < 0 || address == 0)
            break;
        // Just the first frame of an untouched signal context holds an exact instruction address;
        // the others are return addresses.
        WriteFrame(index, static_cast<uintptr_t>(address), index > 0 || flags == 0);
        ++index;
    } while (index < kMaxFrames && ::unw_step(&cursor) > 0);
}

void SignalSafeFile::WriteThread(long threadId)
{
    // The kernel gives the calling thread's name, at most 16 bytes with its terminator, so
    // threadId should be that of the caller.
    char name[17] = "";
    ::prctl(PR_GET_NAME, name, 0, 0, 0);
    name[sizeof name - 1] = '\0';
    Write("Thread: ");
    WriteNumber(threadId);
    Write(" ");
    Write(name);
    Write("\n");
}

// Text building

void AppendText(char* buffer, std::size_t size, const char* text)
{
    // The buffer must already hold a terminated string. One byte is kept for the terminator: with
    // size 5, "ab" plus "cdef" gives "abcd".
    std::size_t used = std::strlen(buffer);
    while (*text != '\0' && used + 1 < size)
        buffer[used++] = *text++;
    buffer[used] = '\0';
}

void AppendNumber(char* buffer, std::size_t size, long long value, int minimumDigits)
{
    char digits[24];
    int length = 0;
    // Negating as unsigned also works for the smallest long long, whose magnitude does not fit the
    // signed type.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Zeros are added behind the reversed digits and so end up in front: 7 with two digits gives
    // "07", -5 gives "-05". The sign is not counted, and padding stops at 24 digits.
    while (length < minimumDigits && length < static_cast<int>(sizeof digits))
        digits[length++] = '0';
    // Holds a sign, 24 digits and the terminator.
    char text[26];
    int used = 0;
    if (value < 0)
        text[used++] = '-';
    while (length > 0)
        text[used++] = digits[--length];
    text[used] = '\0';
    AppendText(buffer, size, text);
}

} // namespace QV::Platform
