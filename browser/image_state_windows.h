// What the image-viewing state needs of windows: the save question, the save
// dialog, the clipboard, the fade that shows a new image, the focus kept
// around a question, and the progress dialog of a long list build. The window
// library installs its implementation at start-up (InstallWxImageStateWindows
// in browser/wx/); until then every use throws std::logic_error, so that a
// missing installation is seen at once instead of a question silently unasked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/status.h"

class ImageLoaderRegistry;
class wxWindow;

namespace QV {
class Image;
}

class IImageStateWindows {
public:
    // A progress dialog while it lives; its status reports the progress and
    // whether Cancel was pressed.
    class Progress {
    public:
        virtual ~Progress() = default;
        virtual QV::IStatus& GetStatus() = 0;
    };

    // The modal "Save Changes" question with a picture of the image and the
    // text, over the active window: IDYES, IDNO or IDCANCEL (also for a
    // question that could not be shown).
    virtual int AskSaveChanges(const QV::Image& image, const std::wstring& text) = 0;
    // The save-as dialog over the registry, starting at `path` and prepared for
    // the image. False when it was not closed with OK; else `path` is the
    // chosen file, `formatKey` the key of the chosen type and
    // `optionsConfirmed` whether the user confirmed a format's options.
    virtual bool ChooseSaveFile(const ImageLoaderRegistry& registry, const QV::Image& image, std::wstring& path,
                                std::wstring& formatKey, bool& optionsConfirmed) = 0;
    // Puts a copy of the image on the clipboard; false when the clipboard cannot be had.
    virtual bool CopyImageToClipboard(const QV::Image& image) = 0;
    // Runs `change` (which installs a new image) between a picture of the
    // view's window and, when `fade` is set, a fade from it to the new look.
    // The keyboard focus and the mouse capture are kept across it. A null
    // view just runs the change.
    virtual void ShowChange(wxWindow* view, bool fade, const std::function<void()>& change) = 0;
    // Runs `body` with the mouse capture released, then gives the capture and
    // the keyboard focus back to the windows that had them.
    virtual void KeepFocus(const std::function<void()>& body) = 0;
    // Shows a progress dialog titled with string `titleId` over the main window.
    virtual std::unique_ptr<Progress> ShowProgress(unsigned titleId) = 0;

protected:
    ~IImageStateWindows() = default;
};

// Installs the windows (null removes them); on the user-interface thread.
void InstallImageStateWindows(IImageStateWindows* windows);
// The installed windows; throws std::logic_error when none are.
IImageStateWindows& GetImageStateWindows();
