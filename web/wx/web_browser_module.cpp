/*
 * Loads the web views' module on demand and keeps its interface in a global that later calls
 * reuse.
 */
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

} // namespace

IWebBrowserModule& WebBrowserModule()
{
    // A load that throws leaves the pointer null, so the next call tries again.
    if (g_webBrowserModule == nullptr)
        g_webBrowserModule = &Platform::LoadProgramModule<IWebBrowserModule>(
            kWebBrowserModuleName, kBuildFolderWebModule, kWebBrowserModuleEntry, kWebBrowserModuleVersion,
            "The web view");
    return *g_webBrowserModule;
}

int WebSchemeCallsOffUiThread()
{
    // Asks without loading, so reading the count never brings WebKit in.
    return g_webBrowserModule != nullptr ? g_webBrowserModule->WebSchemeCallsOffUiThread() : 0;
}

} // namespace QV
