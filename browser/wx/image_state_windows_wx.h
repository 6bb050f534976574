// The image viewer's windows over wxWidgets: the "Save Changes" question
// (CYesNoDlg), the save dialog (CImageFileDialog), the clipboard
// (CImageDataObjectWx), the fade from a window's picture (WindowSnapshot and
// FadeIn), the focus kept around a question (FocusGuard) and the progress
// dialog. The main window's start-up calls InstallWxImageStateWindows once its
// toolkit runs, before the image state steps or saves.
#pragma once

#include "browser/image_state_windows.h"

class ImageStateWindowsWx final : public IImageStateWindows {
public:
    int AskSaveChanges(const QV::Image& image, const std::wstring& text) override;
    bool ChooseSaveFile(const ImageLoaderRegistry& registry, const QV::Image& image, std::wstring& path,
                        std::wstring& formatKey, bool& optionsConfirmed) override;
    bool CopyImageToClipboard(const QV::Image& image) override;
    void ShowChange(wxWindow* view, bool fade, const std::function<void()>& change) override;
    void KeepFocus(const std::function<void()>& body) override;
    std::unique_ptr<Progress> ShowProgress(unsigned titleId) override;
};

// Installs one ImageStateWindowsWx for the rest of the run, and the posts
// that bring the checksum worker's answers to the event loop.
void InstallWxImageStateWindows();
