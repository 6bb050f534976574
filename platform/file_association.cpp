/*
 * Writes the program's desktop entry as a GLib key file, and asks or sets through GIO which
 * application opens a content type. The entry must be installed before SetProgramDefaultForType,
 * which loads it from the same path that InstallProgramDesktopFile writes. Nothing is kept in
 * memory between calls: an older entry's types are read back from disk.
 */
#include "platform/file_association.h"

#include <gio/gdesktopappinfo.h>

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr const char* kEntryGroup = G_KEY_FILE_DESKTOP_GROUP;

std::string ApplicationsFolder() { return std::string(g_get_user_data_dir()) + "/applications"; }

std::string DesktopFileNative() { return ApplicationsFolder() + "/" + kProgramDesktopId; }

// The content types of the entry now at `path`; none when there is none.
std::vector<std::string> ListedMimeTypes(const std::string& path)
{
    GKeyFilePtr entry(g_key_file_new());
    if (!g_key_file_load_from_file(entry.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
        return {};
    gsize count = 0;
    // With the key missing GLib returns no list and count stays 0, so the loop below never reads
    // through a null pointer.
    GStrvPtr types(g_key_file_get_string_list(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, &count, nullptr));
    std::vector<std::string> listed;
    for (gsize i = 0; i < count; ++i)
        listed.emplace_back(types.get()[i]);
    return listed;
}

} // namespace

// With fieldCodes, /opt/50%/a$b becomes "/opt/50%%/a\$b", the quotes included; without it the
// percent sign stays single.
std::string QuoteExecArgument(const std::string& argument, bool fieldCodes)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%' && fieldCodes)
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::wstring ProgramDesktopFilePath() { return FileNameToWide(DesktopFileNative()); }

std::wstring UserMimeAppsListPath() { return FileNameToWide(std::string(g_get_user_config_dir()) + "/mimeapps.list"); }

bool InstallProgramDesktopFile(const std::wstring& executable, const std::vector<std::string>& mimeTypes)
{
    const std::string program = WideToFileName(executable);
    // An entry's text is UTF-8; a program path that is not cannot be named in it.
    if (program.empty() || !g_utf8_validate(program.c_str(), static_cast<gssize>(program.size()), nullptr)) {
        g_message("No desktop entry written: the program's path is not UTF-8 text");
        return false;
    }
    // Starts empty, so keys added by hand to an older entry are lost on a rewrite; only its
    // content types can be carried over.
    GKeyFilePtr entry(g_key_file_new());
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_NAME, "Quorvandale");
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_COMMENT, "View, search and manage images");
    // The %f is added after quoting, so its percent sign is not doubled and it stays a field code.
    // The key file escapes backslashes once more when it stores the value, which is why the quoted
    // text is not escaped twice here.
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          (QuoteExecArgument(program, true) + " %f").c_str());
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_ICON, "image-viewer");
    g_key_file_set_boolean(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_string(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, "Graphics;Viewer;");
    // Has to run before the new text is written, as that replaces the entry the types are read
    // from. A first install without types leaves the key out altogether.
    const std::vector<std::string> types = mimeTypes.empty() ? ListedMimeTypes(DesktopFileNative()) : mimeTypes;
    if (!types.empty()) {
        std::vector<const char*> list;
        for (const std::string& type : types)
            list.push_back(type.c_str());
        g_key_file_set_string_list(entry.get(), kEntryGroup, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, list.data(), list.size());
    }

    const std::string folder = ApplicationsFolder();
    // Succeeds also when the folder is already there; the mode applies only to folders made now.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        g_message("No desktop entry written: %s cannot be made: %s", folder.c_str(), g_strerror(errno));
        return false;
    }
    gsize length = 0;
    GCharPtr text(g_key_file_to_data(entry.get(), &length, nullptr));
    GErrorHolder error;
    // Written aside and moved into place: the desktop never reads half an entry.
    if (!g_file_set_contents(DesktopFileNative().c_str(), text.get(), static_cast<gssize>(length), error.Out())) {
        g_message("No desktop entry written: %s", error.Message().c_str());
        return false;
    }
    return true;
}

std::string DefaultApplicationForType(const std::string& contentType)
{
    GObjectPtr<GAppInfo> application(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
    // The id belongs to the application object and may be null even when an application is found,
    // so it is checked apart and copied into a string of its own.
    const char* id = application ? g_app_info_get_id(application.get()) : nullptr;
    return id != nullptr ? std::string(id) : std::string();
}

bool SetProgramDefaultForType(const std::string& contentType)
{
    // Loaded from its file, not looked up by id: GIO scans the applications
    // folders once, and an entry written since would not be found.
    GObjectPtr<GDesktopAppInfo> program(g_desktop_app_info_new_from_filename(DesktopFileNative().c_str()));
    // Null stands for an entry GIO cannot load as well as for one that is not there.
    if (!program) {
        g_message("%s not made the default for %s: the program's desktop entry is missing", kProgramDesktopId,
                  contentType.c_str());
        return false;
    }
    GErrorHolder error;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(program.get()), contentType.c_str(), error.Out())) {
        g_message("%s not made the default for %s: %s", kProgramDesktopId, contentType.c_str(),
                  error.Message().c_str());
        return false;
    }
    return true;
}

bool IsSpecificContentType(const std::string& contentType)
{
    // The empty string is ruled out before GIO is asked. Comparing through GIO instead of as plain
    // text lets an alias of text/plain match too.
    return !contentType.empty() && !g_content_type_is_unknown(contentType.c_str()) &&
           !g_content_type_equals(contentType.c_str(), "text/plain");
}

} // namespace QV::Platform
