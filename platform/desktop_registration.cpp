/*
 * Writes and removes the files in the user's data folder that announce a program to the desktop, a
 * D-Bus service file and a MIME package, and has the desktop's tools index them. The path
 * functions and the installers build on the same helpers, so a returned path names the file that
 * was installed and suits RemoveRegistrationFile. Installing or removing leaves the indexes alone,
 * so UpdateDesktopDatabases belongs after a change to MIME packages or desktop entries. Failures
 * are logged and come back as false.
 */
#include "platform/desktop_registration.h"

#include <cerrno>

#include <glib/gstdio.h>

#include "platform/file_association.h"
#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr const char* kServiceGroup = "D-BUS Service";

// XDG_DATA_HOME, or .local/share in the home folder when that is not set; no administrator rights
// are needed there.
std::string DataHome() { return g_get_user_data_dir(); }

std::string ServiceFileNative(const std::string& busName)
{
    return DataHome() + "/dbus-1/services/" + busName + ".service";
}

std::string MimePackageNative(const std::string& package) { return DataHome() + "/mime/packages/" + package + ".xml"; }

// Written aside and moved into place, after its folder is made.
bool WriteWhole(const std::string& path, const std::string& text)
{
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    // Succeeds when the folder is already there. The mode counts only for folders made now, which
    // are private to the user.
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        g_message("%s not written: its folder cannot be made: %s", path.c_str(), g_strerror(errno));
        return false;
    }
    GErrorHolder error;
    // A failed write leaves an earlier file as it was, and a reader finds either the old text or
    // the new one, not a part.
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), error.Out())) {
        g_message("%s not written: %s", path.c_str(), error.Message().c_str());
        return false;
    }
    return true;
}

bool RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the call. The cast only suits the
    // argument type of g_spawn_sync, which does not change the texts.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    GErrorHolder error;
    gint status = 0;
    // Waits for the tool to end, so the index is up to date on return. The program is found
    // through PATH and gets its arguments without a shell; its standard output is dropped.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, error.Out())) {
        g_message("%s cannot run: %s", argv[0], error.Message().c_str());
        return false;
    }
    // The spawn counts as successful once the tool has run; a non-zero exit code or a death by
    // signal shows only here.
    if (!g_spawn_check_wait_status(status, error.Out())) {
        g_message("%s failed: %s", argv[0], error.Message().c_str());
        return false;
    }
    return true;
}

} // namespace

std::wstring BusServiceFilePath(const std::string& busName) { return FileNameToWide(ServiceFileNative(busName)); }

bool InstallBusServiceFile(const std::string& busName, const std::wstring& executable,
                           const std::vector<std::string>& arguments)
{
    const std::string program = WideToFileName(executable);
    // A file name may hold any bytes, but a key file holds UTF-8 text, so such a path could not be
    // written faithfully.
    if (program.empty() || !g_utf8_validate(program.c_str(), static_cast<gssize>(program.size()), nullptr)) {
        g_message("No service file written: the program's path is not UTF-8 text");
        return false;
    }
    // The bus reads the file as a key file (escapes undone) and then splits
    // the Exec line as a shell would, without field codes: quoted as in a
    // desktop entry, but '%' stays single.
    std::string exec = QuoteExecArgument(program, false);
    // Each argument is quoted by itself, so that one with a space in it stays one argument.
    for (const std::string& argument : arguments)
        exec += " " + QuoteExecArgument(argument, false);
    GKeyFilePtr service(g_key_file_new());
    // The bus starts the service by this name, so it has to be the name the program takes on the
    // bus.
    g_key_file_set_string(service.get(), kServiceGroup, "Name", busName.c_str());
    g_key_file_set_string(service.get(), kServiceGroup, "Exec", exec.c_str());
    gsize length = 0;
    GCharPtr text(g_key_file_to_data(service.get(), &length, nullptr));
    return WriteWhole(ServiceFileNative(busName), std::string(text.get(), length));
}

std::wstring MimePackagePath(const std::string& package) { return FileNameToWide(MimePackageNative(package)); }

bool InstallMimePackage(const std::string& package, const std::string& xml)
{
    return WriteWhole(MimePackageNative(package), xml);
}

bool RemoveRegistrationFile(const std::wstring& path)
{
    const std::string native = WideToFileName(path);
    // A file that is already gone counts as removed, so removal can be repeated.
    if (g_remove(native.c_str()) == 0 || errno == ENOENT)
        return true;
    g_message("%s not removed: %s", native.c_str(), g_strerror(errno));
    return false;
}

bool UpdateDesktopDatabases()
{
    // A folder that was never made has nothing to index.
    const std::string mimeFolder = DataHome() + "/mime";
    // The tool takes the mime folder itself, but it is the packages folder inside that shows
    // whether there is anything to index.
    const bool mime = !g_file_test((mimeFolder + "/packages").c_str(), G_FILE_TEST_IS_DIR) ||
                      RunTool({"update-mime-database", mimeFolder});
    const std::string applications = DataHome() + "/applications";
    const bool desktop = !g_file_test(applications.c_str(), G_FILE_TEST_IS_DIR) ||
                         RunTool({"update-desktop-database", applications});
    // Both results are worked out before they are joined, so a failure of the first tool does not
    // keep the second from running.
    return mime && desktop;
}

} // namespace QV::Platform
