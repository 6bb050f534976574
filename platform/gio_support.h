// Scoped owners for GLib/GIO objects and the conversions the GIO-based parts of
// the platform layer share: GIO errors as Win32 codes, on-disk names as wide
// text. Included only by platform/*.cpp.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/win_types.h"

namespace QV::Platform {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer block) const { g_free(block); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// The out-parameter of a GIO call; frees the error when it goes.
class GErrorHolder {
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { Clear(); }

    GError** Out()
    {
        Clear();
        return &m_error;
    }
    const GError* Get() const { return m_error; }
    bool Is(GIOErrorEnum code) const { return m_error != nullptr && g_error_matches(m_error, G_IO_ERROR, code); }
    std::string Message() const { return m_error != nullptr ? m_error->message : std::string(); }

private:
    void Clear()
    {
        if (m_error != nullptr)
            g_error_free(m_error);
        m_error = nullptr;
    }

    GError* m_error = nullptr;
};

// The Win32 error code closest to a GIO error (ERROR_GEN_FAILURE when none fits).
DWORD Win32ErrorFromGError(const GError* error);
HRESULT HresultFromGError(const GError* error);

// On-disk names and paths as text (FileNameToWide of text.h); null gives empty text.
std::wstring FileNameToWide(const char* name);

// An absolute path or a URI; null for anything else.
GObjectPtr<GFile> FileFromText(const std::string& text);

// The path of a native file, else its URI.
std::wstring FileParseName(GFile* file);

} // namespace QV::Platform
