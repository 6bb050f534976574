// What the save dialog decides, apart from its window: the filter list of the
// writable formats, the chosen filter position and its default extension, the
// name box text that follows a change of type, whether the type has options,
// and its description. CImageFileDialog (formats/wx) owns one and shows what
// it answers; tests drive it without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/load_any.h"
#include "imaging/image.h"

// The name box text once a type with `extension` (its default extension, case
// kept) is chosen: the file name of `path` without folder, a dot and the new
// extension ("/photos/a.jpg" with "PNG" gives "a.PNG"). Nothing when the name
// has no extension (or no new extension is given): such a name is left as
// the user typed it.
std::optional<std::wstring> NameForFileType(std::wstring_view path, std::wstring_view extension);

class ImageFileDialogModel {
public:
    // The position before SetImage chooses one.
    static constexpr int kInitialFilterPosition = 3;

    // The registry outlives the model. The filter list is built at once.
    ImageFileDialogModel(const ImageLoaderRegistry& registry, std::wstring initialName);

    CLoadAny& GetLoadAny() { return m_loadAny; }
    // The filter list as the toolkit's wildcard: "display|patterns|..." in
    // filter order.
    std::wstring GetWildcard();
    // 1-based, as the filter list counts.
    int GetFilterPosition() const { return m_position; }

    // Starts on the type the image was read with, or on JPEG when that format
    // is unknown or cannot be written; keeps a copy of the image (pages
    // shared) for the options dialog's preview.
    void SetImage(const QV::Image& image);
    const QV::Image& GetImage() const { return m_image; }

    // The initial name with an extension of the current position (folder and
    // name kept; a name without extension gains the default one). A name
    // whose extension is already one of the format's keeps it as it is
    // ("a.jpg" stays, not "a.JPG"); another extension gives way to the default
    // one, lower-cased when the name's own was ("scan.psd" gives "scan.jpg").
    std::wstring GetInitialName();

    // What the dialog shows after the user chose the type at `position`, given
    // the name box text: a name with an extension gets the type's default one
    // ("a.jpg" becomes "a.PNG"), unless its extension is already the type's.
    struct TypeView {
        std::optional<std::wstring> name;  // the new name box text, if it changes
        std::wstring extension;            // the dialog's default extension
        bool optionsEnabled = false;       // the format has an options dialog
        std::wstring description;          // empty for an unknown format
    };
    TypeView OnTypeChange(int position, std::wstring_view nameBox);

    // The default extension of the type last chosen.
    const std::wstring& GetSelectedExtension() const { return m_extension; }
    // The key of the format last chosen: what to save with, since formats
    // may share an extension (the ASCII and the raw PBM).
    const std::wstring& GetSelectedFormat() const { return m_key; }
    // The chosen path, and the format it is saved in. A typed extension of a
    // listed format chooses that format (the format chosen in the list when
    // it has the extension too), so that "copy.png" typed over the JPEG entry
    // is written as PNG. A name with no extension, or one that names no
    // writable format, gets the chosen type's default extension added; but
    // not when a file of the longer name exists, since the chooser asked
    // before replacing only the name it was given.
    std::wstring CompletePath(std::wstring_view path);

    // The chosen format's options dialog over the kept image; options the user
    // confirms stay in this model's front end until it is destroyed.
    bool ShowOptions();
    // The user confirmed a format's options: the image is to be encoded with
    // them rather than written from a kept copy of its original file.
    bool AreOptionsConfirmed() const { return m_optionsConfirmed; }

private:
    void ChoosePosition(int position);
    // The extension of `name` is one of the format's at `position` (any case).
    bool HasExtensionOf(std::wstring_view name, int position);

    CLoadAny m_loadAny;
    std::wstring m_initialName;
    int m_position = kInitialFilterPosition;
    std::wstring m_extension;
    std::wstring m_key;
    QV::Image m_image;
    bool m_optionsConfirmed = false;
};
