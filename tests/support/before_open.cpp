#include "support/before_open.h"

#include "support/pass_on.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::string g_name;
std::function<void()> g_step;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_ran{false};

// Runs the step when `path` names the armed name and `flags` ask to write.
void BeforeOpen(const char* path, int flags)
{
    if (!g_armed.load() || path == nullptr || (flags & O_ACCMODE) == O_RDONLY)
        return;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    std::function<void()> step;
    {
        std::lock_guard lock(g_mutex);
        if (!g_armed.load() || g_name != name)
            return;
        g_armed.store(false);
        step = std::move(g_step);
    }
    step();
    g_ran.store(true);
}

// The step a BeforeLookingAt runs, the name it waits for, and the looks at
// that name still to come before it.
std::mutex g_lookMutex;
std::string g_lookName;
std::function<void()> g_lookStep;
int g_looksToCome = 0;
std::atomic<bool> g_lookArmed{false};
std::atomic<bool> g_lookRan{false};

// Runs the armed step when `path` names its name, `flags` only look (O_PATH)
// and this is the look it waits for.
void BeforeLook(const char* path, int flags)
{
    if (!g_lookArmed.load() || path == nullptr || (flags & O_PATH) == 0)
        return;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    std::function<void()> step;
    {
        std::lock_guard lock(g_lookMutex);
        if (!g_lookArmed.load() || g_lookName != name || --g_looksToCome > 0)
            return;
        g_lookArmed.store(false);
        step = std::move(g_lookStep);
    }
    step();
    g_lookRan.store(true);
}

template <typename Function>
Function NextNamed(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

#if !QV_TEST_PASS_ON_HERE
// The mode is there only when the flags make a file.
mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}
#endif

} // namespace

namespace QV::Test {

BeforeOpenForWriting::BeforeOpenForWriting(std::string name, std::function<void()> step)
{
    std::lock_guard lock(g_mutex);
    g_name = std::move(name);
    g_step = std::move(step);
    g_ran.store(false);
    g_armed.store(true);
}

BeforeOpenForWriting::~BeforeOpenForWriting()
{
    std::lock_guard lock(g_mutex);
    g_armed.store(false);
    g_step = nullptr;
}

bool BeforeOpenForWriting::Ran() const { return g_ran.load(); }

BeforeLookingAt::BeforeLookingAt(std::string name, int look, std::function<void()> step)
{
    std::lock_guard lock(g_lookMutex);
    g_lookName = std::move(name);
    g_lookStep = std::move(step);
    g_looksToCome = look;
    g_lookRan.store(false);
    g_lookArmed.store(true);
}

BeforeLookingAt::~BeforeLookingAt()
{
    std::lock_guard lock(g_lookMutex);
    g_lookArmed.store(false);
    g_lookStep = nullptr;
}

bool BeforeLookingAt::Ran() const { return g_lookRan.load(); }

} // namespace QV::Test

#if QV_TEST_PASS_ON_HERE
// open and openat are also ThreadSanitizer's, and libraries it passes over
// (WebKit, GLib) open through them: they are passed on as support/pass_on.h
// says, after the steps armed here.
extern "C" [[gnu::visibility("hidden")]] void* QvTestOpenTaker(const char* path, int flags)
{
    using Open = int (*)(const char*, int, ...);
    static const auto next = NextNamed<Open>("open");
    BeforeOpen(path, flags);
    BeforeLook(path, flags);
    return reinterpret_cast<void*>(next);
}
QV_TEST_PASS_ON(int, open, (const char* path, int flags, ...), (path, flags), QvTestOpenTaker)

extern "C" [[gnu::visibility("hidden")]] void* QvTestOpenAtTaker(int, const char* path, int flags)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto next = NextNamed<OpenAt>("openat");
    BeforeOpen(path, flags);
    BeforeLook(path, flags);
    return reinterpret_cast<void*>(next);
}
QV_TEST_PASS_ON_4(int, openat, (int folder, const char* path, int flags, ...), (folder, path, flags),
                  QvTestOpenAtTaker)
#else
extern "C" int open(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const auto next = NextNamed<Open>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    BeforeOpen(path, flags);
    BeforeLook(path, flags);
    return next(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto next = NextNamed<OpenAt>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    BeforeOpen(path, flags);
    BeforeLook(path, flags);
    return next(folder, path, flags, mode);
}
#endif
