#include "shellmenu/helper.h"

#include <dlfcn.h>
#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "shellmenu/beep.h"
#include "shellmenu/helper_arguments.h"
#include "shellmenu/registration.h"
#include "shellmenu/viewer_service.h"

namespace Corvexmenu {
namespace {

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "corvexmenu-open: %s\n", message.c_str());
}

// The helper links no toolkit: for the one beep it loads GTK 3's GDK, which
// desktops that run Dolphin or Nemo have, and opens the default display.
void BeepThroughGdk()
{
    void* gdk = dlopen("libgdk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (gdk == nullptr)
        return;
    using InitCheck = int (*)(int*, char***);
    const auto initCheck = reinterpret_cast<InitCheck>(dlsym(gdk, "gdk_init_check"));
    if (initCheck != nullptr && initCheck(nullptr, nullptr))
        Beep();
}

int Call(const HelperCommand& command)
{
    // A path that is not there is answered here: the viewer is not started
    // for a call it could only refuse.
    struct stat information {};
    if (::stat(command.path.c_str(), &information) != 0) {
        PrintError(command.path + ": " + g_strerror(errno));
        BeepThroughGdk();
        return kHelperFailed;
    }
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    CallOutcome outcome = CallOutcome::Unreachable;
    std::string error;
    CallViewer(command.method, command.path, [&](CallOutcome how, const std::string& why) {
        outcome = how;
        error = why;
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    if (outcome == CallOutcome::Delivered)
        return kHelperDone;
    PrintError((outcome == CallOutcome::Refused ? "the viewer refused: " : "cannot reach the viewer: ") + error);
    BeepThroughGdk();
    return kHelperFailed;
}

// The extension is the one built beside the helper.
RegistrationPlaces Places(const std::string& extensionFolder)
{
    g_autoptr(GError) error = nullptr;
    g_autofree char* helper = g_file_read_link("/proc/self/exe", &error);
    if (helper == nullptr)
        throw RegistrationError(std::string("cannot find the helper's own path: ") + error->message);
    g_autofree char* folder = g_path_get_dirname(helper);
    g_autofree char* module = g_build_filename(folder, kModuleFileName, nullptr);
    return RegistrationPlaces{extensionFolder, g_get_user_data_dir(), module, helper};
}

} // namespace

int RunHelper(const std::vector<std::string>& args, const std::string& extensionFolder)
{
    HelperCommand command;
    try {
        command = ParseHelperArguments(args);
    } catch (const UsageError& error) {
        PrintError(error.what());
        std::fprintf(stderr, "%s\n", kHelperUsage);
        return kHelperBadUsage;
    }
    if (command.kind == HelperCommand::Kind::Call)
        return Call(command);
    try {
        const RegistrationPlaces places = Places(extensionFolder);
        if (command.kind == HelperCommand::Kind::Register)
            Register(places);
        else
            Unregister(places);
    } catch (const RegistrationError& error) {
        PrintError(error.what());
        return kHelperFailed;
    }
    return kHelperDone;
}

} // namespace Corvexmenu
