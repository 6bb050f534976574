#include "formats/image_file_dialog_model.h"

#include <cwchar>
#include <utility>

#include "base/path_helpers.h"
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
    m_position = position;
    m_extension = m_loadAny.GetDefaultExtension(position);
    m_key = m_loadAny.GetFormatKey(position);
    m_image = image;
}

std::wstring ImageFileDialogModel::GetInitialName()
{
    std::wstring name = m_initialName;
    QV::ChangeExtension(name, m_loadAny.GetDefaultExtension(m_position));
    return name;
}

ImageFileDialogModel::TypeView ImageFileDialogModel::OnTypeChange(int position, std::wstring_view nameBox)
{
    TypeView view;
    view.extension = m_loadAny.GetDefaultExtension(position);
    view.name = NameForFileType(nameBox, view.extension);
    m_position = position;
    m_extension = view.extension;
    m_key = m_loadAny.GetFormatKey(position);
    view.optionsEnabled = (m_loadAny.GetFormatFlags(m_key) & QV::IImageLoaderFactory::FlagOptions) != 0;
    if (const QV::IImageLoaderFactory* factory = m_key.empty() ? nullptr : m_loadAny.FindFactory(m_key))
        view.description = factory->GetDescription();
    return view;
}

std::wstring ImageFileDialogModel::CompletePath(std::wstring_view path) const
{
    std::wstring completed(path);
    if (completed.empty() || m_extension.empty() || !QV::PathFindExtension(completed).empty())
        return completed;
    completed += L"." + m_extension;
    return QV::Platform::PathExists(completed) ? std::wstring(path) : completed;
}

bool ImageFileDialogModel::ShowOptions()
{
    if (!m_loadAny.ShowLoaderOptions(m_key, m_image))
        return false;
    m_optionsConfirmed = true;
    return true;
}
