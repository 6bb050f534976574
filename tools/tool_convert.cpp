#include "tools/tool_convert.h"

#include <exception>
#include <string_view>

#include "base/file.h"
#include "base/path_helpers.h"
#include "base/shell_file_operation.h"
#include "base/text_format.h"
#include "folder/folder_item.h"
#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "platform/file_handle.h"
#include "platform/string_table.h"
#include "tools/run_outputs.h"

namespace {

// Where the front end keeps every format's options, under the settings key.
constexpr const wchar_t* kLoaderSection = L"Loader";

constexpr unsigned kFailedToWriteId = 531;

// The system's reason comes first in a row, before any file name: the row's
// column shows its start only.
constexpr const wchar_t* kNotTrashedText = L"%s: the original could not be moved to the Trash, so it is kept.";
constexpr const wchar_t* kConvertedNotTrashedText =
    L"%s: the original could not be moved to the Trash, so it is kept; the converted picture is '%s'.";
constexpr const wchar_t* kOriginalPutBackText =
    L"The converted file could not take the original's place, so the original is kept (a copy of it is also in "
    L"the Trash): %s";
constexpr const wchar_t* kOriginalInTrashText =
    L"%s: the converted file could not take the original's place; the original is in the Trash, and the converted "
    L"picture is '%s'.";

std::wstring ConvertedName(std::wstring path)
{
    QV::StripToFileName(path);
    return path;
}

// The Trash's reason without the path of the original, which its row names
// already: the system words it as "<what> <path>: <why>" (the path maybe in
// quotes), and a long path would hide the why. Kept whole when it does not
// name the path.
std::wstring TrashReason(const std::wstring& failure, const std::wstring& original)
{
    const std::size_t at = original.empty() ? std::wstring::npos : failure.rfind(original);
    if (at == std::wstring::npos)
        return failure;
    constexpr std::wstring_view kAround = L" :\"'\u201C\u201D\u2018\u2019";
    std::size_t after = at + original.size();
    while (after < failure.size() && kAround.find(failure[after]) != std::wstring_view::npos)
        ++after;
    if (after < failure.size())
        return failure.substr(after);
    std::size_t before = at;
    while (before > 0 && kAround.find(failure[before - 1]) != std::wstring_view::npos)
        --before;
    return failure.substr(0, before);
}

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

std::wstring CToolConvert::DescribeOutput(bool overwrite) const
{
    if (!overwrite)
        return CToolWizard::DescribeOutput(false);
    return L"Each converted picture is written beside its original, which is then moved to the Trash. A file "
           L"already there is kept: a new file whose name is taken gets a number, as in 'photo (2).jpg'.";
}

bool CToolConvert::ProcessFolder(QV::Folder& folder, QV::IStatus& status)
{
    return ProcessSubFolder(folder, status, !Overwrite);
}

std::wstring CToolConvert::OutputPath(const QV::FolderItem& item) const
{
    // After a search the items come from many folders: each goes beside its own.
    std::wstring path = Overwrite ? QV::Platform::FolderOf(item.GetFilePath()) : GetOutputFolder();
    const std::wstring name = item.GetFileName();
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
    const std::wstring target = OutputPath(item);
    // Only a source that has the format's name already is replaced, and only
    // with Overwrite; every other output is a new file.
    const bool inPlace = Overwrite && (target == source || QV::Platform::IsSameObject(target, source));
    QV::CFileTemp output;
    if (!(inPlace ? output.OpenWrite(source) : QV::RunOutputs::OpenNew(output, target))) {
        ItemDone(QV::Format(L"%s: %s", QV::Platform::LoadString(kFailedToWriteId),
                            QV::Platform::SystemErrorText(QV::Platform::GetLastError())));
        return false;
    }
    // The result is as private, or as shared, as the picture it comes from.
    output.SetPermissionsFrom(source);
    std::wstring trashFailure;
    if (Overwrite) {
        // The original goes only once its conversion reads back; replaced in
        // place, it goes to the Trash just before the new file takes its name,
        // and comes back when the new file cannot.
        output.SetCommitCheck([this](const std::wstring& written) {
            return OutputReadsBack(m_loadAny, GetChosenFormat()->GetKey(), written);
        });
        if (inPlace)
            output.SetLetGoOfTarget([this, &trashFailure](const std::wstring& original) {
                if (TrashOriginal(original, trashFailure))
                    return true;
                ItemDone(QV::Format(kNotTrashedText, TrashReason(trashFailure, original)));
                return false;
            });
    }
    bool written = false;
    try {
        written = loader->Write(std::wstring(), output, image, status);
    } catch (const std::exception& error) {
        ItemDone(LoaderFailureText(error));
    }
    if (!written) {
        // A write the system refused (a full disk) is the reason; else the
        // loader has said what went wrong, or the write failed unsaid.
        output.Abort();
        if (output.GetWriteError() != 0 || !LastItemFailed())
            ItemDone(QV::WithOutputFailure(QV::Platform::LoadString(kFailedToWriteId), output));
        return true;
    }
    if (!m_outputs.Commit(output, status)) {
        if (output.RestoredOriginal())
            ItemDone(QV::Format(kOriginalPutBackText, output.GetFailure()));
        else if (!output.GetKeptPath().empty())
            ItemDone(QV::Format(kOriginalInTrashText, output.GetFailure(), ConvertedName(output.GetKeptPath())));
        else if (!QV::OutputFailure(output).empty() || !LastItemFailed())
            ItemDone(QV::WithOutputFailure(QV::Platform::LoadString(kFailedToWriteId), output));
        return true;
    }
    OutputCommitted(output, target);
    if (Overwrite && !inPlace && !TrashOriginal(source, trashFailure))
        ItemDone(QV::Format(kConvertedNotTrashedText, TrashReason(trashFailure, source),
                            ConvertedName(output.GetTargetPath())));
    return true;
}
