/*
 * Carries out a view's scan commands through the CTwain connection and turns what arrives into a
 * page image or a named file. Each command first opens the manager, unless it is already open, and
 * stops if that fails. A memory transfer builds m_image: OnImageInfo creates it, OnImageRow fills
 * it on the same scan worker, and OnTransferDone, back on the UI thread, hands it to the folder
 * control and frees it. A file transfer ends in OnFileImage, which gives the path to the view.
 */
#include "mainframe/acquire/twain_impl.h"

#include <algorithm>
#include <cstring>

#include <wx/splitter.h>
#include <wx/toplevel.h>

#include "base/message_box.h"
#include "base/wait_cursor.h"
#include "browser/wx/folder_ctrl.h"
#include "imaging/row_converters.h"
#include "mainframe/views/normal_view.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kTwainErrorText = 537;     // "A TWAIN error occurred.\n%s"
constexpr unsigned kFileTransferFailed = 225;  // "A TWAIN error has occurred."
// The detail line of each kind of error; kind 2 (enabling failed) has none.
constexpr unsigned kErrorDetails[] = {538, 539, 0, 541};
constexpr const wchar_t* kNoScannerText = L"No scanner was found.\nCheck that the scanner is connected and switched on.";
constexpr const wchar_t* kNoScannerLibraryText = L"No scanner can be used: the scanner library (SANE) did not start.";

// The accepted layouts of a memory transfer and the page format each becomes.
struct Layout {
    int16_t bitsPerPixel;
    int16_t pixelType;  // -1: any
    int16_t samplesPerPixel;
    QV::PixelFormat format;
};
constexpr Layout kLayouts[] = {
    {1, TWPT_BW, 1, QV::PixelFormat1},
    {8, TWPT_GRAY, 1, QV::PixelFormat8GrayScale},
    {24, -1, 3, QV::PixelFormat24},
};

// Pixels per metre of a resolution in dots per inch, truncated.
int32_t PelsPerMeter(const TW_FIX32& resolution)
{
    // 150 dpi gives 150 * 3937 * 0.01 = 5905.5, stored as 5905.
    return static_cast<int32_t>(CTwain::Fix32ToFloat(resolution) * 3937 * 0.01);
}

} // namespace

// Closing here, not in the base destructor, lets virtual calls made on the way down still reach
// this class's overrides.
template <class View>
CTwainImpl<View>::~CTwainImpl()
{
    CloseManager();
}

template <class View>
void CTwainImpl<View>::CloseManager()
{
    // Makes a second call harmless: the destructor comes here again after OnViewDestroyed.
    if (!m_managerOpen)
        return;
    CloseSourceManager(GetDefaultParent());
    UnloadSourceManager();
    m_managerOpen = false;
}

template <class View>
void CTwainImpl<View>::OnViewDestroyed()
{
    // Closing comes first because it still passes the default parent on.
    CloseManager();
    SetDefaultParent(nullptr);
}

template <class View>
void CTwainImpl<View>::EnsureTwain()
{
    if (m_managerOpen)
        return;
    // Only the untested state (0) leads to a load. After -1 the user gets the message at once,
    // while a search that found no device leaves 0, so the next command searches again.
    if (!IsManagerLoaded() && GetAvailability() == 0)
        LoadSourceManager();
    if (GetAvailability() != 1) {
        ReportNoScanner();
        return;
    }
    SetDefaultParent(m_view.GetSplitter());
    // Opening can change the availability, so it is read again on failure to pick the message.
    if (OpenSourceManager(GetDefaultParent()))
        m_managerOpen = true;
    else if (GetAvailability() == 1)
        OnError(0);
    else  // the scanners found before are gone
        ReportNoScanner();
}

template <class View>
void CTwainImpl<View>::ReportNoScanner()
{
    QV::CMessageBox().ShowText(GetAvailability() < 0 ? kNoScannerLibraryText : kNoScannerText,
                               MB_OK | MB_ICONEXCLAMATION);
}

template <class View>
void CTwainImpl<View>::StartAcquisition(TW_UINT16 mechanism)
{
    QV::CWaitCursor wait;
    // Failure has already been reported in there, so the flag is all that needs checking.
    EnsureTwain();
    if (!m_managerOpen)
        return;
    SetTransferMechanismValue(mechanism);
    SetShowUI(true);
    wxWindow* view = m_view.GetSplitter();
    // The qualifier is needed because this class's own Acquire, which takes no parent, hides the
    // base's.
    CTwain::Acquire(view != nullptr ? wxGetTopLevelParent(view) : nullptr);
}

template <class View>
void CTwainImpl<View>::Acquire()
{
    StartAcquisition(TWSX_MEMORY);
}

template <class View>
void CTwainImpl<View>::AcquireNative()
{
    // Despite the method's name this asks for a file transfer, so the result arrives in
    // OnFileImage and not in m_image.
    StartAcquisition(TWSX_FILE);
}

template <class View>
void CTwainImpl<View>::SelectTwainSource()
{
    QV::CWaitCursor wait;
    EnsureTwain();
    if (m_managerOpen)
        SelectSource();
}

template <class View>
bool CTwainImpl<View>::OnImageInfo(const TW_IMAGEINFO& info)
{
    if (info.Planar || info.Compression != TWCP_NONE || info.ImageWidth == -1 || info.ImageLength == -1 ||
        info.ImageWidth <= 0 || info.ImageLength <= 0)
        return false;
    // All three values must fit one entry: 24 bits with 3 samples passes with whatever pixel type,
    // but 8 bits with 1 sample passes only as TWPT_GRAY.
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& entry) {
        return entry.bitsPerPixel == info.BitsPerPixel && (entry.pixelType < 0 || entry.pixelType == info.PixelType) &&
               entry.samplesPerPixel == info.SamplesPerPixel;
    });
    if (layout == std::end(kLayouts))
        return false;
    m_image.Create(info.ImageWidth, info.ImageLength, layout->format);
    m_image.Properties.XPelsPerMeter = PelsPerMeter(info.XResolution);
    m_image.Properties.YPelsPerMeter = PelsPerMeter(info.YResolution);
    return true;
}

template <class View>
bool CTwainImpl<View>::OnImageRow(int row, const uint8_t* bytes, const TW_IMAGEMEMXFER& transfer)
{
    // Rows without a page, or outside it, are skipped without reporting failure.
    if (m_image.Pages.empty())
        return true;
    const QV::Page page = m_image.GetFirstPage();
    if (row < 0 || row >= page.GetHeight())
        return true;
    uint8_t* target = page.GetRow(row);
    if (page.GetFormat() == QV::PixelFormat24) {
        // The width alone sets the amount read here, so bytes must hold three per pixel.
        QV::CopySwapRedBlue24(target, bytes, page.GetWidth());
    } else {
        // The source's row may be shorter than the page's padded one.
        const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(page.GetStride()), transfer.BytesPerRow);
        // With 2 bytes received and a stride of 4, 2 are copied and the rest of the page's row is
        // left as it was.
        std::memcpy(target, bytes, length);
    }
    return true;
}

template <class View>
void CTwainImpl<View>::OnTransferDone(bool complete)
{
    if (complete) {
        if (CFolderCtrl* folder = m_view.GetFolderCtrl())
            folder->SaveNewImage(m_image);
    }
    // An incomplete image is dropped unsaved; either way the next transfer starts without old
    // pages.
    m_image.Free();
}

template <class View>
void CTwainImpl<View>::OnFileImage(const std::optional<std::wstring>& fileName, int /*nameLength*/)
{
    if (fileName) {
        m_view.NameAcquiredFile(*fileName);
        return;
    }
    // A scan the user stopped is no error.
    if (!IsStoppedByUser())
        QV::CMessageBox().Show(kFileTransferFailed, MB_OK | MB_ICONEXCLAMATION);
}

template <class View>
void CTwainImpl<View>::OnError(int kind)
{
    // Kind 1 gives text 539; kind 2 and kinds outside the table give 0, which leaves the detail
    // line empty.
    const unsigned detail = kind >= 0 && kind < static_cast<int>(std::size(kErrorDetails)) ? kErrorDetails[kind] : 0;
    QV::CMessageBox().ShowFormatted(kTwainErrorText, detail != 0 ? QV::Platform::LoadString(detail) : std::wstring());
}

// The member templates are defined in this source file, so a further view type needs its own
// instantiation here to link.
template class CTwainImpl<NormalView>;
