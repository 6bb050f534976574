// The browser view's scanner connection: opens the manager on first use,
// starts acquisitions with the scan dialog over the main window, and turns
// each received image into a new image file in the folder the browser shows
// (a memory transfer in the format chosen for captures, a file transfer as
// the PNM file the scan was stored in). UI thread only, but for the image's
// information and rows, which come on a transfer's worker while this thread
// waits for it.
#pragma once

#include "imaging/image.h"
#include "mainframe/acquire/twain.h"

template <class View>
class CTwainImpl : public CTwain {
public:
    // The view outlives the connection.
    explicit CTwainImpl(View& view) : m_view(view) {}
    ~CTwainImpl() override;

    // Loads and opens the manager once (the flag); without a scanner it says
    // that none was found; a manager that does not open is reported.
    void EnsureTwain();
    // "Acquire..." (memory transfer) and "Acquire Native..." (file transfer),
    // under the wait cursor until the scan dialog shows.
    void Acquire();
    void AcquireNative();
    // "Select TWAIN Source...".
    void SelectTwainSource();
    // The view's window is going: the manager closes with it.
    void OnViewDestroyed();

    bool IsManagerOpen() const { return m_managerOpen; }
    // The image being received (for tests).
    const QV::Image& GetImage() const { return m_image; }

protected:
    bool OnImageInfo(const TW_IMAGEINFO& info) override;
    bool OnImageRow(int row, const uint8_t* bytes, const TW_IMAGEMEMXFER& transfer) override;
    void OnTransferDone(bool complete) override;
    void OnFileImage(const std::optional<std::wstring>& fileName, int nameLength) override;
    void OnError(int kind) override;

private:
    void StartAcquisition(TW_UINT16 mechanism);
    void ReportNoScanner();
    void CloseManager();

    View& m_view;
    QV::Image m_image;
    bool m_managerOpen = false;
};

class NormalView;
extern template class CTwainImpl<NormalView>;
