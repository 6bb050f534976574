// Scoped owners for what GLib, GObject and GIO hand out: objects, strings,
// string arrays, key files, checksums and errors. Every platform/*.cpp that
// calls GLib holds its results in these rather than freeing them by hand.
// Included only by platform/*.cpp.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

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
template <typename T>
using GMemoryPtr = std::unique_ptr<T, GFreeDeleter>;

// A NULL-terminated array of strings (g_key_file_get_groups and the like).
struct GStrvDeleter {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvDeleter>;

struct GKeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileDeleter>;

struct GChecksumDeleter {
    void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};
using GChecksumPtr = std::unique_ptr<GChecksum, GChecksumDeleter>;

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GMainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

// The out-parameter of a GLib call; frees the error when it goes.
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
    bool Matches(GQuark domain, int code) const { return m_error != nullptr && g_error_matches(m_error, domain, code); }
    bool Is(GIOErrorEnum code) const { return Matches(G_IO_ERROR, code); }
    // The error's text; `none` when there is no error.
    std::string Message(const char* none = "") const { return m_error != nullptr ? m_error->message : none; }

private:
    void Clear() { g_clear_error(&m_error); }

    GError* m_error = nullptr;
};

} // namespace QV::Platform
