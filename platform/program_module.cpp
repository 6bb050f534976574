/*
 * Finds a module's file, loads it and looks up its entry, turning a failure of either step into an
 * exception that names the feature and the file.
 */
#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace QV::Platform {
namespace {

namespace fs = std::filesystem;

fs::path ProgramModulePath(const std::string& fileName, const char* buildFolderPath)
{
    std::error_code error;
    // The link leads to the running executable, whatever the working directory or the command that
    // started it.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path beside = self.parent_path() / fileName;
    if (!error && fs::exists(beside, error))
        return beside;
    if (buildFolderPath != nullptr && fs::exists(buildFolderPath, error))
        return buildFolderPath;
    // Returned though it was not found, so that the loading error names the expected file.
    return beside;
}

} // namespace

void* LoadProgramModuleEntry(const std::string& fileName, const char* buildFolderPath, const char* entryName,
                             const std::string& feature)
{
    const fs::path path = ProgramModulePath(fileName, buildFolderPath);
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error(feature + " cannot be used: its module " + path.string() + " " + why + ".");
    };
    // Never closed: what the module starts (WebKit's context, the TLS
    // library's state) lives as long as the process.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        throw refuse(std::string("could not be loaded (") + (why != nullptr ? why : "no reason given") + ")");
    }
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so the entry is looked up
    // through its own handle.
    void* entry = dlsym(library, entryName);
    if (entry == nullptr)
        throw refuse("has no entry");
    return entry;
}

} // namespace QV::Platform
