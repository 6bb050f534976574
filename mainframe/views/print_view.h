// "Print Mode": the print preview of the open folder. It shows one page of
// the folder's print job at a time and carries the printing commands: print
// through the print dialog, page setup, the "Print Options" sheet, saving a
// contact sheet of the job, and paging the preview. The job is laid out
// again on every activation, refresh, folder change (also while the view is
// hidden), options or page-setup change and preview step. Its options are
// kept in the settings section "PrintOptions". UI thread only.
#pragma once

#include <memory>

#include "mainframe/views/view_base.h"
#include "tools/print_folder.h"
#include "tools/wx/folder_printer.h"

class ApplicationState;
class CPrintPreviewWindow;
class wxWindowDestroyEvent;

namespace QV {
class IPropertyArchive;
}

class PrintView : public ViewBase {
public:
    // The state outlives the view; the dialogs default to GTK's. No window yet.
    explicit PrintView(ApplicationState& state, std::unique_ptr<IPrintDialogs> dialogs = MakeGtkPrintDialogs());
    ~PrintView() override;

    // ViewBase
    // Makes the preview window on first use (and from then on follows the
    // open folder), lays the job out and shows the window.
    wxWindow* Activate(wxWindow* parent) override;
    void Deactivate() override;
    bool CanActivate() override { return true; }
    // The open folder re-read when a change on disk falls due.
    void OnIdle() override;
    // The menu bar, the logo and the print toolbar.
    bool ShowsBand(UINT bandId) override;
    // Lays the job out and repaints.
    void Refresh() override;
    wxWindow* GetWindow() override;

    // Fills the view's map once, before the view has a window (print_commands.h).
    void RegisterCommands();

    // The job's options from the section "PrintOptions" and into it; the
    // section is made when missing, so a first start prints no annotation lines.
    void LoadSettings(QV::IPropertyArchive* archive);
    void SaveSettings(QV::IPropertyArchive* archive);

    // What the commands do (each lays out and repaints afterwards).
    void Print();
    void PageSetup();
    // The "Print Options" sheet over the job, whatever its answer. A grid
    // that leaves no room for the pictures is refused with a box, and the
    // earlier grid stays.
    void ShowOptions();
    // Previous and next preview page; nothing at the first and last page.
    bool CanPreviewBack() const;
    bool CanPreviewForward() const;
    void PreviewBack();
    void PreviewForward();

    CPrintFolder& GetJob() { return m_job; }
    const CFolderPrinter& GetPrinter() const { return m_printer; }
    // The window the dialogs are shown over: the main window.
    wxWindow* GetDialogOwner() const;

private:
    // The options before the sheet back for the grid, then for all when that
    // is not enough, and the user told.
    void RefuseLayout(const CPrintOptions& before);
    void OnFolderChanged();
    void OnWindowDestroyed(wxWindowDestroyEvent& event);

    ApplicationState& m_state;
    std::unique_ptr<IPrintDialogs> m_dialogs;
    CPrintFolder m_job;
    CFolderPrinter m_printer;
    CPrintPreviewWindow* m_window = nullptr;
    bool m_subscribed = false;
};
