#include "web/wx/web_browser_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace QV {
namespace {

namespace fs = std::filesystem;

IWebBrowserModule* g_module = nullptr;

// Beside the program; when the program is a test or a benchmark in the build
// tree, the build folder's module.
fs::path ModulePath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path beside = self.parent_path() / kWebBrowserModuleName;
    if (!error && fs::exists(beside, error))
        return beside;
#ifdef QV_BUILD_FOLDER_WEB_MODULE
    if (fs::exists(QV_BUILD_FOLDER_WEB_MODULE, error))
        return QV_BUILD_FOLDER_WEB_MODULE;
#endif
    return beside;
}

[[noreturn]] void Refuse(const fs::path& path, const std::string& why)
{
    throw std::runtime_error("The web view cannot be shown: its module " + path.string() + " " + why + ".");
}

IWebBrowserModule& Load()
{
    const fs::path path = ModulePath();
    // Kept for the rest of the process: WebKit's context and its threads
    // outlive every view.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        Refuse(path, std::string("could not be loaded (") + (why != nullptr ? why : "no reason given") + ")");
    }
    const auto entry = reinterpret_cast<WebBrowserModuleEntry>(dlsym(library, kWebBrowserModuleEntry));
    if (entry == nullptr)
        Refuse(path, "has no entry");
    IWebBrowserModule* module = entry(kWebBrowserModuleVersion);
    if (module == nullptr)
        Refuse(path, "belongs to another version of the program");
    return *module;
}

} // namespace

IWebBrowserModule& WebBrowserModule()
{
    if (g_module == nullptr)
        g_module = &Load();
    return *g_module;
}

int WebSchemeCallsOffUiThread() { return g_module != nullptr ? g_module->WebSchemeCallsOffUiThread() : 0; }

} // namespace QV
