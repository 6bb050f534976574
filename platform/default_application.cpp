/*
 * Sorts a target into web address, showable file or refusal, and hands the first two to GIO as a
 * URI. OpenWithDefaultApplication classifies the target itself, so a caller need not do so first.
 * The file system is asked at each call and nothing is remembered between calls. A failure is
 * logged and, where the caller wants it, returned as text.
 */
#include "platform/default_application.h"

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// Content types whose default handler runs them (or installs them) rather than
// showing them; their subtypes count too.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/vnd.appimage",
    "application/x-java-archive",
    "application/java-archive",
};

bool IsRunnable(const char* contentType)
{
    for (const char* runnable : kRunnableTypes)
        if (g_content_type_is_a(contentType, runnable))
            return true;
    return false;
}

// The file of a path or file: address, or null.
GObjectPtr<GFile> FileOf(const std::string& target)
{
    // A plain path has no scheme, so this is null and the text is taken as a path, a relative one
    // from the current folder. Any scheme other than file gives no file at all.
    GCharPtr scheme(g_uri_parse_scheme(target.c_str()));
    if (scheme) {
        if (g_ascii_strcasecmp(scheme.get(), "file") != 0)
            return nullptr;
        return GObjectPtr<GFile>(g_file_new_for_uri(target.c_str()));
    }
    return GObjectPtr<GFile>(g_file_new_for_path(target.c_str()));
}

bool IsSafeToOpen(GFile* file)
{
    // The query follows links, so a link is judged by what it points to: a link to a program
    // counts as a program. A missing or unreadable target gives no info and is refused.
    GObjectPtr<GFileInfo> info(g_file_query_info(file,
                                                 G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info)
        return false;
    switch (g_file_info_get_file_type(info.get())) {
    case G_FILE_TYPE_DIRECTORY:
        return true;
    case G_FILE_TYPE_REGULAR: {
        const char* contentType = g_file_info_get_content_type(info.get());
        // A file whose type cannot be told is refused like a runnable one.
        return contentType != nullptr && !IsRunnable(contentType);
    }
    default:
        return false;  // devices, sockets, pipes
    }
}

bool IsWebAddress(const std::string& target)
{
    GCharPtr scheme(g_uri_parse_scheme(target.c_str()));
    return scheme && (g_ascii_strcasecmp(scheme.get(), "http") == 0 || g_ascii_strcasecmp(scheme.get(), "https") == 0);
}

// What a message may say of a web address: its query and fragment can carry
// credentials (a signed request, a token), so they are left out.
std::string ShownAddress(const std::string& target)
{
    // Without either mark find_first_of gives npos, and substr then keeps the whole address.
    return IsWebAddress(target) ? target.substr(0, target.find_first_of("?#")) : target;
}

} // namespace

OpenTarget ClassifyOpenTarget(std::wstring_view target)
{
    const std::string text = WideToUtf8(target);
    if (text.empty())
        return OpenTarget::Refused;
    // Tested before FileOf, which gives null for http and https and would turn them into refusals.
    if (IsWebAddress(text))
        return OpenTarget::WebAddress;
    GObjectPtr<GFile> file = FileOf(text);
    return file && IsSafeToOpen(file.get()) ? OpenTarget::File : OpenTarget::Refused;
}

bool OpenWithDefaultApplication(std::wstring_view target, std::wstring* failure)
{
    const std::string text = WideToUtf8(target);
    // Logs the reason, stores it when asked, and returns false so that a caller can return its
    // result directly.
    const auto fail = [&](const std::string& why) {
        g_message("%s", why.c_str());
        if (failure != nullptr)
            *failure = Utf8ToWide(why);
        return false;
    };
    std::string uri;
    switch (ClassifyOpenTarget(target)) {
    case OpenTarget::WebAddress:
        uri = text;
        break;
    case OpenTarget::File:
        // FileOf cannot be null here, since the same text was just classified as a file. The URI
        // is absolute and escaped, a space in the path becoming %20.
        uri = GCharPtr(g_file_get_uri(FileOf(text).get())).get();
        break;
    case OpenTarget::Refused: {
        // The file is looked up again only to word the message: a missing file is told apart from
        // one that exists but is refused. An empty target has no file and gets the general
        // message.
        GObjectPtr<GFile> file = text.empty() || IsWebAddress(text) ? nullptr : FileOf(text);
        if (file && !g_file_query_exists(file.get(), nullptr))
            return fail(text + " cannot be shown: it does not exist.");
        return fail(text + " is not opened: it is neither a web address nor a file or folder that is safe to show.");
    }
    }
    GErrorHolder error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.Out())) {
        const bool web = IsWebAddress(uri);
        // This text reaches the log as well as the user. A file is shown as the caller gave it,
        // not as its escaped URI.
        const std::string shown = web ? ShownAddress(uri) : text;
        // GIO says only "Operation not supported" when no program takes the scheme.
        GCharPtr scheme(g_uri_parse_scheme(uri.c_str()));
        // Asked only after the launch has failed, to tell a desktop without any browser from a
        // browser that did not start.
        if (web && !GObjectPtr<GAppInfo>(g_app_info_get_default_for_uri_scheme(scheme.get())))
            return fail("No web browser is set up on this computer to show " + shown + ".");
        return fail(std::string(web ? "No web browser" : "No program") + " could be started to show " + shown +
                    ": " + error.Message("the desktop has none for it") + ".");
    }
    return true;
}

} // namespace QV::Platform
