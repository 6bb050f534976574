// The contact-sheet tool: the folder's images laid out on sheets of
// thumbnails with their annotation lines, as the print view lays its pages
// out, each full sheet drawn off-screen and saved as an image file
// "<base name> <n>.<extension>" in a chosen format. The sheets use a copy of
// the print view's options without page numbers or margins. Its run options
// live in the key "ContactSheetWizard" at the top of the settings store; the
// chosen format and that format's options in the key of the same name below
// the program's settings key (the format page keeps them). Its pages are
// tools/wx/tool_contact_sheet_pages.h.
#pragma once

#include <memory>
#include <string>

#include "base/property_archive.h"
#include "base/referenced.h"
#include "formats/image_loader.h"
#include "formats/load_any.h"
#include "tools/print_folder.h"
#include "tools/tool_wizard.h"

namespace QV {
class CRender;
}

class CToolContactSheet : public QV::CToolWizard<CToolContactSheet> {
public:
    static constexpr unsigned kTitleId = 518;
    static constexpr unsigned kDescriptionId = 519;
    static constexpr unsigned kIntroId = 520;
    static constexpr unsigned kAboutId = 516;
    static constexpr unsigned kCompleteId = 521;
    static constexpr DWORD kHelpContextId = 131084;

    // Over the print job's folder and formats, with a copy of its options;
    // sheets of `sheetSize` (the screen's client area) until a page changes
    // it. The job's folder document and formats outlive the tool.
    CToolContactSheet(const CPrintFolder& job, SIZE sheetSize);
    ~CToolContactSheet();

    static std::wstring GetSection() { return L"ContactSheetWizard"; }

    // "Recurse", "Position", "Template", "OutputFolder"; a missing value
    // leaves its member as it was. The sheet size, base name and layout always
    // start from their defaults.
    void Read(QV::IPropertyArchive& archive);
    // The same, and the layout's options in the sub-section "Options".
    void Write(QV::IPropertyArchive& archive) const;

    // The summary the output page composes for About to Process.
    std::wstring GetAboutText() const { return m_about; }
    void ComposeAboutText();

    // The format the sheets are written in, and its loader with the options
    // the user chose (the format page's choice).
    void SetFormat(QV::IImageLoaderFactory* format, QV::RefPtr<QV::IImageLoader> loader);
    QV::IImageLoaderFactory* GetFormat() const { return m_format; }

    // Makes the output folder (its error box ends the run when it cannot be
    // made), walks the items, then saves a last sheet that is partly filled.
    void Process(QV::IStatus& status);
    bool ProcessFolder(QV::Folder& folder, QV::IStatus& status);
    // The item's image in the next cell; a full sheet is saved.
    bool ProcessFile(QV::FolderItem& item, QV::IStatus& status);

    // The layout the sheets use: the print view's options, no page numbers,
    // no margins.
    CPrintFolder& GetJob() { return m_job; }
    // Cells on a sheet: the grid, or 1 with one image per page.
    int GetCellsPerSheet() const;

    int SheetWidth;
    int SheetHeight;
    std::wstring BaseName;
    std::wstring OutputFolder;
    // Stored and read back; nothing else uses them.
    std::wstring Template;
    int Position = 0;

private:
    // A new sheet: the bitmap made the first time, the job laid out over it,
    // the sheet cleared to the background and the header and footer drawn.
    // False when the bitmap cannot be made or holds no cell.
    bool StartSheet();
    // The sheet as an image, saved as the next numbered file.
    bool SaveCurrentSheet(QV::IStatus& status);
    bool SaveSheet(const QV::Image& image, QV::IStatus& status);

    CPrintFolder m_job;
    CLoadAny m_loadAny;
    QV::IImageLoaderFactory* m_format = nullptr;
    QV::RefPtr<QV::IImageLoader> m_loader;
    std::unique_ptr<QV::CRender> m_sheet;
    std::wstring m_about;
    int m_cell = 0;
    int m_sheetNumber = 1;
};
