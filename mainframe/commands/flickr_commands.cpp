/*
 * Carries out the photo-service commands by forwarding to the client, partly through free
 * functions and partly through the FlickrThread object of the application state. Downloads by
 * typed id, of the picture of interest and for the lower libraries share one helper, which puts up
 * the progress dialog and passes it on as the status together with the open folder's path. The
 * picture-of-interest commands depend on one setting and share one message for when there is no
 * picture. The register functions at the end tie the commands to their ids.
 */
#include "mainframe/commands/flickr_commands.h"

#include <wx/app.h>

#include "base/application_settings.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/progress_dlg.h"
#include "flickr/flickr_methods.h"
#include "flickr/wx/flickr_upload_windows_wx.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/show_task_command.h"
#include "ui/wx/dialogs/flickr_download_dlg.h"

namespace {

constexpr unsigned kDownloadingText = 511; // "Downloading"

// Asks the settings at each call, so the commands that depend on the option follow a change
// without being told of it.
bool IsPicOfInterestOn() { return g_Application.SettingValue(&ApplicationSettings::ShowFlickrPicOfInterest); }

// Why there is no picture of interest to act on.
void ShowPictureOfInterestProblem(ApplicationState& state)
{
    // An empty text means that no failure is known, so the user is told that the picture has not
    // arrived yet.
    const std::wstring problem = state.GetPictureOfInterest().GetProblem();
    QV::CMessageBox().ShowText(problem.empty() ? L"No picture of interest has arrived yet." : problem,
                               MB_ICONEXCLAMATION);
}

// Downloads with `download` (a call on the photo-service object) into the
// open folder under the progress dialog over the main window.
template <class Download>
void DownloadIntoOpenFolder(ApplicationState& state, Download download)
{
    // The dialog lives on the stack and doubles as the status, so `download` must be finished with
    // it when it returns; work left running would write to a dead object.
    CProgressDlg progress(CProgressDlg::IDD_PROGRESS_SHORT);
    progress.CreateWithTitleId(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, kDownloadingText);
    progress.SetStatusTextById(kDownloadingText);
    download(state.GetFlickrThread(), state.GetFolderState().GetFolderPath(), progress);
}

class CommandOpenInFlickr : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { OpenFlickrPhotoPage(m_owner.GetImageState().GetFlickrId()); }
    bool IsEnabled() override
    {
        // Both tests are needed: an id does not count while no image is loaded, and a loaded image
        // may have no id.
        ImageState& image = m_owner.GetImageState();
        return !image.GetImage().Pages.empty() && image.HasFlickrId();
    }
};

class CommandDownloadFromFlickr : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        CFlickrDownloadDlg dialog;
        if (dialog.DoModal(nullptr) != CFlickrDownloadDlg::IDOK)
            return;
        // The lambda reads ImageId from the closed dialog by reference. That works because the
        // dialog object lives to the end of Invoke and the helper calls the lambda before it
        // returns.
        DownloadIntoOpenFolder(m_owner,
                               [&dialog](FlickrThread& flickr, const std::wstring& folder, QV::IStatus& status) {
                                   flickr.DownloadPhotoById(dialog.ImageId, folder, status);
                               });
    }
    bool IsEnabled() override { return m_owner.GetFlickrThread().IsConnected(); }
};

// "Upload to Flickr...": the open image, once one is loaded.
class CommandUploadToFlickr : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        // Made for this one upload and destroyed on return, so the client must not keep a
        // reference to it.
        FlickrUploadWindowsWx windows;
        m_owner.GetFlickrThread().UploadCurrentImage(m_owner.GetImageState(), windows);
    }
    bool IsEnabled() override { return !m_owner.GetImageState().GetImage().Pages.empty(); }
};

// "Upload selected to Flickr...": the images selected in the open folder.
class CommandUploadSelectedToFlickr : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        // The reference is held through the upload, so the folder object stays alive even if
        // another folder is opened while the upload's windows are up.
        const QV::RefPtr<QV::Folder> folder = m_owner.GetFolderState().GetFolder();
        if (!folder)
            return;
        FlickrUploadWindowsWx windows;
        m_owner.GetFlickrThread().UploadSelectedImages(*folder, windows);
    }
    bool IsEnabled() override
    {
        const QV::RefPtr<QV::Folder> folder = m_owner.GetFolderState().GetFolder();
        return folder && folder->IsAnySelected();
    }
};

class CommandChangeFlickrUser : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { AuthorizeUser(); }
    bool IsEnabled() override
    {
        const QV::RefPtr<QV::Folder> folder = m_owner.GetFolderState().GetFolder();
        return folder && folder->IsAnySelected();
    }
};

// The picture-of-interest panel's option: turned on, the thread fetches the
// next picture at once instead of at its next minute.
class CommandShowFlickrPicOfInterest : public CommandShowTask {
public:
    explicit CommandShowFlickrPicOfInterest(ApplicationState& state)
        : CommandShowTask(state, &ApplicationSettings::ShowFlickrPicOfInterest)
    {
    }
    void Invoke() override
    {
        // The base call has to come first because it changes the setting. Asked before it,
        // IsPicOfInterestOn() would give the old value, and the thread would be woken when the
        // option is turned off.
        CommandShowTask::Invoke();
        if (IsPicOfInterestOn())
            m_owner.GetFlickrThread().Wake();
    }
};

// A thread that ended (no network at its start) wakes no more: the user
// hears why instead. While no picture has come (the service cannot be
// reached, or the first one is still on its way) the user hears why as well,
// and the thread tries again.
class CommandFlickrNext : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        FlickrThread& thread = m_owner.GetFlickrThread();
        // A wait of 0 only asks whether the thread has ended, so the UI thread is not held up.
        if (thread.WaitForEnd(0)) {
            ShowPictureOfInterestProblem(m_owner);
            return;
        }
        // Woken before the message, so that the new try is already under way while the user reads
        // it.
        thread.Wake();
        if (m_owner.GetPictureOfInterest().GetPhoto().id.empty())
            ShowPictureOfInterestProblem(m_owner);
    }
    bool IsEnabled() override { return IsPicOfInterestOn(); }
};

class CommandFlickrDownload : public CommandBase<ApplicationState> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        // A copy, so id and secret stay a pair from the same photo even if the thread brings the
        // next picture while the download runs.
        const FlickrPhoto photo = m_owner.GetPictureOfInterest().GetPhoto();
        if (photo.id.empty()) {
            ShowPictureOfInterestProblem(m_owner);
            return;
        }
        DownloadIntoOpenFolder(m_owner,
                               [&photo](FlickrThread& flickr, const std::wstring& folder, QV::IStatus& status) {
                                   flickr.DownloadCurrentPhoto(photo.id, photo.secret, folder, status);
                               });
    }
    // The option being on does not mean that a picture has come. Invoke tests for that itself, so
    // that choosing the command explains the reason instead of the item being greyed.
    bool IsEnabled() override { return IsPicOfInterestOn(); }
};

} // namespace

void RegisterFlickrImageCommands(CommandMap& map, ApplicationState& state)
{
    map.Register<CommandOpenInFlickr>(FlickrCommand::OpenInFlickr, state);
    map.Register<CommandDownloadFromFlickr>(FlickrCommand::DownloadById, state);
    map.Register<CommandUploadToFlickr>(FlickrCommand::UploadToFlickr, state);
}

void RegisterFlickrBrowserCommands(CommandMap& map, ApplicationState& state)
{
    map.Register<CommandUploadSelectedToFlickr>(FlickrCommand::UploadSelectedToFlickr, state);
    map.Register<CommandChangeFlickrUser>(FlickrCommand::ChangeUser, state);
    map.Register<CommandShowFlickrPicOfInterest>(FlickrCommand::ShowPicOfInterest, state);
    map.Register<CommandFlickrNext>(FlickrCommand::NextOfInterest, state);
    map.Register<CommandFlickrDownload>(FlickrCommand::DownloadOfInterest, state);
}

void DownloadFlickrPhotoIntoOpenFolder(const std::wstring& photoId)
{
    if (g_ApplicationState == nullptr)
        return;
    // Capturing photoId by reference is enough, since the helper runs the download before it
    // returns. The id comes from the caller, so no dialog asks for one.
    DownloadIntoOpenFolder(*g_ApplicationState,
                           [&photoId](FlickrThread& flickr, const std::wstring& folder, QV::IStatus& status) {
                               flickr.DownloadPhotoById(photoId, folder, status);
                           });
}
