#include "platform/app_launch.h"

#include <gio/gdesktopappinfo.h>

#include "platform/glib_holders.h"
#include "platform/text.h"

namespace QV::Platform {

bool LaunchApplicationWithFile(const std::string& desktopId, const std::wstring& path)
{
    const GObjectPtr<GDesktopAppInfo> application(desktopId.starts_with('/')
                                                      ? g_desktop_app_info_new_from_filename(desktopId.c_str())
                                                      : g_desktop_app_info_new(desktopId.c_str()));
    if (!application) {
        g_message("Cannot open with %s: no such application is installed", desktopId.c_str());
        return false;
    }
    // The bytes on disk, so that a name that is not valid UTF-8 reaches the
    // program intact; a location that is no local file goes as its URI.
    const std::string name = WideToFileName(path);
    const GObjectPtr<GFile> file(g_file_new_for_commandline_arg(name.c_str()));
    GList files{file.get(), nullptr, nullptr};
    GErrorHolder error;
    if (!g_app_info_launch(G_APP_INFO(application.get()), &files, nullptr, error.Out())) {
        g_message("Cannot open %s with %s: %s", name.c_str(), desktopId.c_str(), error.Message("not started").c_str());
        return false;
    }
    return true;
}

} // namespace QV::Platform
