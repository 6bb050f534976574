#include "tools/tool_contact_sheet.h"

#include <exception>

#include "base/file.h"
#include "base/path_helpers.h"
#include "base/text_format.h"
#include "folder/folder_item.h"
#include "imaging/image.h"
#include "imaging/render.h"
#include "imaging/render_surface.h"
#include "platform/cairo_dc.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kCannotCreateImageId = 126;
constexpr unsigned kCannotSaveId = 163;
constexpr unsigned kSelectedId = 460;
constexpr unsigned kAllId = 461;
constexpr unsigned kDefaultBaseNameId = 517;

constexpr const wchar_t* kOptionsSection = L"Options";
constexpr COLORREF kSheetTextColour = 0;

// A bitmap's own resolution, as the screen's: text and bands come out at the
// sizes they have on screen.
constexpr int kSheetResolution = 96;

} // namespace

CToolContactSheet::CToolContactSheet(const CPrintFolder& job, SIZE sheetSize)
    : CToolWizard(job.GetFolderState(), job.GetRegistry()),
      SheetWidth(sheetSize.cx),
      SheetHeight(sheetSize.cy),
      BaseName(QV::Platform::LoadString(kDefaultBaseNameId)),
      OutputFolder(QV::GetDefaultOutputFolder()),
      m_job(job),
      m_loadAny(job.GetRegistry())
{
    m_job.ShowPageNumbers = false;
    m_job.PrintMargin = RECT{0, 0, 0, 0};
}

CToolContactSheet::~CToolContactSheet() = default;

void CToolContactSheet::Read(QV::IPropertyArchive& archive)
{
    archive.ReadBool(L"Recurse", Recurse);
    archive.ReadInt(L"Position", Position);
    archive.ReadString(L"Template", Template);
    archive.ReadString(L"OutputFolder", OutputFolder);
}

void CToolContactSheet::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteBool(L"Recurse", Recurse);
    archive.WriteInt(L"Position", Position);
    archive.WriteString(L"Template", Template);
    archive.WriteString(L"OutputFolder", OutputFolder);
    if (archive.StartWriteSection(kOptionsSection)) {
        WriteOptions(m_job, archive);
        archive.EndWriteSection();
    }
}

void CToolContactSheet::ComposeAboutText()
{
    const std::wstring which = QV::Platform::LoadString(SelectedOnly ? kSelectedId : kAllId);
    const std::wstring format = m_format != nullptr ? m_format->GetTitle() : std::wstring();
    m_about = QV::FormatResourceString(kAboutId, which, SheetWidth, SheetHeight, OutputFolder, format);
}

void CToolContactSheet::SetFormat(QV::IImageLoaderFactory* format, QV::RefPtr<QV::IImageLoader> loader)
{
    m_format = format;
    m_loader = std::move(loader);
}

int CToolContactSheet::GetCellsPerSheet() const { return m_job.GetGridColumns() * m_job.GetGridRows(); }

void CToolContactSheet::Process(QV::IStatus& status)
{
    if (!QV::AcceptOutputFolder(OutputFolder))
        return;
    if (!QV::MakeOutputFolderOrSay(OutputFolder))
        return;
    // Sheets in a folder below the one walked are never taken for pictures.
    m_outputs.AddOutputFolder(OutputFolder);
    ProcessFolderItems(status);
    if (m_cell > 0 && m_cell < GetCellsPerSheet()) {
        m_cell = 0;
        SaveCurrentSheet(status);
    }
}

bool CToolContactSheet::ProcessFolder(QV::Folder& folder, QV::IStatus& status)
{
    if (Recurse)
        ProcessAllItems(folder, status);
    return true;
}

bool CToolContactSheet::StartSheet()
{
    if (m_sheet == nullptr) {
        auto sheet = std::make_unique<QV::CRender>();
        if (SheetWidth <= 0 || SheetHeight <= 0 || !sheet->Create(RECT{0, 0, SheetWidth, SheetHeight}, nullptr))
            return false;
        m_sheet = std::move(sheet);
    }
    // A bitmap reports no sheet of its own: its whole area is the page.
    PrintDeviceCaps device;
    device.horzRes = SheetWidth;
    device.vertRes = SheetHeight;
    device.logPixelsX = kSheetResolution;
    device.logPixelsY = kSheetResolution;
    const RECT page{0, 0, SheetWidth, SheetHeight};
    if (!m_job.Layout(&device, &page))
        return false;
    QV::Platform::CairoDC dc(m_sheet->GetSurface().GetBits(), SheetWidth, SheetHeight);
    dc.FillSolidRect(page, m_job.ColorBackGround);
    dc.FillSolidRect(m_job.GetPrintableRect(), m_job.ColorBackGround);
    dc.SetTextColor(kSheetTextColour);
    m_job.DrawHeaderFooter(dc, 0);
    return true;
}

bool CToolContactSheet::ProcessFile(QV::FolderItem& item, QV::IStatus& status)
{
    QV::Image image;
    if (!LoadItemImage(item, m_loadAny, image, status))
        return false;
    if (m_cell == 0 && !StartSheet()) {
        ItemDone(QV::Platform::LoadString(kCannotCreateImageId));
        return false;
    }
    const POINT origin = m_job.GetCellOrigin(m_cell);
    {
        QV::Platform::CairoDC dc(m_sheet->GetSurface().GetBits(), SheetWidth, SheetHeight);
        dc.SetTextColor(kSheetTextColour);
        m_job.DrawCell(dc, std::move(image), item, origin.x, origin.y);
    }
    if (++m_cell < GetCellsPerSheet())
        return true;
    m_cell = 0;
    return SaveCurrentSheet(status);
}

bool CToolContactSheet::SaveCurrentSheet(QV::IStatus& status)
{
    QV::Image sheet;
    return m_sheet != nullptr && m_sheet->CopyToImage(sheet) && SaveSheet(sheet, status);
}

bool CToolContactSheet::SaveSheet(const QV::Image& image, QV::IStatus& status)
{
    // Each sheet takes the next number whose name nothing holds: the sheets
    // of an earlier run are kept. The number is taken whatever becomes of the
    // sheet, so that a sheet that could not be written leaves a gap rather
    // than a name used twice.
    const int first = m_sheetNumber;
    const auto nameAt = [this, first](int attempt) {
        std::wstring path = OutputFolder;
        QV::AppendPath(path, QV::Format(L"%s %d", BaseName, first + attempt));
        // Appended, not changed: a base name with a dot of its own
        // ("proofs.v2") would otherwise lose its number with the
        // "extension", and every sheet would be written over the one before.
        if (m_format != nullptr)
            path += L"." + AsciiLowerCase(m_format->GetDefaultExtension());
        m_sheetNumber = first + attempt + 1;
        return path;
    };
    QV::CFileTemp output;
    if (!QV::RunOutputs::OpenNew(output, nameAt)) {
        ItemDone(QV::Platform::LoadString(kCannotSaveId));
        return false;
    }
    if (m_loader == nullptr) {
        output.Abort();
        ItemDone(QV::Platform::LoadString(kCannotSaveId));
        return false;
    }
    bool written = false;
    std::wstring failure = QV::Platform::LoadString(kCannotSaveId);
    try {
        written = m_loader->Write(std::wstring(), output, image, status);
    } catch (const std::exception& error) {
        failure = LoaderFailureText(error);
    }
    if (!written) {
        output.Abort();
        // A write the system refused (a full disk) says why in the system's
        // words, not in what the codec made of it.
        ItemDone(output.GetWriteError() != 0 ? QV::WithOutputFailure(QV::Platform::LoadString(kCannotSaveId), output)
                                             : failure);
        return false;
    }
    if (!m_outputs.Commit(output, status)) {
        ItemDone(QV::WithOutputFailure(QV::Platform::LoadString(kCannotSaveId), output));
        return false;
    }
    return true;
}
