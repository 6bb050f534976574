/*
 * Keeps a save dialog's type list, name box text and chosen format in step. Position, default
 * extension and format key change together through ChoosePosition, which a newly set image, a
 * change of type and a typed extension all reach. The key chosen there then decides whose flags,
 * description and options dialog are used. GetInitialName and CompletePath work from the current
 * position, so their answers depend on what was chosen before the call.
 */
#include "formats/image_file_dialog_model.h"

#include <cwchar>
#include <utility>

#include "base/path_helpers.h"
#include "formats/image_loader.h"
#include "platform/file_handle.h"

std::optional<std::wstring> NameForFileType(std::wstring_view path, std::wstring_view extension)
{
    if (extension.empty() || QV::PathFindExtension(path).empty())
        return std::nullopt;
    std::wstring name(path);
    QV::GetFileTitle(name);
    return name + L"." + std::wstring(extension);
}

ImageFileDialogModel::ImageFileDialogModel(const ImageLoaderRegistry& registry, std::wstring initialName)
    : m_loadAny(registry), m_initialName(std::move(initialName))
{
    // The result is dropped; the call is made so that the filter list exists before positions are
    // looked up in it.
    m_loadAny.GetFilterString();
    m_extension = m_loadAny.GetDefaultExtension(m_position);
    m_key = m_loadAny.GetFormatKey(m_position);
}

std::wstring ImageFileDialogModel::GetWildcard()
{
    std::wstring wildcard;
    // Display text and pattern list alternate, each ended by a NUL; an empty
    // text ends the list.
    for (const wchar_t* part = m_loadAny.GetFilterString(); *part != L'\0'; part += wcslen(part) + 1) {
        // The bar goes between parts only: "A", "*.a", "B", "*.b" give "A|*.a|B|*.b", with none at
        // the end.
        if (!wildcard.empty())
            wildcard += L'|';
        wildcard += part;
    }
    return wildcard;
}

void ImageFileDialogModel::SetImage(const QV::Image& image)
{
    int position = m_loadAny.GetFilterIndex(image.GetLoaderName());
    if (position == -1)
        position = m_loadAny.GetFilterIndex(L"JPG");
    ChoosePosition(position);
    m_image = image;
}

void ImageFileDialogModel::ChoosePosition(int position)
{
    m_position = position;
    m_extension = m_loadAny.GetDefaultExtension(position);
    m_key = m_loadAny.GetFormatKey(position);
}

// The extension of `name` without its dot; empty when it has none.
static std::wstring OwnExtension(std::wstring_view name)
{
    const std::wstring own = QV::PathFindExtension(name);
    // A lone dot gives an empty result too, as substr(1) of a single character is empty.
    return own.empty() ? own : own.substr(1);
}

bool ImageFileDialogModel::HasExtensionOf(std::wstring_view name, int position)
{
    const std::wstring own = OwnExtension(name);
    // Passing the position as the preferred one lets an extension shared by several formats count
    // for the format asked about.
    return !own.empty() && m_loadAny.GetFilterIndexOfExtension(own, position) == position;
}

std::wstring ImageFileDialogModel::GetInitialName()
{
    std::wstring name = m_initialName;
    if (HasExtensionOf(name, m_position))
        return name;
    const std::wstring ownExtension = OwnExtension(name);
    std::wstring extension = m_loadAny.GetDefaultExtension(m_position);
    // One capital is enough to keep the default's case: "scan.Psd" differs from "scan.psd", so
    // "JPG" is not lowered.
    if (!ownExtension.empty() && AsciiLowerCase(ownExtension) == ownExtension)
        extension = AsciiLowerCase(extension);
    QV::ChangeExtension(name, extension);
    return name;
}

ImageFileDialogModel::TypeView ImageFileDialogModel::OnTypeChange(int position, std::wstring_view nameBox)
{
    TypeView view;
    view.extension = m_loadAny.GetDefaultExtension(position);
    // A name that already has one of the type's extensions keeps it and its
    // case ("scan.jpg" stays when the dialog opens on JPEG).
    if (!HasExtensionOf(nameBox, position))
        view.name = NameForFileType(nameBox, view.extension);
    // Must precede the flags and description below, which go by the m_key that this call replaces.
    ChoosePosition(position);
    view.optionsEnabled = (m_loadAny.GetFormatFlags(m_key) & QV::IImageLoaderFactory::FlagOptions) != 0;
    if (const QV::IImageLoaderFactory* factory = m_key.empty() ? nullptr : m_loadAny.FindFactory(m_key))
        view.description = factory->GetDescription();
    return view;
}

std::wstring ImageFileDialogModel::CompletePath(std::wstring_view path)
{
    std::wstring completed(path);
    if (completed.empty())
        return completed;
    const std::wstring typed = QV::PathFindExtension(completed);
    if (!typed.empty()) {
        // The extension still carries its dot, which the lookup does not want; the test above
        // makes substr(1) valid.
        const int position = m_loadAny.GetFilterIndexOfExtension(std::wstring_view(typed).substr(1), m_position);
        if (position != -1) {
            if (position != m_position)
                ChoosePosition(position);
            return completed;
        }
    }
    if (m_extension.empty())
        return completed;
    // A name ending in a lone dot gets the extension after that dot.
    if (typed == L".")
        completed.pop_back();
    // With "PNG" chosen, "photo." becomes "photo.PNG" and an unlisted "photo.xyz" becomes
    // "photo.xyz.PNG".
    completed += L"." + m_extension;
    // The fallback is the path as passed in, so a trailing dot removed above is still there.
    return QV::Platform::PathExists(completed) ? std::wstring(path) : completed;
}

bool ImageFileDialogModel::ShowOptions()
{
    if (!m_loadAny.ShowLoaderOptions(m_key, m_image))
        return false;
    // Nothing here clears the flag, so cancelling later leaves an earlier confirmation standing.
    m_optionsConfirmed = true;
    return true;
}
