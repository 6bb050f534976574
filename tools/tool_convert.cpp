#include "tools/tool_convert.h"

#include <exception>

#include "base/file.h"
#include "base/path_helpers.h"
#include "folder/folder_item.h"
#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "platform/file_handle.h"
#include "platform/string_table.h"

namespace {

// Where the front end keeps every format's options, under the settings key.
constexpr const wchar_t* kLoaderSection = L"Loader";

constexpr unsigned kFailedToWriteId = 531;

} // namespace

CToolConvert::CToolConvert(FolderState& folderState, const ImageLoaderRegistry& registry)
    : CToolWizard(folderState, registry), m_loadAny(registry), m_formats(registry, kLoaderSection)
{
}

void CToolConvert::Read(QV::IPropertyArchive& archive)
{
    LONG selection = 0;
    if (archive.ReadLong(L"DefaultSelection", selection))
        DefaultSelection = selection;
    archive.ReadBool(L"Recurse", Recurse);
    archive.ReadBool(L"Overwrite", Overwrite);
    archive.ReadBool(L"Folder", WriteToFolder);
    archive.ReadString(L"FolderOut", FolderOut);
}

void CToolConvert::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteLong(L"DefaultSelection", DefaultSelection);
    archive.WriteBool(L"Recurse", Recurse);
    archive.WriteBool(L"Overwrite", Overwrite);
    archive.WriteBool(L"Folder", WriteToFolder);
    archive.WriteString(L"FolderOut", FolderOut);
}

const std::vector<QV::ImageLoaderChoice::Entry>& CToolConvert::FillFormatList()
{
    m_formats.FillLoaderList();
    return m_formats.GetEntries();
}

int CToolConvert::GetListSelection() const
{
    const int count = static_cast<int>(m_formats.GetEntries().size());
    return DefaultSelection >= 0 && DefaultSelection < count ? DefaultSelection : 0;
}

void CToolConvert::CommitFormatChoice(int index)
{
    if (m_formats.GetFactory(index) == nullptr)
        return;
    DefaultSelection = index;
    m_formats.EnsureLoader(index);
}

void CToolConvert::ShowFormatOptions(int index)
{
    CommitFormatChoice(index);
    if (QV::IImageLoader* loader = GetChosenLoader())
        loader->ShowOptionsDialog(QV::Image());
}

bool CToolConvert::SaveLoaderSettings() { return m_formats.SaveLoaderOptions(); }

void CToolConvert::Process(QV::IStatus& status)
{
    // Every output lands beside its source.
    if (Overwrite)
        if (const QV::RefPtr<QV::Folder> folder = GetOpenFolder(); folder != nullptr)
            FolderOut = folder->GetPath();
    ProcessFolderItems(status);
}

bool CToolConvert::ProcessFolder(QV::Folder& folder, QV::IStatus& status)
{
    return ProcessSubFolder(folder, status, true);
}

std::wstring CToolConvert::OutputPath(const std::wstring& name) const
{
    std::wstring path = GetOutputFolder();
    QV::AppendPath(path, name);
    const std::wstring extension = AsciiLowerCase(GetChosenFormat()->GetDefaultExtension());
    if (AsciiLowerCase(QV::PathFindExtension(name)) != L"." + extension)
        QV::ChangeExtension(path, extension);
    return path;
}

bool CToolConvert::ProcessFile(QV::FolderItem& item, QV::IStatus& status)
{
    QV::Image image;
    if (!LoadItemImage(item, m_loadAny, image, status))
        return true;
    QV::IImageLoader* loader = GetChosenLoader();
    if (loader == nullptr) {
        ItemDone(QV::Platform::LoadString(kFailedToWriteId));
        return false;
    }
    // A JPEG read unchanged would otherwise be copied from its file as it was,
    // not encoded with the options chosen for the conversion.
    std::erase_if(image.MetaData, [](const QV::MetaData& entry) { return entry.Kind == QV::MetaDataJpegFile; });

    const std::wstring source = item.GetFilePath();
    const std::wstring target = OutputPath(item.GetFileName());
    QV::CFileTemp output;
    if (!output.OpenWrite(target)) {
        ItemDone(QV::Platform::LoadString(kFailedToWriteId));
        return false;
    }
    bool written = false;
    try {
        written = loader->Write(std::wstring(), output, image, status);
    } catch (const std::exception& error) {
        ItemDone(LoaderFailureText(error));
    }
    if (!written) {
        // The loader has said what went wrong, or else the write failed unsaid.
        output.Abort();
        if (!LastItemFailed())
            ItemDone(QV::Platform::LoadString(kFailedToWriteId));
        return true;
    }
    if (!output.Close(&status)) {
        ItemDone(QV::Platform::LoadString(kFailedToWriteId));
        return true;
    }
    // The source goes only once its conversion is in place; a source that
    // already had the format's name is the file just written.
    if (Overwrite && source != target)
        QV::Platform::DeleteFile(source);
    return true;
}
