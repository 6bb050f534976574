// A second account for tests of what the program makes of files that someone
// else made: a step run in a forked child whose user and group ids are all
// those of "nobody". Only root can change its ids; elsewhere a test asks
// WhyNoOtherAccount() and skips with the reason it gives.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace QV::Test {

inline constexpr uid_t kOtherAccount = 65534;

// Empty when a step can run as the other account; else why it cannot.
inline std::string WhyNoOtherAccount()
{
    if (::geteuid() == 0)
        return {};
    return "acting as a second account needs root (the tests run as uid " + std::to_string(::geteuid()) + ")";
}

// Runs `step` in a child process as the other account; true when the ids
// could be changed and the step answered true. The child ends without
// running the parent's handlers or flushing its streams.
inline bool AsOtherAccount(const std::function<bool()>& step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool done = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) == 0 &&
                          ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) == 0 && step();
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes `folder` with `mode` (01777 as /tmp, 0777, 02775 with the group set
// to the other account's), its parent opened for the other account to pass
// through (search only, nothing taken away); empty when the other account can
// then make files in it, else why not.
inline std::string ShareWithOtherAccount(const std::filesystem::path& folder, mode_t mode)
{
    if (std::string why = WhyNoOtherAccount(); !why.empty())
        return why;
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    // Only search is added: the parent may be the temporary folder itself.
    if (struct stat parent {}; ::stat(folder.parent_path().c_str(), &parent) == 0)
        ::chmod(folder.parent_path().c_str(), (parent.st_mode & 07777) | S_IXGRP | S_IXOTH);
    if ((mode & S_IWGRP) != 0)
        static_cast<void>(::chown(folder.c_str(), static_cast<uid_t>(-1), kOtherAccount));
    if (::chmod(folder.c_str(), mode) != 0)
        return "cannot set the mode of " + folder.string();
    if (!AsOtherAccount([&] { return ::access(folder.c_str(), W_OK | X_OK) == 0; }))
        return "the other account cannot reach " + folder.string();
    return {};
}

} // namespace QV::Test
