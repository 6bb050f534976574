#include "support/no_hard_links.h"

#include "support/before_rename.h"
#include "support/pass_on.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::atomic<bool> g_noHardLinks{false};
std::atomic<int> g_refusedCalls{0};
// Bytes still let through before writes fail; negative: no limit.
std::atomic<long long> g_writeBudget{-1};
std::atomic<int> g_writeError{0};
std::atomic<dev_t> g_writeDevice{0};
std::atomic<bool> g_fullDiskEperm{false};
std::atomic<bool> g_noLocks{false};
// The last part of the path whose rename onto it ends the run, once set.
std::atomic<bool> g_endRun{false};
char g_endRunAt[256] = {};
// Whether the budget counts every byte written and, once spent, fails writes
// within a file too.
std::atomic<bool> g_everyWrite{false};
// Bytes still written to files of that device before the process is killed;
// negative: never.
std::atomic<long long> g_bytesBeforeKill{-1};
std::atomic<dev_t> g_killDevice{0};
// Sizes told in whole clusters of this many bytes on that device; 0: as they are.
std::atomic<long long> g_clusterBytes{0};
std::atomic<dev_t> g_clusterDevice{0};

// The library's own function of that name, for the calls let through.
template <typename Function>
Function NextNamed(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The size a file really has, whatever the fstat stand-in below tells. Asked
// of the kernel itself: a look the stand-ins take to choose their answer is
// none of the program's, and ThreadSanitizer must not take it for an access
// by this file to a descriptor another thread of a library may close.
int RealFileStatus(int file, struct stat* info)
{
    return static_cast<int>(::syscall(SYS_fstat, file, info));
}

// The calls the stand-ins pass on unchanged.
using Write = ssize_t (*)(int, const void*, size_t);
using Stat = int (*)(int, struct stat*);

Write NextWrite()
{
    static const auto next = NextNamed<Write>("write");
    return next;
}

Stat NextFileStatus()
{
    static const auto next = NextNamed<Stat>("fstat");
    return next;
}

// The step a BeforeRenameOnto runs, and the last part of the name it waits for.
std::mutex g_renameMutex;
std::string g_renameName;
std::function<void()> g_renameStep;
// The renames onto that name still to come before the step runs.
int g_renamesToCome = 0;
std::atomic<bool> g_renameArmed{false};
std::atomic<bool> g_renameRan{false};

// Runs the armed step when `to` ends in its name and this is the rename it
// waits for; once.
void BeforeRename(const char* to)
{
    if (!g_renameArmed.load() || to == nullptr)
        return;
    const char* slash = std::strrchr(to, '/');
    const char* last = slash != nullptr ? slash + 1 : to;
    std::function<void()> step;
    {
        std::lock_guard lock(g_renameMutex);
        if (!g_renameArmed.load() || g_renameName != last || --g_renamesToCome > 0)
            return;
        g_renameArmed.store(false);
        step = std::move(g_renameStep);
    }
    step();
    g_renameRan.store(true);
}

int Refuse(int error)
{
    g_refusedCalls.fetch_add(1);
    errno = error;
    return -1;
}

} // namespace

// write and fstat are also ThreadSanitizer's: they are passed on from here
// as support/pass_on.h says.

namespace QV::Test {

NoHardLinks::NoHardLinks()
{
    g_refusedCalls.store(0);
    g_noHardLinks.store(true);
}

NoHardLinks::~NoHardLinks()
{
    g_noHardLinks.store(false);
    g_writeBudget.store(-1);
    g_fullDiskEperm.store(false);
    g_noLocks.store(false);
    g_endRun.store(false);
    g_everyWrite.store(false);
    g_clusterBytes.store(0);
}

void NoHardLinks::FailWritesAfter(const char* folder, long long bytes, int error)
{
    struct stat info {};
    ::stat(folder, &info);
    g_writeDevice.store(info.st_dev);
    g_writeError.store(error);
    g_writeBudget.store(bytes);
}

void NoHardLinks::FailEveryWriteAfter(const char* folder, long long bytes, int error)
{
    FailWritesAfter(folder, bytes, error);
    g_everyWrite.store(true);
}

void NoHardLinks::AnswerFullDiskWithEperm() { g_fullDiskEperm.store(true); }

void NoHardLinks::EndRunAtRenameOnto(const char* name)
{
    std::snprintf(g_endRunAt, sizeof g_endRunAt, "%s", name);
    g_endRun.store(true);
}

void NoHardLinks::KeepNoLocks() { g_noLocks.store(true); }
void NoHardLinks::TellSizesInClustersOf(const char* folder, long long bytes)
{
    struct stat info {};
    ::stat(folder, &info);
    g_clusterDevice.store(info.st_dev);
    g_clusterBytes.store(bytes);
}

void NoHardLinks::EndProcessAfterWriting(const char* folder, long long bytes)
{
    struct stat info {};
    ::stat(folder, &info);
    g_killDevice.store(info.st_dev);
    g_bytesBeforeKill.store(bytes);
}

int NoHardLinks::Refused() { return g_refusedCalls.load(); }

BeforeRenameOnto::BeforeRenameOnto(std::string name, std::function<void()> step, int rename)
{
    std::lock_guard lock(g_renameMutex);
    g_renameName = std::move(name);
    g_renameStep = std::move(step);
    g_renamesToCome = rename;
    g_renameRan.store(false);
    g_renameArmed.store(true);
}

BeforeRenameOnto::~BeforeRenameOnto()
{
    std::lock_guard lock(g_renameMutex);
    g_renameArmed.store(false);
    g_renameStep = nullptr;
}

bool BeforeRenameOnto::Ran() const { return g_renameRan.load(); }

} // namespace QV::Test

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto next = NextNamed<Rename>("renameat2");
    BeforeRename(to);
    // FUSE's kernel side answers a rename with flags this way when the file
    // system's driver has no such rename.
    if (flags != 0 && g_noHardLinks.load())
        return Refuse(EINVAL);
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to)
{
    using Link = int (*)(const char*, const char*);
    static const auto next = NextNamed<Link>("link");
    return g_noHardLinks.load() ? Refuse(EPERM) : next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    using LinkAt = int (*)(int, const char*, int, const char*, int);
    static const auto next = NextNamed<LinkAt>("linkat");
    return g_noHardLinks.load() ? Refuse(EPERM) : next(fromFolder, from, toFolder, to, flags);
}

// fusefat refuses a cut to the size a file already has, and reserves no room.
extern "C" int ftruncate(int file, off_t size)
{
    using Truncate = int (*)(int, off_t);
    static const auto next = NextNamed<Truncate>("ftruncate");
    struct stat info {};
    if (g_noHardLinks.load() && RealFileStatus(file, &info) == 0 && info.st_size == size)
        return Refuse(EPERM);
    return next(file, size);
}

extern "C" int fallocate(int file, int mode, off_t offset, off_t length)
{
    using Allocate = int (*)(int, int, off_t, off_t);
    static const auto next = NextNamed<Allocate>("fallocate");
    return g_noHardLinks.load() ? Refuse(EOPNOTSUPP) : next(file, mode, offset, length);
}

namespace {

// A write the stand-in has a say in: one to a regular file, while a scope or
// the end of the run after so many bytes is set. It is passed on from here,
// and ThreadSanitizer takes it for this file's: such writes are the tested
// code's own, to the files of the test's folder.
ssize_t StandInWrite(int file, const void* buffer, size_t count)
{
    const auto next = NextWrite();
    struct stat info {};
    if (g_bytesBeforeKill.load() >= 0 && RealFileStatus(file, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_dev == g_killDevice.load()) {
        const ssize_t written = next(file, buffer, count);
        if (written > 0 && g_bytesBeforeKill.fetch_sub(written) <= written)
            ::raise(SIGKILL);
        return written;
    }
    if (!g_noHardLinks.load() || count == 0 || RealFileStatus(file, &info) != 0 || !S_ISREG(info.st_mode))
        return next(file, buffer, count);
    const long long budget = info.st_dev == g_writeDevice.load() ? g_writeBudget.load() : -1;
    const off_t position = ::lseek(file, 0, SEEK_CUR);
    // Only what lies past the end needs new room; on a medium gone bad every
    // byte counts.
    const long long end = position < 0 ? 0 : position + static_cast<long long>(count);
    const long long start = g_everyWrite.load() ? std::max<long long>(0, position) : info.st_size;
    const long long growth = std::max<long long>(0, end - start);
    // Past the limit nothing more goes; a write across it writes up to it
    // (old bytes within the file included) and the next one fails.
    if (budget >= 0 && growth > budget && position >= start + budget)
        return Refuse(g_writeError.load());
    const size_t allowed = budget >= 0 && growth > budget ? static_cast<size_t>(start + budget - position) : count;
    const ssize_t written = next(file, buffer, allowed);
    if (written < 0 && errno == ENOSPC && g_fullDiskEperm.load())
        return Refuse(EPERM);
    if (written > 0 && budget > 0) {
        const long long from = std::max<long long>(start, position);
        const long long grown = std::max<long long>(0, position + written - from);
        g_writeBudget.fetch_sub(std::min(grown, budget));
    }
    return written;
}

} // namespace

// Which function takes a write: most go to the library's own at once.
extern "C" [[gnu::visibility("hidden")]] void* QvTestWriteTaker(int file, const void*, size_t count)
{
    const bool killing = g_bytesBeforeKill.load() >= 0;
    if (!killing && (!g_noHardLinks.load() || count == 0))
        return reinterpret_cast<void*>(NextWrite());
    struct stat info {};
    if (RealFileStatus(file, &info) != 0 || !S_ISREG(info.st_mode))
        return reinterpret_cast<void*>(NextWrite());
    return reinterpret_cast<void*>(&StandInWrite);
}
QV_TEST_PASS_ON(ssize_t, write, (int file, const void* buffer, size_t count), (file, buffer, count),
                QvTestWriteTaker)

extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto next = NextNamed<Rename>("rename");
    BeforeRename(to);
    const char* slash = std::strrchr(to, '/');
    const char* last = slash != nullptr ? slash + 1 : to;
    if (g_noHardLinks.load() && g_endRun.load() && std::strcmp(last, g_endRunAt) == 0)
        ::_exit(0);
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const auto next = NextNamed<Rename>("renameat");
    BeforeRename(to);
    return next(fromFolder, from, toFolder, to);
}

extern "C" int flock(int file, int operation)
{
    using Lock = int (*)(int, int);
    static const auto next = NextNamed<Lock>("flock");
    return g_noHardLinks.load() && g_noLocks.load() ? Refuse(ENOLCK) : next(file, operation);
}

namespace {

// The size of a regular file on the file system whose sizes are told in
// clusters, while that is set; as with StandInWrite, the call counts as this
// file's.
int StandInFileStatus(int file, struct stat* info)
{
    const int result = NextFileStatus()(file, info);
    const long long cluster = g_clusterBytes.load();
    if (result == 0 && g_noHardLinks.load() && cluster > 0 && S_ISREG(info->st_mode) &&
        info->st_dev == g_clusterDevice.load())
        info->st_size = (info->st_size + cluster - 1) / cluster * cluster;
    return result;
}

} // namespace

// Which function takes an fstat: most go to the library's own at once.
extern "C" [[gnu::visibility("hidden")]] void* QvTestFileStatusTaker(int file, struct stat*)
{
    struct stat info {};
    if (g_noHardLinks.load() && g_clusterBytes.load() > 0 && RealFileStatus(file, &info) == 0 &&
        S_ISREG(info.st_mode) && info.st_dev == g_clusterDevice.load())
        return reinterpret_cast<void*>(&StandInFileStatus);
    return reinterpret_cast<void*>(NextFileStatus());
}
QV_TEST_PASS_ON(int, fstat, (int file, struct stat* info), (file, info), QvTestFileStatusTaker)
