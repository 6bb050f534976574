#include "web/wx/web_browser_module.h"

#include <stdexcept>

#include "platform/program_module.h"

namespace QV {
namespace {

#ifdef QV_BUILD_FOLDER_WEB_MODULE
constexpr const char* kBuildFolderWebModule = QV_BUILD_FOLDER_WEB_MODULE;
#else
constexpr const char* kBuildFolderWebModule = nullptr;
#endif

IWebBrowserModule* g_webBrowserModule = nullptr;

IWebBrowserModule& LoadWebBrowserModule()
{
    const std::string feature = "The web view";
    const auto entry = reinterpret_cast<WebBrowserModuleEntry>(Platform::LoadProgramModuleEntry(
        kWebBrowserModuleName, kBuildFolderWebModule, kWebBrowserModuleEntry, feature));
    IWebBrowserModule* module = entry(kWebBrowserModuleVersion);
    if (module == nullptr)
        throw std::runtime_error(feature + " cannot be used: its module belongs to another version of the program.");
    return *module;
}

} // namespace

IWebBrowserModule& WebBrowserModule()
{
    if (g_webBrowserModule == nullptr)
        g_webBrowserModule = &LoadWebBrowserModule();
    return *g_webBrowserModule;
}

int WebSchemeCallsOffUiThread()
{
    return g_webBrowserModule != nullptr ? g_webBrowserModule->WebSchemeCallsOffUiThread() : 0;
}

} // namespace QV
