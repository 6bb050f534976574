/*
 * Lays the images of a folder out as a grid of cells on pages, with optional header, footer and
 * page numbers, and draws those pages to a printer or a preview. Layout turns the device and the
 * options into rectangles, fonts and a page count, and has to succeed before a page is drawn.
 * PrintPage then finds the page's share of the folder; DrawItem fetches each image and DrawCell
 * places it above its captions. DrawPreview sends the same drawing through a scaled mapping.
 * Loading, turning and progress share m_status, whose cancel flag ends a page early.
 */
#include "tools/print_folder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/application.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/text_format.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/render_colors.h"
#include "imaging/render_surface.h"
#include "platform/cairo_dc.h"

namespace {

using QV::Platform::CairoDC;

constexpr UINT kLoadFailedId = 443;
constexpr UINT kPageNumbersId = 514;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// Cells and images this small (device units) hold nothing worth printing.
constexpr int kSmallestCell = 9;
// The image's scale is worked out in 1/4096 units.
constexpr int kScaleUnit = 4096;

// DT_NOPREFIX keeps an '&' in the user's text as it is, and DT_END_ELLIPSIS shortens a line too
// long for the page.
constexpr UINT kHeaderFooterFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;

// May be negative, as when the margins are wider than the page; Layout and FitPage test for that.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The desktop's message font at a character height.
std::unique_ptr<QV::Platform::Font> MessageFont(int height)
{
    LOGFONTW font = QV::GetSystemAppearance().DefaultGuiFont;
    // A negative height asks for the height of the characters, without the internal leading; a
    // width of 0 keeps the face's own proportions.
    font.lfHeight = -height;
    font.lfWidth = 0;
    return std::make_unique<QV::Platform::Font>(font);
}

// The page drawn into the destination, transparent parts on the colour.
void DrawPage(CairoDC& dc, const RECT& destination, const QV::Page& page, COLORREF background)
{
    const int width = page.GetWidth();
    const int height = page.GetHeight();
    QV::RenderSurface surface;
    if (width <= 0 || height <= 0 || !surface.Create(RECT{0, 0, width, height}, nullptr))
        return;
    surface.Fill(nullptr, background);
    // Rendered at the page's own size, over the colour filled in before; fitting it to the
    // destination is left to DrawPixels.
    page.Render(surface, RECT{0, 0, width, height});
    dc.DrawPixels(destination, surface.GetBits(), width, height, width);
}

} // namespace

// For A4 paper, 2100 by 2970 tenths, at 300 dots per inch this gives 2480 by 3508. A margin of 50
// tenths becomes 59, which leaves 2362 dots of printable width.
PrintDeviceCaps PrinterDevMode::GetDeviceCaps() const
{
    // Tenths of a millimetre at the resolution: 254 of them make an inch.
    const auto toDevice = [this](int tenths) { return MulDiv(tenths, printQuality, 254); };
    PrintDeviceCaps caps;
    caps.physicalWidth = toDevice(paperWidth);
    caps.physicalHeight = toDevice(paperLength);
    caps.physicalOffsetX = toDevice(marginX);
    caps.physicalOffsetY = toDevice(marginY);
    // Paper and margins are stored upright. The swap must come before the printable size is worked
    // out, which is taken from the swapped values.
    if (orientation == DMORIENT_LANDSCAPE) {
        std::swap(caps.physicalWidth, caps.physicalHeight);
        std::swap(caps.physicalOffsetX, caps.physicalOffsetY);
    }
    caps.horzRes = caps.physicalWidth - 2 * caps.physicalOffsetX;
    caps.vertRes = caps.physicalHeight - 2 * caps.physicalOffsetY;
    caps.logPixelsX = printQuality;
    caps.logPixelsY = printQuality;
    return caps;
}

CPrintFolder::CPrintFolder(FolderState& folder, const ImageLoaderRegistry& registry)
    : m_folder(folder), m_registry(registry), m_loader(std::make_unique<CLoadAny>(registry))
{
}

// The copy shares the folder and the registry but gets a loader of its own. Page and resolution
// start at zero and the fonts are not taken over, so it needs a Layout with a device before it can
// draw.
CPrintFolder::CPrintFolder(const CPrintFolder& source)
    : CPrintOptions(source)
    , m_folder(source.m_folder)
    , m_registry(source.m_registry)
    , m_page{}
    , m_resolution{}
    , m_loader(std::make_unique<CLoadAny>(source.m_registry))
{
    CopyOptions(*this, source);
}

CPrintFolder::~CPrintFolder() = default;

// Takes over the options, the grid and the cell sizes, while the target keeps its own page,
// resolution, fonts and page count. Afterwards both report to the same status object.
void CPrintFolder::CopyOptions(CPrintFolder& target, const CPrintFolder& source)
{
    // The cast limits the assignment to the options base; the class as a whole holds references
    // and owned pointers, which cannot be assigned this way.
    static_cast<CPrintOptions&>(target) = source;
    target.m_printable = source.m_printable;
    target.m_cellWidth = source.m_cellWidth;
    target.m_cellHeight = source.m_cellHeight;
    target.m_imageWidth = source.m_imageWidth;
    target.m_imageHeight = source.m_imageHeight;
    target.m_layoutColumns = source.m_layoutColumns;
    target.m_layoutRows = source.m_layoutRows;
    target.m_layoutHeader = source.m_layoutHeader;
    target.m_status = source.m_status;
}

// Zero or negative counts become 1, which keeps the divisions in Layout and PageCountFor from
// dividing by zero.
int CPrintFolder::GetGridColumns() const { return PrintOnePerPage ? 1 : std::max(Columns, 1); }

int CPrintFolder::GetGridRows() const { return PrintOnePerPage ? 1 : std::max(Rows, 1); }

// The count of pages and the drawing both ask here, so that they agree on which items take up a
// cell.
bool CPrintFolder::IsPrintable(const QV::FolderItem& item) const
{
    return item.IsImage() && (!PrintSelected || item.IsSelected());
}

int CPrintFolder::GetPrintableCount() const
{
    const QV::RefPtr<QV::Folder> folder = m_folder.GetFolder();
    int printable = 0;
    if (!folder.IsNull()) {
        // Held for the whole loop, so the number belongs to one state of the folder; it can be out
        // of date as soon as the lock is gone.
        QV::CAutoLock lock(folder->GetLock());
        const int count = folder->GetCount();
        for (int i = 0; i < count; ++i) {
            const QV::RefPtr<QV::FolderItem> item = folder->GetItem(i);
            if (!item.IsNull() && IsPrintable(*item))
                ++printable;
        }
    }
    return printable;
}

// An empty text means there is something to print.
std::wstring CPrintFolder::GetNothingToPrintText() const
{
    if (GetPrintableCount() > 0)
        return {};
    if (PrintSelected)
        return L"Nothing was printed: no image is selected, and the print options print the selected images only "
               L"(\"Selected Images Only\").";
    return L"Nothing was printed: the folder holds no images.";
}

// Goes by the options as they are now, whereas m_pageCount belongs to the grid of the last
// successful layout.
int CPrintFolder::GetPageCount() const { return PageCountFor(int64_t{GetGridColumns()} * GetGridRows()); }

// Rounds up: 13 images at 6 to a page give (13 + 5) / 6 = 3 pages. With nothing to print the
// answer is still 1, and perPage must be at least 1.
int CPrintFolder::PageCountFor(int64_t perPage) const
{
    const int64_t printable = GetPrintableCount();
    return static_cast<int>(std::max<int64_t>(1, (printable + perPage - 1) / perPage));
}

bool CPrintFolder::UpdateLayout()
{
    if (!m_devMode)
        return Layout(nullptr);
    // Set before the capabilities are asked for, as GetDeviceCaps swaps width and height by it.
    m_devMode->orientation = PrintLandscape ? PrinterDevMode::DMORIENT_LANDSCAPE : PrinterDevMode::DMORIENT_PORTRAIT;
    const PrintDeviceCaps caps = m_devMode->GetDeviceCaps();
    return Layout(&caps);
}

// Without a device the last page and resolution serve again, so that changed options can be laid
// out alone. A page passed in replaces the device's own area, but only together with a device.
// False means the cells came out too small.
bool CPrintFolder::Layout(const PrintDeviceCaps* device, const RECT* page)
{
    // Worked out aside and taken only when the cells hold something, so that
    // a failed layout leaves the last one whole: cells, images and grid that
    // belong together.
    RECT pageRect = m_page;
    SIZE resolution = m_resolution;
    if (device != nullptr) {
        RECT rect{0, 0, device->physicalWidth - 2 * device->physicalOffsetX,
                  device->physicalHeight - 2 * device->physicalOffsetY};
        // A context without a sheet of its own (a bitmap, a window) reports
        // no physical size: its whole area is the page.
        if (device->physicalWidth == 2 * device->physicalOffsetX)
            rect = RECT{0, 0, device->horzRes, device->vertRes};
        if (page != nullptr)
            rect = *page;
        // A device that reports no width leaves the former page and resolution in force.
        if (rect.right > 0) {
            pageRect = rect;
            resolution = SIZE{device->logPixelsX, device->logPixelsY};
        }
    }

    const int resolutionX = resolution.cx;
    const int resolutionY = resolution.cy;
    // Margins are thousandths of an inch: 500 at 300 dots per inch is 150 dots.
    const RECT printable{pageRect.left + MulDiv(PrintMargin.left, resolutionX, 1000),
                         pageRect.top + MulDiv(PrintMargin.top, resolutionY, 1000),
                         pageRect.right - MulDiv(PrintMargin.right, resolutionX, 1000),
                         pageRect.bottom - MulDiv(PrintMargin.bottom, resolutionY, 1000)};
    // The 4, 8 and 16 are points, 72 to the inch. At 300 dots per inch the spacing is 16, the
    // footer band 2 * 33 = 66 and the header band 2 * 66 = 132.
    const int spacing = resolutionY * 4 / 72;
    const int footerBand = 2 * (resolutionY * 8 / 72);
    const int headerBand = 2 * (resolutionY * 16 / 72);

    // Footer and page numbers share one band, so showing both reserves no more than showing one.
    int reserved = 0;
    if (ShowFooter || ShowPageNumbers)
        reserved += footerBand;
    if (ShowHeader)
        reserved += headerBand;
    const int columns = GetGridColumns();
    const int rows = GetGridRows();
    // Division drops the remainder, which stays blank at the right and bottom. A printable area of
    // 2180 by 3208 with both bands and a grid of 3 by 4 gives cells of 2180 / 3 = 726 by (3208 -
    // 198) / 4 = 752.
    const int cellWidth = Width(printable) / columns;
    const int cellHeight = (Height(printable) - reserved) / rows;
    if (cellWidth <= kSmallestCell || cellHeight <= kSmallestCell)
        return false;
    const int imageWidth = cellWidth - 2 * spacing;
    const int imageHeight = cellHeight - 2 * spacing;
    // An image with no width to speak of is as useless as one without height.
    if (imageWidth <= kSmallestCell || imageHeight <= kSmallestCell)
        return false;

    m_page = pageRect;
    m_resolution = resolution;
    m_hasDevice = device != nullptr;
    // Made anew with each layout because their heights depend on the resolution; each is half as
    // high as its band.
    m_largeFont = MessageFont(resolutionY * 16 / 72);
    m_smallFont = MessageFont(resolutionY * 8 / 72);
    m_printable = printable;
    Spacing = spacing;
    FooterBand = footerBand;
    HeaderBand = headerBand;
    // DrawPageItems and GetCellOrigin go by these copies, so options changed later do not move the
    // cells until the next layout.
    m_layoutColumns = columns;
    m_layoutRows = rows;
    m_layoutHeader = ShowHeader;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    m_pageCount = PageCountFor(int64_t{columns} * rows);
    return true;
}

// There is one slot for the saved state, so each call needs its PostPrintPage before the next one.
bool CPrintFolder::PrePrintPage(int, CairoDC& dc)
{
    m_savedDC = dc.SaveDC();
    return true;
}

void CPrintFolder::PostPrintPage(int, CairoDC& dc) { dc.RestoreDC(m_savedDC); }

// Pages count from 1 here and from 0 in the two methods called. When the items stop early, the
// header and footer are not drawn and the caller gets false.
bool CPrintFolder::PrintPage(int page, CairoDC& dc)
{
    if (ColorBackGround != kWhite)
        dc.FillSolidRect(m_printable, ColorBackGround);
    return DrawPageItems(dc, page - 1) && DrawHeaderFooter(dc, page - 1);
}

bool CPrintFolder::DrawPageItems(CairoDC& dc, int pageIndex)
{
    const COLORREF oldColour = dc.SetTextColor(kBlack);
    const int64_t perPage = int64_t{m_layoutColumns} * m_layoutRows;
    // With 6 cells to a page, page index 1 covers the printable items 6 to 11, and the loop ends
    // once 12 have been counted.
    const int64_t first = pageIndex * perPage;
    const int64_t next = first + perPage;
    bool done = true;
    const QV::RefPtr<QV::Folder> folder = m_folder.GetFolder();
    const int count = folder.IsNull() ? 0 : folder->GetCount();
    int64_t printableIndex = 0;
    for (int i = 0; i < count && printableIndex < next; ++i) {
        m_status->ItemProgress(i, count);
        // The progress dialog's Cancel stops the printing.
        if (m_status->IsCancelled()) {
            // Leaves by break, not return, so that the text colour is put back below.
            done = false;
            break;
        }
        QV::RefPtr<QV::FolderItem> copy;
        {
            // Only the check and the copy happen under the lock. Loading and drawing work on the
            // copy, so a slow image does not keep the folder locked.
            QV::CAutoLock lock(folder->GetLock());
            const QV::RefPtr<QV::FolderItem> item = folder->GetItem(i);
            if (item.IsNull() || !IsPrintable(*item))
                continue;
            // Items of earlier pages are counted but not copied; the null copy makes the loop pass
            // over them below.
            if (printableIndex >= first)
                copy = new QV::RefObj<QV::FolderItem>(*item);
        }
        const int64_t index = printableIndex++;
        if (copy.IsNull())
            continue;
        const POINT origin = GetCellOrigin(static_cast<int>(index - first));
        if (!DrawItem(dc, *copy, origin.x, origin.y)) {
            done = false;
            break;
        }
    }
    dc.SetTextColor(oldColour);
    return done;
}

// In a grid of 3 columns, index 4 is column 1 of row 1: one cell width to the right and one cell
// height down, plus the header band if the layout has one.
POINT CPrintFolder::GetCellOrigin(int index) const
{
    const int columns = m_layoutColumns;
    POINT origin{m_printable.left + index % columns * m_cellWidth, m_printable.top + index / columns * m_cellHeight};
    if (m_layoutHeader)
        origin.y += HeaderBand;
    return origin;
}

bool CPrintFolder::DrawItem(CairoDC& dc, const QV::FolderItem& item, int x, int y)
{
    QV::Image image;
    if (LoadFullImages) {
        const std::wstring path = item.GetFilePath();
        g_Application.SetLastOperation(path, L"Loading Image");
        // A file that loads without any pages counts as failed too. The false returned here ends
        // the whole page, not just this cell.
        if (!m_loader->LoadImageFile(path, image, *m_status) || image.Pages.empty()) {
            // A load the user cancelled is no failure to report.
            if (!m_status->IsCancelled())
                QV::CMessageBox().Show(kLoadFailedId, MB_ICONHAND | MB_HELP);
            return false;
        }
    } else {
        image = *item.m_image;
    }
    return DrawCell(dc, std::move(image), item, x, y);
}

// Captions take the bottom of the cell and the image is centred in what remains above them;
// without a drawable image the captions still appear. The image comes by value because turning
// replaces it.
bool CPrintFolder::DrawCell(CairoDC& dc, QV::Image image, const QV::FolderItem& item, int x, int y)
{
    const HFONT oldFont = dc.SelectFont(m_smallFont.get());
    UINT format = DT_NOPREFIX | DT_EDITCONTROL;
    if (Center)
        format |= DT_CENTER;
    format |= WordWrap ? DT_WORDBREAK : DT_WORD_ELLIPSIS;

    std::vector<std::wstring> lines;
    item.GetPropertyTexts(Annotations, lines);
    // Lines are kept while they fit in half the image height; the first that
    // does not keeps what is left of it and the rest are dropped.
    const int textLimit = m_imageHeight / 2;
    std::vector<int> lineHeights;
    int textHeight = 0;
    for (const std::wstring& line : lines) {
        RECT measured{0, 0, m_cellWidth, 0};
        // DT_CALCRECT measures without drawing. The other flags are those of the real drawing, or
        // the heights would not match the lines.
        dc.DrawText(line, measured, format | DT_CALCRECT);
        const int height = Height(measured);
        if (textHeight + height > textLimit) {
            lineHeights.push_back(textLimit - textHeight);
            textHeight = textLimit;
            break;
        }
        lineHeights.push_back(height);
        textHeight += height;
    }

    const int areaWidth = m_imageWidth;
    const int areaHeight = m_imageHeight - textHeight;
    if (!image.Pages.empty() && areaWidth > 0 && areaHeight > 0) {
        const QV::Page first = image.GetFirstPage();
        const bool areaWide = areaWidth > areaHeight;
        const bool areaTall = areaHeight > areaWidth;
        const bool pageWide = first.GetWidth() > first.GetHeight();
        const bool pageTall = first.GetHeight() > first.GetWidth();
        // Turns only when area and page lie in opposite directions, so a square one is left alone.
        // If turning fails, the image is drawn as it was.
        if (PrintRotateBest > 0 && ((areaWide && pageTall) || (areaTall && pageWide))) {
            QV::Image turned;
            const bool left = PrintRotateBest == RotateLeft;
            if (left ? QV::Image::RotateLeft(image, turned, *m_status) : QV::Image::RotateRight(image, turned, *m_status))
                image = std::move(turned);
        }
        const RECT bounds = image.GetBoundingRect();
        QV::Page page = image.GetFirstPage();
        if (Width(bounds) > 0 && Height(bounds) > 0) {
            // The smaller scale wins, so the image fits both ways; small images are enlarged. For
            // bounds of 1000 by 500 in an area of 694 by 720, the scales are 2843 and 5898, and
            // 2843 gives 694 by 347.
            const int scale = std::min(MulDiv(areaWidth, kScaleUnit, Width(bounds)),
                                       MulDiv(areaHeight, kScaleUnit, Height(bounds)));
            const int drawnWidth = MulDiv(page.GetWidth(), scale, kScaleUnit);
            const int drawnHeight = MulDiv(page.GetHeight(), scale, kScaleUnit);
            const int left = x + Spacing + (areaWidth - drawnWidth) / 2;
            const int top = y + Spacing + (areaHeight - drawnHeight) / 2;
            // A large image is made small first, rather than handing the
            // device all its pixels.
            if (drawnWidth > 0 && drawnHeight > 0 && drawnWidth < page.GetWidth() && drawnHeight < page.GetHeight()) {
                QV::Image scaled;
                // If scaling fails, the full page is kept and drawn into the same rectangle.
                if (QV::Image::Scale(image, scaled, drawnWidth, drawnHeight) && !scaled.Pages.empty())
                    page = scaled.GetFirstPage();
            }
            DrawPage(dc, RECT{left, top, left + drawnWidth, top + drawnHeight}, page, ColorBackGround);
        }
    }

    int lineTop = y + m_cellHeight - textHeight;
    // Runs over the heights, not the lines, as there may be fewer heights once the limit was
    // reached.
    for (std::size_t i = 0; i < lineHeights.size(); ++i) {
        RECT rect{x, lineTop, x + m_cellWidth, lineTop + lineHeights[i]};
        dc.DrawText(lines[i], rect, format);
        lineTop += lineHeights[i];
    }
    dc.SelectFont(oldFont);
    return true;
}

bool CPrintFolder::DrawHeaderFooter(CairoDC& dc, int pageIndex)
{
    const COLORREF oldColour = dc.SetTextColor(kBlack);
    // Asked for here because the font may be selected twice below, or not at all.
    const HFONT oldFont = dc.GetFont();
    if (ShowFooter || ShowPageNumbers) {
        dc.SelectFont(m_smallFont.get());
        // At 300 dots per inch the rule lies 66 - 16 = 50 above the bottom edge, and the text is
        // centred in that strip.
        const int y = m_printable.bottom - FooterBand + Spacing;
        dc.Line(m_printable.left + Spacing, y, m_printable.right - Spacing, y, kBlack);
        if (ShowFooter) {
            RECT rect{m_printable.left, y, m_printable.right, m_printable.bottom};
            // Both texts use the same strip: left and right when shown together, centred when
            // alone.
            dc.DrawText(Footer, rect, kHeaderFooterFormat | (ShowPageNumbers ? DT_LEFT : DT_CENTER));
        }
        if (ShowPageNumbers) {
            RECT rect{m_printable.left, y, m_printable.right, m_printable.bottom};
            // The total follows the grid of the layout, so it fits the cells on the page even if
            // the options have changed since.
            const std::wstring numbers =
                QV::FormatResourceString(kPageNumbersId, pageIndex + 1, PageCountFor(int64_t{m_layoutColumns} * m_layoutRows));
            dc.DrawText(numbers, rect, kHeaderFooterFormat | (ShowFooter ? DT_RIGHT : DT_CENTER));
        }
    }
    if (ShowHeader) {
        dc.SelectFont(m_largeFont.get());
        const int y = m_printable.top + HeaderBand - Spacing;
        dc.Line(m_printable.left + Spacing, y, m_printable.right - Spacing, y, kBlack);
        RECT rect{m_printable.left, m_printable.top, m_printable.right, y};
        dc.DrawText(Header, rect, kHeaderFooterFormat | DT_CENTER);
    }
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColour);
    return true;
}

// Finds the largest rectangle of the page's proportions, centred in the target. With no page laid
// out or a reversed target the result is left untouched, so the caller must give it a value first.
void CPrintFolder::FitPage(const RECT& target, RECT& result) const
{
    const int width = Width(target);
    const int height = Height(target);
    const int pageWidth = Width(m_page);
    const int pageHeight = Height(m_page);
    if (width < 0 || height < 0 || pageWidth <= 0 || pageHeight <= 0)
        return;
    const int heightForFullWidth = MulDiv(width, pageHeight, pageWidth);
    const int widthForFullHeight = MulDiv(height, pageWidth, pageHeight);
    // A page of 2480 by 3508 in a target of 400 by 400 would need a width of 283 at full height;
    // that fits, so it spans the height and starts 58 from the left.
    if (width < widthForFullHeight) {
        const int top = target.top + (height - heightForFullWidth) / 2;
        result = RECT{target.left, top, target.right, top + heightForFullWidth};
    } else {
        const int left = target.left + (width - widthForFullHeight) / 2;
        result = RECT{left, target.top, left + widthForFullHeight, target.bottom};
    }
}

void CPrintFolder::DrawPreview(int page, const RECT& target, CairoDC& dc)
{
    if (Width(target) <= 0 || Height(target) <= 0)
        return;
    // This outer save is what takes the mapping off again; PostPrintPage goes back only to the
    // state saved after the mapping was set.
    const int saved = dc.SaveDC();
    // Page coordinates now land in the target, so the printing code below runs unchanged and needs
    // no preview sizes.
    dc.SetMapping(SIZE{Width(m_page), Height(m_page)}, target);
    PrePrintPage(page, dc);
    PrintPage(page, dc);
    PostPrintPage(page, dc);
    dc.RestoreDC(saved);
}
