/*
 * Carries out the image state's window requests with wxWidgets dialogs, the clipboard and a fade,
 * and passes worker results to the application's event loop. Callers come in through the two
 * interfaces that InstallWxImageStateWindows registers. The save question and the file dialog are
 * modal, so those calls return only once answered, whereas a progress window stays until its
 * returned object is destroyed.
 */
#include "browser/wx/image_state_windows_wx.h"

#include <wx/app.h>
#include <wx/clipbrd.h>

#include "base/message_box.h"
#include "base/referenced.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/window_helpers.h"
#include "browser/content_checksum_thread.h"
#include "browser/wx/yes_no_dlg.h"
#include "formats/wx/image_file_dialog.h"
#include "imaging/image_data_object.h"
#include "imaging/wx/fade_in.h"
#include "imaging/wx/image_data_object_wx.h"
#include "imaging/wx/window_snapshot.h"

namespace {

// Holds the dialog by value, so the reference from GetStatus is the dialog itself and dies with
// this object.
class ProgressWx final : public IImageStateWindows::Progress {
public:
    explicit ProgressWx(unsigned titleId) { m_dialog.CreateWithTitleId(wxTheApp->GetTopWindow(), titleId); }
    QV::IStatus& GetStatus() override { return m_dialog; }

private:
    CProgressDlg m_dialog{CProgressDlg::IDD_PROGRESS_SHORT};
};

} // namespace

int ImageStateWindowsWx::AskSaveChanges(const QV::Image& image, const std::wstring& text)
{
    CYesNoDlg dialog(&image, &text);
    const int answer = dialog.DoModal(nullptr);
    // A question that could not be asked keeps the edited image: going on
    // would throw the changes away unasked.
    return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

bool ImageStateWindowsWx::ChooseSaveFile(const ImageLoaderRegistry& registry, const QV::Image& image,
                                         std::wstring& path, std::wstring& formatKey, bool& optionsConfirmed)
{
    CImageFileDialog dialog(registry, path);
    dialog.SetImage(image);
    if (dialog.DoModal() != IDOK)
        return false;
    // The outputs are assigned only after OK; a cancelled dialog returns before reaching them.
    path = dialog.GetFileName();
    formatKey = dialog.GetSelectedFormat();
    optionsConfirmed = dialog.AreOptionsConfirmed();
    return true;
}

bool ImageStateWindowsWx::CopyImageToClipboard(const QV::Image& image)
{
    QV::CImageDataObject* object = QV::CImageDataObject::CreateInstance();
    object->SetImage(image);
    bool copied = false;
    {
        wxClipboardLocker clipboard;
        // The wrapper is created only once the clipboard is open, because SetData takes ownership
        // of it and nothing else here would free it.
        copied = !!clipboard && wxTheClipboard->SetData(new QV::CImageDataObjectWx(object));
    }
    object->Release();
    return copied;
}

void ImageStateWindowsWx::ShowChange(wxWindow* view, bool fade, const std::function<void()>& change)
{
    if (view == nullptr) {
        change();
        return;
    }
    const QV::FocusGuard focus;
    // The old picture must be captured before change() runs; fade only decides whether it is then
    // used.
    QV::WindowSnapshot snapshot(*view);
    change();
    if (fade)
        QV::FadeIn(snapshot);
}

void ImageStateWindowsWx::KeepFocus(const std::function<void()>& body)
{
    const QV::FocusGuard focus;
    body();
}

std::unique_ptr<IImageStateWindows::Progress> ImageStateWindowsWx::ShowProgress(unsigned titleId)
{
    return std::make_unique<ProgressWx>(titleId);
}

namespace {

// The checksum worker's answers, queued to the application's event loop.
class ContentChecksumPostsWx final : public IContentChecksumPosts {
public:
    void PostToWindowThread(std::function<void()> call) override
    {
        // No event loop (the program is ending): the answer is dropped, as
        // the document that asked goes with it.
        if (wxAppConsole* app = wxAppConsole::GetInstance(); app != nullptr)
            app->CallAfter(std::move(call));
    }
};

} // namespace

void InstallWxImageStateWindows()
{
    // The installers receive plain addresses, so both objects are static to outlive this call.
    static ImageStateWindowsWx windows;
    static ContentChecksumPostsWx posts;
    InstallImageStateWindows(&windows);
    InstallContentChecksumPosts(&posts);
}
