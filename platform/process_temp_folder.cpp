#include "platform/process_temp_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

namespace fs = std::filesystem;

// Removes the folders of the prefix whose processes have ended.
void RemoveStaleFolders(const fs::path& temp, const std::string& prefix)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temp, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.is_symlink(error) || !entry.is_directory(error))
            continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str() + prefix.size()));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), error);
    }
}

// A directory of ours, not a link put in its place.
bool IsOwnFolder(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Every folder this process made, removed when the process ends.
class ProcessFolders {
public:
    ~ProcessFolders()
    {
        std::error_code error;
        for (const auto& [prefix, folders] : m_folders)
            for (const fs::path& folder : folders)
                fs::remove_all(folder, error);
    }

    std::wstring Get(const std::string& prefix)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const fs::path temp(WideToFileName(GetTempPath()));
        std::vector<fs::path>& made = m_folders[prefix];
        if (!made.empty() && made.back().parent_path() == (temp / prefix).parent_path() && IsOwnFolder(made.back()))
            return FileNameToWide(made.back().string());
        RemoveStaleFolders(temp, prefix);
        std::string pattern = (temp / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return {};
        made.emplace_back(pattern);
        return FileNameToWide(pattern);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::vector<fs::path>> m_folders;
};

} // namespace

std::wstring ProcessTempFolder(const std::string& prefix)
{
    static ProcessFolders folders;
    return folders.Get(prefix);
}

} // namespace QV::Platform
