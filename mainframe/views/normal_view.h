// The browser view: the view the main window shows after start-up. Its window
// splits into the image pane on the left and the thumbnail control on the
// right, at a proportional position the user can drag. It keeps both controls
// in step with the folder document (the focused image is loaded unless the
// image is pinned), persists its split position, the image scale and the
// thumbnail layout in the settings section "Normal", and offers what the
// browser commands call: the folder history, the stored locations, stepping
// to the next image, the shared attributes of the selection and the selected
// paths. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/browse_for_folder.h"
#include "base/referenced.h"
#include "base/wx/cursor_picture.h"
#include "base/wx/open_with.h"
#include "mainframe/views/view_base.h"
#include "platform/seam.h"
#include "platform/shell_namespace.h"
#include "ui/flickr_services.h"

class ApplicationState;
template <class View>
class CTwainImpl;
class CFolderCtrl;
class CImageCtrl;
class Coupling;
class wxSplitterWindow;
class wxWindowDestroyEvent;
class IFileOperationHost;

namespace QV {
class Folder;
class IPropertyArchive;
struct SearchCriteria;
} // namespace QV

class NormalView : public ViewBase {
public:
    // The split position in ten-thousandths of the view's width.
    static constexpr int kSplitScale = 10000;
    static constexpr int kDefaultSplitPos = 5000;
    // The thumbnail control's matrix layout.
    static constexpr int kDefaultFolderLayout = 2;
    static constexpr const wchar_t* kSection = L"Normal";
    // The base of the names given to acquired files.
    static constexpr UINT kNewImageStringId = 327;

    // Both outlive the view. No window yet.
    NormalView(Coupling& coupling, ApplicationState& state);
    ~NormalView() override;
    NormalView(const NormalView&) = delete;
    NormalView& operator=(const NormalView&) = delete;

    // Fills the view's map once, before the view has a window: its own
    // commands, then those of both image views (view_command_tables.h).
    void RegisterCommands();

    // ViewBase
    // Makes the window on first use (the two controls, the folder document's
    // subscriptions, the stored split and scale), refreshes the image pane,
    // shows the window and gives the thumbnail control the keyboard focus.
    wxWindow* Activate(wxWindow* parent) override;
    void Deactivate() override;
    bool CanActivate() override { return true; }
    // The image pane's periodic step.
    void OnIdle() override;
    // The menu bar, main toolbar and logo always; with "ShowAddress" also the
    // address bar, the tag box and the search box (the date boxes instead
    // with "SearchByDate").
    bool ShowsBand(UINT bandId) override;
    // The bands the browser shows, by the address and search-by-date settings;
    // also the rule of the frame's stand-in browser view in tests.
    static bool ShowsBrowserBand(UINT bandId);
    void Refresh() override;
    void SetScale(bool centre) override;
    // The image pane (null before the first activation).
    wxWindow* GetWindow() override;
    // Re-reads the open folder, sorted again.
    void RefreshFolder(bool filesMoved) override;
    // The full paths of the open folder's selected items, in list order.
    std::vector<std::wstring> GetDescription() override;

    // The section "Normal" of the archive's current section: "Scale",
    // "SplitterPos", "FolderView". A section that cannot be opened leaves the
    // defaults.
    void LoadSettings(QV::IPropertyArchive* archive);
    void SaveSettings(QV::IPropertyArchive* archive);

    std::wstring GetFolderPath();
    QV::RefPtr<QV::Folder> GetFolder();
    QV::SearchCriteria GetSearchFilter();
    std::wstring GetTagText();
    // The image pane's scale as text; the stored text before the window exists.
    std::wstring GetScaleText() const;
    int GetSplitPos() const;
    int GetFolderLayout() const;

    // A selection exists and all its items allow the operation.
    bool CanCopy() const { return HasSelectionAttribute(SFGAO_CANCOPY); }
    bool CanMove() const { return HasSelectionAttribute(SFGAO_CANMOVE); }
    bool CanRename() const { return HasSelectionAttribute(SFGAO_CANRENAME); }
    bool CanDelete() const { return HasSelectionAttribute(SFGAO_CANDELETE); }
    bool CanShowProperties() const { return HasSelectionAttribute(SFGAO_HASPROPSHEET); }
    bool HasFocusItem();
    bool IsFolderRoot() const { return m_folderIsRoot; }

    // "Pin Image": while set, a new folder focus loads nothing. Turning it
    // off loads the focused item.
    bool IsPinned() const { return m_pinned; }
    void SetPinned(bool pinned);

    // Moves `delta` entries in the folder history and opens the folder there;
    // a beep and nothing else past either end.
    void BrowseHistory(int delta);
    // Opens stored location `index` (which becomes the most recent).
    void GoToLocation(int index);
    // Selects alone the next image (`delta` +1 or -1) after the focus,
    // wrapping around; nothing when the folder holds no image.
    void FocusNextImage(int delta);
    // Moves a file an acquisition delivered into the open folder under the
    // next free "New Image" name ("New Image", then "New Image 1", ...),
    // keeping its extension. The file stays where it is when the move fails
    // (false: it is missing, the folder cannot be written, a file took the
    // name meanwhile), and a message tells the user why and where it is.
    bool NameAcquiredFile(const std::wstring& path);
    // The path NameAcquiredFile gives a file with `extension` (with its dot)
    // in `folder`, which holds `names`.
    static std::wstring AcquiredFileName(const std::wstring& folder, const std::wstring& base,
                                         const std::vector<std::wstring>& names, const std::wstring& extension);

    // The acquisition and screen-capture entry points, seams that the
    // scanner and capture side fills at start-up. Unfilled, the command says
    // so on the standard error stream and does nothing.
    using Hook = std::function<void(NormalView&)>;
    static QV::Seam<Hook>& SelectTwainSourceHook();
    static QV::Seam<Hook>& AcquireNativeHook();
    static QV::Seam<Hook>& AcquireHook();
    // Asks what and how to capture and arms the capture's hot key for this
    // view; true when a capture runs (unfilled: false). A refused start is
    // reported by the hook.
    using StartCaptureHook = std::function<bool(NormalView&)>;
    static QV::Seam<StartCaptureHook>& StartScreenCaptureHook();
    // Disarms the hot key.
    static QV::Seam<Hook>& StopScreenCaptureHook();
    void SelectTwainSource();
    void AcquireNative();
    void Acquire();
    // "Start Screen Capture..." (nothing while one runs) and "Stop Screen
    // Capture" (nothing unless one runs); the window's end stops it too.
    void StartScreenCapture();
    void StopScreenCapture();
    bool IsCaptureArmed() const { return m_captureArmed; }
    // The view's scanner connection, made on first use; it closes its
    // manager when the view's window goes.
    CTwainImpl<NormalView>& GetTwain();
    // The cursor shown over the window under the mouse, whichever program
    // owns that window; nothing when the display cannot tell.
    static std::optional<QV::CursorPicture> GetCursorOfWindowUnderMouse();

    // The focused item's folder (another than the open one for a search's
    // result) becomes the open folder; nothing without a focus.
    void OpenContainingFolder();
    // "Open With...": the focused item in the application the user picks.
    void OpenWithFocusItem();
    // "Go to new location...": a folder picked (starting at the most recent
    // location, else the documents folder) is recorded and opened; one
    // without a file-system path is ignored.
    void GoToNewLocation();
    // "More...": the sort dialog on the current key and direction; its choice
    // sorts the thumbnail control.
    void ArrangeMore();
    // "Zip Files...": the selection into an archive the user names (the
    // single selected item's or the folder's name offered); string 139 when
    // not everything went in. False when nothing was written.
    bool ZipSelection();
    // What the file commands use: the interruption before each (the image
    // load and any result on its way dropped, the slide show stopped), the
    // host that asks the user, the folder picker, and the focus moved past
    // the deleted items.
    void InterruptImage();
    IFileOperationHost& GetFileOperationHost();
    QV::FolderPicker GetFolderPicker();
    void OnFilesDeleted();
    // For tests: another host and picker (null and empty go back to the dialogs).
    void SetFileOperationHost(IFileOperationHost* host) { m_fileHost = host; }
    void SetFolderPicker(QV::FolderPicker picker) { m_picker = std::move(picker); }
    // For tests: the application chooser of "Open With..." and the archive's
    // save dialog (given the offered name; nothing for Cancel).
    void SetApplicationChooser(QV::ApplicationChooser chooser) { m_applicationChooser = std::move(chooser); }
    using SavePathChooser = std::function<std::optional<std::wstring>(const std::wstring& name)>;
    void SetArchivePathChooser(SavePathChooser chooser) { m_archivePathChooser = std::move(chooser); }

    CImageCtrl* GetImageCtrl() const { return m_imageCtrl; }
    CFolderCtrl* GetFolderCtrl() const { return m_folderCtrl; }
    wxSplitterWindow* GetSplitter() const { return m_window; }
    ApplicationState& GetState() const { return m_state; }
    Coupling& GetCoupling() const { return m_coupling; }
    // What a step outside the history does (the system's beep unless replaced).
    void SetBeep(std::function<void()> beep) { m_beep = std::move(beep); }

private:
    bool HasSelectionAttribute(DWORD attribute) const;
    void OnFolderChanged();
    void OnFolderRefreshed();
    // A shown file that the open folder does not hold leaves the pane: after
    // another folder was opened, any such file; after the open one was
    // re-read, one that is gone from its place (moved or deleted).
    void LetGoOfImageOutsideFolder(bool otherFolder);
    void OnSelectionChanged();
    void OnFocusChanged();
    void OnImageChanged();
    void ApplySplitPos();
    void OnDestroyEvent(wxWindowDestroyEvent& event);

    Coupling& m_coupling;
    ApplicationState& m_state;
    wxSplitterWindow* m_window = nullptr;
    CImageCtrl* m_imageCtrl = nullptr;
    CFolderCtrl* m_folderCtrl = nullptr;
    bool m_pinned = false;
    bool m_subscribed = false;
    DWORD m_selectionAttributes = 0;
    bool m_folderIsRoot = false;
    int m_splitPos = kDefaultSplitPos;
    int m_folderLayout = kDefaultFolderLayout;
    std::wstring m_scaleText = L"Fit";
    std::function<void()> m_beep;
    IFileOperationHost* m_fileHost = nullptr;
    QV::FolderPicker m_picker;
    QV::ApplicationChooser m_applicationChooser;
    SavePathChooser m_archivePathChooser;
    bool m_captureArmed = false;
    std::unique_ptr<CTwainImpl<NormalView>> m_twain;
};

// The browser view's own commands: folder, files and selection, view options,
// search and tags, panels, capture and scanning.
void RegisterBrowserCommands(CommandMap& map, NormalView& view);
