// One request to load the image to show, and once done its result. The image
// state makes it on the user-interface thread, the Decode And Scale worker
// loads it and hands it back through the main window; in between only the
// worker touches it. Counted: handed around as RefPtr<CImageLoad>.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "base/referenced.h"
#include "imaging/image.h"

class CLoadAny;

namespace QV {
class IStatus;
}

class CImageLoad : public QV::Referenced {
public:
    CImageLoad(std::wstring path, bool listRequest, bool select, int startIndex, int index, int step, bool wait)
        : m_path(std::move(path)), m_listRequest(listRequest), m_select(select), m_startIndex(startIndex),
          m_index(index), m_step(step), m_wait(wait)
    {
    }

    // Reads the file (an existing regular file only: a FIFO or a folder of
    // that name fails at once) with the loader chosen by the path's extension,
    // else by its first bytes. A picture beyond the pixel budget comes reduced
    // as far as fits where its loader can decode reduced (its kept file stays
    // whole). True when an image of at least one page was read; only then does
    // it become the result image. A loader's exception counts as a failed load
    // (and goes to the log). A failed load keeps its reason in m_failure.
    bool Load(CLoadAny& loader, QV::IStatus& status);
    // What the status bar says of a failed load: "Could not open '<name>' as
    // an image", with the reason when the loader gave one.
    std::wstring FailureText() const;

    // Loaded: the result has at least one page.
    bool IsLoaded() const { return !m_image.Pages.empty(); }

    const std::wstring m_path;
    QV::Image m_image;
    // The request belongs to stepping over the slide-show list.
    const bool m_listRequest;
    // After a successful load, the item of that name is selected in the folder control.
    const bool m_select;
    // Where the step began, and the folder or list index of this file.
    const int m_startIndex;
    const int m_index;
    // +1, -1, or 0 for a single load.
    const int m_step;
    // The worker delivers no earlier than the slide-show delay after it took the request.
    const bool m_wait;
    // Set by the worker when a newer request or a cancel came while this one ran.
    std::atomic<bool> m_cancelled{false};
    // Why the load failed, as the loader said it ("24000x8000 pixels: too
    // large to open"); empty when it did not say. Written by the loading
    // thread before the request is handed back.
    std::wstring m_failure;
};
