// The convert tool: many image files written again in one chosen format,
// beside their sources (deleting each converted source) or into an alternate
// folder. Its options live in the key "ConvertWizard" at the top of the
// settings store; the chosen format's save options below "Loader", where the
// format front end keeps every loader's options. Its page is
// tools/wx/tool_convert_page.h.
#pragma once

#include <functional>
#include <string>

#include "base/property_archive.h"
#include "base/shell_file_operation.h"
#include "formats/load_any.h"
#include "tools/tool_wizard.h"
#include "ui/dialogs/image_loader_choice.h"

class CToolConvert : public QV::CToolWizard<CToolConvert> {
public:
    static constexpr unsigned kTitleId = 454;
    static constexpr unsigned kDescriptionId = 455;
    static constexpr unsigned kIntroId = 456;
    static constexpr unsigned kAboutId = 457;
    static constexpr unsigned kCompleteId = 458;
    static constexpr DWORD kHelpContextId = 131251;

    // The folder document and the registry outlive the tool.
    CToolConvert(FolderState& folderState, const ImageLoaderRegistry& registry);

    static std::wstring GetSection() { return L"ConvertWizard"; }

    // "DefaultSelection", "Recurse", "Overwrite", "Folder", "FolderOut"; a
    // missing value leaves its option as it was.
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;

    // The writable formats in key order ("<extension> - <title>"); the entry
    // to select in it is DefaultSelection, or the first when the stored index
    // no longer fits the list.
    const std::vector<QV::ImageLoaderChoice::Entry>& FillFormatList();
    int GetListSelection() const;
    // The format at the index can show an options dialog.
    bool HasFormatOptions(int index) const { return m_formats.HasOptions(index); }
    // The entry becomes the chosen format; its loader is made (with the
    // options stored for the format) unless the format is the one chosen before.
    void CommitFormatChoice(int index);
    // Commits the entry, then shows its format's options dialog.
    void ShowFormatOptions(int index);
    QV::IImageLoaderFactory* GetChosenFormat() const { return m_formats.GetCurrentFactory(); }
    QV::IImageLoader* GetChosenLoader() const { return m_formats.GetLoader(); }
    // Stores the chosen loader's options below "Loader"; after the wizard
    // was finished only.
    bool SaveLoaderSettings();
    void OnWizardFinished() { SaveLoaderSettings(); }

    // With Overwrite each output goes beside its own source, which then goes
    // to the Trash; else into the alternate folder (FolderOut, kept as the
    // user chose it). An output never replaces a file but its own source.
    void Process(QV::IStatus& status) { ProcessToOutput(status); }
    // With Overwrite no folder is made.
    bool ProcessFolder(QV::Folder& folder, QV::IStatus& status);
    bool ProcessFile(QV::FolderItem& item, QV::IStatus& status);

    std::wstring DescribeOutput(bool overwrite) const override;

    int DefaultSelection = 0;
    // How a converted original leaves its folder with Overwrite: to the Trash
    // (false with the reason when it cannot). A test puts its own in.
    std::function<bool(const std::wstring& path, std::wstring& failure)> TrashOriginal = QV::MoveToTrash;

private:
    // The output's path for the source: beside it with Overwrite, else in the
    // output folder; with the chosen format's extension (a source that has it
    // in another case keeps its own spelling).
    std::wstring OutputPath(const QV::FolderItem& item) const;

    CLoadAny m_loadAny;
    QV::ImageLoaderChoice m_formats;
};
