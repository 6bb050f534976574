// Helpers for tests that touch the file system: a private temporary folder that
// is removed afterwards, whole-file reads and writes, and a scope in which even
// root is held to file permissions (so that read-only folders stay read-only).
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/scoped_env.h"
#include "platform/text.h"

namespace QV::Test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtestXXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Native(const std::string& name) const { return (path / name).string(); }
    std::wstring Wide(const std::string& name) const { return Platform::FileNameToWide(Native(name)); }
    // The names of the files in the folder that match the temporary-file scheme
    // ("QVxxxx.TMP", hidden as ".QVxxxx.TMP" beside a target).
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if ((name.rfind("QV", 0) == 0 || name.rfind(".QV", 0) == 0) && entry.path().extension() == ".TMP")
                names.push_back(name);
        }
        return names;
    }

    std::filesystem::path path;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Drops the capabilities that let root ignore file permissions, for the calling
// thread, until the scope ends. Without them a 0555 folder is read-only for root too.
class PermissionsApply {
public:
    PermissionsApply()
    {
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &m_header, reduced);
    }
    ~PermissionsApply() { ::syscall(SYS_capset, &m_header, m_saved); }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

// Points the user's temporary folder ($TMPDIR) at `folder` until the scope ends.
class TempPathOverride : public ScopedEnv {
public:
    explicit TempPathOverride(const std::filesystem::path& folder) : ScopedEnv("TMPDIR", folder.string()) {}
};

} // namespace QV::Test
