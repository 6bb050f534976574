/*
 * Translates between GIO and the Win32-style side of the program: GErrors and errno values become
 * the nearest Win32 code, and text becomes a GFile and back. Several causes share one code, so the
 * result suits choosing a reaction, not recovering the original error.
 */
#include "platform/gio_support.h"

#include <cerrno>

#include "platform/text.h"

namespace QV::Platform {

DWORD Win32ErrorFromGError(const GError* error)
{
    // Codes are numbered per domain, so one from another domain could pass for an unrelated
    // G_IO_ERROR.
    if (error == nullptr || error->domain != G_IO_ERROR)
        return ERROR_GEN_FAILURE;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case G_IO_ERROR_PERMISSION_DENIED:
    case G_IO_ERROR_READ_ONLY:
        return ERROR_ACCESS_DENIED;
    case G_IO_ERROR_EXISTS:
        return ERROR_FILE_EXISTS;
    case G_IO_ERROR_NOT_DIRECTORY:
        return ERROR_DIRECTORY;
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ERROR_CANT_RESOLVE_FILENAME;
    case G_IO_ERROR_CANCELLED:
        return ERROR_CANCELLED;
    case G_IO_ERROR_NOT_SUPPORTED:
        return ERROR_NOT_SUPPORTED;
    case G_IO_ERROR_INVALID_ARGUMENT:
    case G_IO_ERROR_INVALID_FILENAME:
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ERROR_INVALID_PARAMETER;
    case G_IO_ERROR_NO_SPACE:
        return ERROR_DISK_FULL;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD Win32ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
        return ERROR_DISK_FULL;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// A null error also gives a failure here, never S_OK.
HRESULT HresultFromGError(const GError* error) { return HRESULT_FROM_WIN32(Win32ErrorFromGError(error)); }

std::wstring FileNameToWide(const char* name)
{
    // A string_view cannot be built from a null pointer.
    if (name == nullptr)
        return {};
    return FileNameToWide(std::string_view(name));
}

GObjectPtr<GFile> FileFromText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    if (text[0] == '/')
        return GObjectPtr<GFile>(g_file_new_for_path(text.c_str()));
    // A relative name such as "photos/a.jpg" has no scheme and is refused here, because
    // g_file_new_for_uri itself never reports failure.
    GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
    if (!scheme)
        return nullptr;
    return GObjectPtr<GFile>(g_file_new_for_uri(text.c_str()));
}

std::wstring FileParseName(GFile* file)
{
    // The path is null for a file with no local one; both forms are among those FileFromText
    // takes.
    GCharPtr path(g_file_get_path(file));
    if (path)
        return FileNameToWide(path.get());
    GCharPtr uri(g_file_get_uri(file));
    return FileNameToWide(uri.get());
}

} // namespace QV::Platform
