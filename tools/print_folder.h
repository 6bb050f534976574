// The print job of a folder of images: the open folder's images as a grid of
// cells, each an image scaled to fit with its annotation lines under it, with
// a header line, a footer line and page numbers. It lays the pages out for a
// device and draws them onto a device context (platform/cairo_dc.h): the
// printer's page and a PDF page through the platform's print job
// (tools/wx/print_job.h), the print view's preview through DrawPreview, and
// the contact-sheet tool's bitmaps. Items are drawn from their thumbnails,
// or from their files while LoadFullImages is set. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/print_options.h"
#include "base/status.h"
#include "platform/font.h"
#include "platform/win_types.h"

class CLoadAny;
class FolderState;
class ImageLoaderRegistry;

namespace QV {
class FolderItem;
class Image;
namespace Platform {
class CairoDC;
}
} // namespace QV

// What a device context tells of its page (GetDeviceCaps).
struct PrintDeviceCaps {
    int physicalWidth = 0;  // the sheet, device units
    int physicalHeight = 0;
    int physicalOffsetX = 0;  // where the printable part starts on the sheet
    int physicalOffsetY = 0;
    int horzRes = 0;  // the printable part, device units
    int vertRes = 0;
    int logPixelsX = 0;  // device units per inch
    int logPixelsY = 0;
};

// The printer as the job knows it, in place of its handle and DEVMODE: the
// sheet and resolution that the print dialogs leave (the platform's print
// settings stay with the print view, which hands the job these after every
// dialog).
struct PrinterDevMode {
    static constexpr int DMORIENT_PORTRAIT = 1;
    static constexpr int DMORIENT_LANDSCAPE = 2;

    std::wstring deviceName;
    int paperWidth = 2100;  // tenths of a millimetre, upright
    int paperLength = 2970;
    int orientation = DMORIENT_PORTRAIT;
    int printQuality = 360;  // dots per inch
    // Where the printable part starts on the sheet, tenths of a millimetre.
    int marginX = 0;
    int marginY = 0;

    // What a printer device context made from it reports: the sheet at the
    // resolution, turned for landscape.
    PrintDeviceCaps GetDeviceCaps() const;
};

class CPrintFolder : public CPrintOptions {
public:
    // The page the job lays out for without a device: a sheet at 360 dots per inch.
    static constexpr RECT kDefaultPage{0, 0, 2878, 4123};
    static constexpr int kDefaultResolution = 360;

    // Over the open folder and the formats that read full images; both
    // outlive the job. No printer until SetDevMode.
    CPrintFolder(FolderState& folder, const ImageLoaderRegistry& registry);
    // The contact-sheet tool's copy: the same folder and formats, the
    // source's options (CopyOptions), no page, no printer.
    CPrintFolder(const CPrintFolder& source);
    CPrintFolder& operator=(const CPrintFolder&) = delete;
    ~CPrintFolder();

    FolderState& GetFolderState() const { return m_folder; }
    const ImageLoaderRegistry& GetRegistry() const { return m_registry; }

    // Copies every option, the layout sizes, the layout results and the
    // status sink of the source.
    static void CopyOptions(CPrintFolder& target, const CPrintFolder& source);

    // The printer, or none (no printer: the job lays out for its stored page).
    void SetDevMode(std::optional<PrinterDevMode> devMode) { m_devMode = std::move(devMode); }
    const std::optional<PrinterDevMode>& GetDevMode() const { return m_devMode; }

    // Where progress goes while pages are drawn (not owned); the null status
    // when given null.
    void SetStatus(QV::IStatus* status) { m_status = status != nullptr ? status : &QV::g_NullStatus; }

    // The printer's orientation from PrintLandscape, then Layout for what
    // the printer's device context would report; without a printer Layout
    // with none.
    bool UpdateLayout();
    // Lays the pages out for the device (the stored page without one): the
    // page, fonts, printable rectangle, bands, the grid and its cells, then
    // the page count. `page` replaces the device's page (the contact sheet's
    // bitmap). False when a cell or its image would be 9 device units or
    // less: the last layout then stays whole (its page, cells, images, grid
    // and page count are drawn on as before).
    bool Layout(const PrintDeviceCaps* device, const RECT* page = nullptr);
    // The pages the printable items fill, at least 1: every image of the open
    // folder that is not a folder (only the selected ones with
    // PrintSelected), per page 1 with PrintOnePerPage, else the grid.
    int GetPageCount() const;
    // The printable items of the open folder.
    int GetPrintableCount() const;
    // Why printing would give blank paper (no image, or none selected with
    // "Selected Images Only"); empty when there is something to print.
    std::wstring GetNothingToPrintText() const;

    // What the platform's print job (tools/wx/print_job.h) asks for each
    // page, numbered from 1. PrePrintPage saves the context's state and
    // PostPrintPage restores it.
    bool PrePrintPage(int page, QV::Platform::CairoDC& dc);
    // The background (unless white), the page's items, then the header and
    // footer; false when an item cannot be drawn or the status sink is
    // cancelled (nothing more is drawn).
    bool PrintPage(int page, QV::Platform::CairoDC& dc);
    void PostPrintPage(int page, QV::Platform::CairoDC& dc);
    // 1 to the page count of the last layout.
    bool IsValidPage(int page) const { return page >= 1 && page <= m_pageCount; }

    // The header (large font, centred, a line under it) and the footer line
    // with the footer text and "Page %d of %d" (small font) of the page
    // index from 0, as the options ask.
    bool DrawHeaderFooter(QV::Platform::CairoDC& dc, int pageIndex);
    // The image scaled to fit the cell whose top-left corner is (x, y), the
    // item's annotation lines under it (never more than half the image
    // height), turned first when PrintRotateBest asks and that fits better.
    bool DrawCell(QV::Platform::CairoDC& dc, QV::Image image, const QV::FolderItem& item, int x, int y);

    // The top-left corner of the cell at the index of a page's grid (from 0,
    // row by row), below the header band when the header shows.
    POINT GetCellOrigin(int index) const;

    // The largest rectangle of the page's aspect ratio centred in the
    // target; `result` is left as it was for a target of negative width or height.
    void FitPage(const RECT& target, RECT& result) const;
    // The page mapped onto the target and drawn there, as PrintPage draws it.
    void DrawPreview(int page, const RECT& target, QV::Platform::CairoDC& dc);

    // The layout's results.
    const RECT& GetPageRect() const { return m_page; }
    const RECT& GetPrintableRect() const { return m_printable; }
    SIZE GetResolution() const { return m_resolution; }
    SIZE GetCellSize() const { return SIZE{m_cellWidth, m_cellHeight}; }
    SIZE GetImageSize() const { return SIZE{m_imageWidth, m_imageHeight}; }
    bool HasDevice() const { return m_hasDevice; }
    int GetLastPageCount() const { return m_pageCount; }
    // The grid a layout uses: 1 × 1 with PrintOnePerPage, and never fewer than
    // 1 column or row (the option pages store 0 for a text that is no number).
    int GetGridColumns() const;
    int GetGridRows() const;

    // The preview's pages, from 1.
    int m_firstPreviewPage = 1;
    int m_currentPreviewPage = 1;

private:
    // One item of the folder in the cell at (x, y); false when its file
    // cannot be read while printing full images.
    bool DrawItem(QV::Platform::CairoDC& dc, const QV::FolderItem& item, int x, int y);
    bool DrawPageItems(QV::Platform::CairoDC& dc, int pageIndex);
    bool IsPrintable(const QV::FolderItem& item) const;
    int PageCountFor(int64_t perPage) const;

    FolderState& m_folder;
    const ImageLoaderRegistry& m_registry;
    // The saved device-context state of the page being printed.
    int m_savedDC = 0;
    RECT m_page{kDefaultPage};
    SIZE m_resolution{kDefaultResolution, kDefaultResolution};
    std::unique_ptr<CLoadAny> m_loader;
    std::unique_ptr<QV::Platform::Font> m_smallFont;
    std::unique_ptr<QV::Platform::Font> m_largeFont;
    std::optional<PrinterDevMode> m_devMode;
    QV::IStatus* m_status = &QV::g_NullStatus;
    RECT m_printable{};
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    // The grid and header band the cells were laid out for.
    int m_layoutColumns = 1;
    int m_layoutRows = 1;
    bool m_layoutHeader = false;
    bool m_hasDevice = false;
    int m_pageCount = 0;
};
