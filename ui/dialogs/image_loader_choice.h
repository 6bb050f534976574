// What a dialog's choice of output image format decides, apart from its
// window: the list of the formats that can be written (in the registry's key
// order, "<extension> - <title>"), which entry the saved choice selects, the
// loader of the chosen format with the options it keeps, and where the choice
// is stored: the value "Loader" of a settings section ("Capture" for screen
// captures and scans), the loader's own options in a subsection named by the
// format's key. CImageLoaderDlgImpl (ui/wx) shows it.
#pragma once

#include <string>
#include <vector>

#include "base/referenced.h"
#include "formats/image_loader.h"
#include "formats/image_loader_registry.h"

namespace QV {

class ImageLoaderChoice {
public:
    struct Entry {
        std::wstring text;
        IImageLoaderFactory* factory;  // owned by the registry
    };

    // The registry outlives the choice. `section` is under the program's
    // settings key.
    explicit ImageLoaderChoice(const ImageLoaderRegistry& registry, std::wstring section = L"Capture");

    const std::wstring& GetSection() const { return m_section; }

    // The section's "Loader" value from the settings; empty when missing.
    void ReadSavedKey();
    void SetSavedKey(std::wstring key) { m_savedKey = std::move(key); }
    const std::wstring& GetSavedKey() const { return m_savedKey; }

    // Empties the list and the selected index (0), then lists the registry's
    // formats. The selected index becomes the saved format's entry when it is
    // listed; else it stays 0, the first entry.
    bool FillLoaderList();
    // Lists a writable format (flag 0x80) at the end; others are skipped.
    bool AddLoaderItem(IImageLoaderFactory* factory);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    int GetSelectedIndex() const { return m_selected; }
    // Null for an index outside the list (an empty list has none).
    IImageLoaderFactory* GetFactory(int index) const;
    // The format at the index has an options dialog (flag 0x200).
    bool HasOptions(int index) const;

    // Makes the entry at the index current and its loader exist, with the
    // options stored under the section; a change of format drops the loader of
    // the former one. Nothing for an index outside the list.
    void EnsureLoader(int index);
    IImageLoader* GetLoader() const { return m_loader.get(); }
    IImageLoaderFactory* GetCurrentFactory() const { return m_factory; }

    // The current format's options dialog; the loader keeps what the user chose.
    void ShowFormatOptions(int index);
    // Stores "Loader" = the format's key and the loader's options in the
    // section; false when the list is empty or the settings cannot be written.
    bool SaveLoaderChoice(int index);
    // Stores only the current loader's options in the section's subsection of
    // its format; false without a loader or when they cannot be written.
    bool SaveLoaderOptions() const;

private:
    // The loader's options, and the format's key as "Loader" when `withKey`.
    bool WriteLoaderChoice(bool withKey) const;

    const ImageLoaderRegistry& m_registry;
    std::wstring m_section;
    std::wstring m_savedKey;
    std::vector<Entry> m_entries;
    int m_selected = 0;
    IImageLoaderFactory* m_factory = nullptr;
    RefPtr<IImageLoader> m_loader;
};

} // namespace QV
