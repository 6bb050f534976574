// The one entry through which the program reads and writes image files: finds
// the format in the registry by name or extension, else by the stream's first
// two bytes, hands out that format's loader (made once per front end, with its
// options from the settings) and runs it. Also builds the save dialog's list
// of writable formats. Short-lived: one per use or per thread, over the shared
// registry; destroying it saves the options of the loaders it made under
// "Loader\<format key>" in the application's settings.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/referenced.h"
#include "formats/image_loader.h"
#include "formats/image_loader_registry.h"

class CLoadAny {
public:
    // The registry outlives the front end.
    explicit CLoadAny(const ImageLoaderRegistry& registry);
    // Saves the loaders' settings, releases them and frees the filter text.
    virtual ~CLoadAny();
    CLoadAny(const CLoadAny&) = delete;
    CLoadAny& operator=(const CLoadAny&) = delete;

    QV::IImageLoaderFactory* FindFactory(std::wstring_view name) const;
    // The format's capability flags; 0 for an unknown name.
    uint32_t GetFormatFlags(std::wstring_view name) const;
    // The format's loader, made and given its saved options on first use. Owned
    // by this front end; a caller that keeps it takes a reference of its own.
    QV::IImageLoader* GetFactoryLoader(const QV::IImageLoaderFactory& factory);
    // Null for an empty name or an unknown format.
    QV::IImageLoader* GetLoader(std::wstring_view name);

    // Reads with the format the name gives; when there is none, or its loader
    // fails, with the format the stream's first two bytes give (from the start
    // of the stream). The status text says which format decodes. The one place
    // where a loader's failure is caught: an exception it throws (with what is
    // wrong) becomes the status's item error and the answer false, and no
    // other format is tried. A stream no format reads by name or first bytes
    // gives false with "'<file>': Failed to load, possibly not an image or
    // unsupported image type".
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status);
    // False without touching the stream for an empty name, an unknown format or
    // a format that cannot be written; else the loader's result, and false
    // with its text as the item error when the loader throws.
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status);
    // The format's options dialog; false for an empty name or an unknown format.
    // Confirmed options reach the settings when this front end is destroyed.
    bool ShowLoaderOptions(const std::wstring& name, const QV::Image& preview);

    // Opens an existing regular file read-only and reads it, choosing by the
    // path's extension; the sink's Finish follows the read whatever its result.
    // False without calling the sink when the file cannot be opened.
    bool LoadFile(const std::wstring& path, QV::IImageStream& sink, QV::IStatus& status);
    // The date taken that LoadFile would give the image, from the file's
    // metadata alone: the format is chosen as Read chooses it (by the path's
    // extension, else by the first two bytes when that format's loader finds
    // another format's bytes), and its loader reads no pixel
    // (IImageLoader::ReadDateTaken). False when the file cannot be opened,
    // no format reads it, or it holds no date; what a loader throws goes on
    // to the caller.
    bool ReadDateTaken(const std::wstring& path, FILETIME& taken);
    // How the file at the path is encoded, as the format's loader reads it
    // from its headers (IImageLoader::ReadEncoding), for a picture written
    // back in its place; nothing when the file cannot be opened, the format
    // is not known, or its loader finds no such thing there.
    std::optional<QV::SourceEncoding> ReadFileEncoding(const std::wstring& path, std::wstring_view formatKey);
    // LoadFile and Read into the image through a sink that keeps the file's own
    // stream (so that a JPEG can be turned without loss).
    bool LoadImageFile(const std::wstring& path, QV::Image& image, QV::IStatus& status);
    bool ReadImage(const std::wstring& name, QV::IStreamIn& stream, QV::Image& image, QV::IStatus& status);

    // The save dialog's filter text: for each writable format, ascending by
    // display text ("JPG - <title> ( *.jpg;*.jpeg;*.jpe)"), the display text, a
    // NUL, the pattern list, a NUL; one more NUL after the last. Built on the
    // first call, the same buffer afterwards.
    const wchar_t* GetFilterString();
    // The 1-based position of the name's format in the filter list; -1 when the
    // name is unknown or its format is not listed.
    int GetFilterIndex(std::wstring_view name);
    // The default extension of the format at a 1-based filter position; empty
    // for a position outside the list.
    std::wstring GetDefaultExtension(int position);
    // The key of the format at a 1-based filter position (two formats may
    // share a default extension: "PBM" for the ASCII and the raw kind); empty
    // for a position outside the list.
    std::wstring GetFormatKey(int position);
    // The 1-based position of a listed format that has the extension (without
    // its dot, any case): `preferred` when its format has it, else the first
    // such position; -1 when no listed format has it.
    int GetFilterIndexOfExtension(std::wstring_view extension, int preferred = -1);

private:
    // Display text -> (pattern list, format), while the filter list is built.
    using FilterEntries = std::map<std::wstring, std::pair<std::wstring, QV::IImageLoaderFactory*>>;

    bool ReadWith(QV::IImageLoader& loader, const std::wstring& name, QV::IStreamIn& stream,
                  QV::IImageStream& sink, QV::IStatus& status);
    static void AddFilterEntry(FilterEntries& entries, QV::IImageLoaderFactory* factory);
    static void ReportUnsupported(QV::IStreamIn& stream, const std::wstring& name, QV::IStatus& status);
    void SaveLoaderSettings();

    const ImageLoaderRegistry* m_registry;
    // Format key, case kept -> that format's loader.
    std::map<std::wstring, QV::RefPtr<QV::IImageLoader>> m_loaders;
    // A setting as a loader wrote it: its kind, then its value's bytes.
    using SettingValues = std::map<std::wstring, std::vector<uint8_t>, std::less<>>;
    // Format key -> the loader's settings as they were once it was made, so
    // that only the ones that changed are saved: a long-lived front end must
    // not put back what it read over what another saved meanwhile.
    std::map<std::wstring, SettingValues> m_settingsAtStart;
    std::vector<QV::IImageLoaderFactory*> m_filterFormats;
    wchar_t* m_filterText = nullptr;
};

// What a loader's exception says went wrong, as an item's error: its text, and
// an undecodable file's detail after it unless the text is the detail already
// (the helper's failures).
std::wstring LoaderFailureText(const std::exception& error);

// The stream's first two bytes as a little-endian number (the first byte low; a
// byte the stream lacks counts as 0). Reads from the start and leaves the
// stream there.
uint16_t ReadStreamSignature(QV::IStreamIn& stream);
