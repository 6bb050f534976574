/*
 * Drives a preview window and a printer from one shared print job, so both work from the same
 * options and layout. Activation, folder changes, printing and the dialogs end in Refresh, which
 * lays the job out, brings the preview page back into range and repaints if a window exists. The
 * options sheet edits the job directly, so a layout that fails afterwards is undone from a copy
 * taken beforehand. The window belongs to its parent and may go first; its destroy event then
 * clears the pointer, and the next activation makes another.
 */
#include "mainframe/views/print_view.h"

#include <algorithm>

#include <wx/app.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/property_archive.h"
#include "folder/folder_state.h"
#include "mainframe/app/application_state.h"
#include "platform/format.h"
#include "tools/wx/print_options_sheet.h"
#include "tools/wx/print_preview_window.h"

namespace {

constexpr const wchar_t* kGridRefusedText =
    L"A page has no room for %d x %d pictures: each would be too small to print. The layout stays at %d x %d.";

} // namespace

// The dialogs must not be null: they are dereferenced here for the printer, which is built after
// the members it uses.
PrintView::PrintView(ApplicationState& state, std::unique_ptr<IPrintDialogs> dialogs)
    : m_state(state),
      m_dialogs(std::move(dialogs)),
      m_job(state.GetFolderState(), state.GetImageLoaderRegistry()),
      m_printer(m_job, *m_dialogs)
{
}

PrintView::~PrintView()
{
    // The folder state outlives the view and would otherwise call a destroyed object.
    if (m_subscribed)
        m_state.GetFolderState().FolderChanged.Remove(this);
    // The window belongs to its parent; it no longer calls back into the view.
    if (m_window != nullptr)
        m_window->Unbind(wxEVT_DESTROY, &PrintView::OnWindowDestroyed, this);
}

wxWindow* PrintView::Activate(wxWindow* parent)
{
    if (m_window == nullptr) {
        m_window = new CPrintPreviewWindow(parent, m_job);
        m_window->Bind(wxEVT_DESTROY, &PrintView::OnWindowDestroyed, this);
        // The subscription outlasts the window, so a second window made after the first was
        // destroyed must not subscribe again.
        if (!m_subscribed) {
            m_state.GetFolderState().FolderChanged.Add(this, &PrintView::OnFolderChanged);
            m_subscribed = true;
        }
    }
    Refresh();
    m_window->Show();
    return m_window;
}

void PrintView::Deactivate()
{
    if (m_window != nullptr)
        m_window->Hide();
}

bool PrintView::ShowsBand(UINT bandId)
{
    return bandId == Band::MenuBar || bandId == Band::Logo || bandId == Band::PrintToolbar;
}

void PrintView::Refresh()
{
    // The layout comes first because the page limit below depends on it. With a first page of 1, a
    // preview on page 5 moves to 3 when only 3 pages remain; the inner max keeps the range valid
    // when the count falls below the first page.
    m_job.UpdateLayout();
    // A folder or layout with fewer pages leaves the preview on its last
    // page, not on a page that no longer exists.
    m_job.m_currentPreviewPage =
        std::clamp(m_job.m_currentPreviewPage, m_job.m_firstPreviewPage,
                   std::max(m_job.m_firstPreviewPage, m_job.GetLastPageCount()));
    if (m_window != nullptr)
        m_window->Refresh();
}

wxWindow* PrintView::GetWindow() { return m_window; }

void PrintView::LoadSettings(QV::IPropertyArchive* archive)
{
    if (archive == nullptr || !archive->StartWriteSection(CPrintOptions::kSection))
        return;
    ReadOptions(*archive, m_job);
    archive->EndWriteSection();
}

void PrintView::SaveSettings(QV::IPropertyArchive* archive)
{
    if (archive == nullptr || !archive->StartWriteSection(CPrintOptions::kSection))
        return;
    WriteOptions(m_job, *archive);
    archive->EndWriteSection();
}

wxWindow* PrintView::GetDialogOwner() const
{
    if (m_window != nullptr)
        return wxGetTopLevelParent(m_window);
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

void PrintView::Print()
{
    m_printer.Print(GetDialogOwner());
    Refresh();
}

void PrintView::PageSetup()
{
    m_printer.PageSetup(GetDialogOwner());
    Refresh();
}

void PrintView::ShowOptions()
{
    // The sheet remembers its last page in a copy of the settings, committed
    // in one change once it is closed.
    ApplicationSettings settings = g_Application.Settings();
    // Copies only the options part of the job, taken before the sheet can edit it.
    const CPrintOptions before = m_job;
    CPrintOptionsSheet sheet(m_job, settings);
    sheet.DoModal(GetDialogOwner());
    // Only the page number is carried over, so the rest of the settings copy overwrites nothing.
    g_Application.ChangeSettings(
        [page = settings.PrintOptionsPage](ApplicationSettings& changed) { changed.PrintOptionsPage = page; });
    if (!m_job.UpdateLayout())
        RefuseLayout(before);
    Refresh();
}

void PrintView::RefuseLayout(const CPrintOptions& before)
{
    // Read before the restore below, since the message names the refused grid first and then the
    // one in force.
    const int columns = m_job.GetGridColumns();
    const int rows = m_job.GetGridRows();
    // The grid is what leaves too little room; the other choices stay unless
    // the earlier grid does not fit either.
    m_job.Columns = before.Columns;
    m_job.Rows = before.Rows;
    m_job.PrintOnePerPage = before.PrintOnePerPage;
    if (!m_job.UpdateLayout())
        static_cast<CPrintOptions&>(m_job) = before;
    QV::CMessageBox().ShowText(
        QV::Platform::FormatString(kGridRefusedText, columns, rows, m_job.GetGridColumns(), m_job.GetGridRows()),
        MB_ICONEXCLAMATION | MB_HELP);
}

bool PrintView::CanPreviewBack() const { return m_job.m_firstPreviewPage < m_job.m_currentPreviewPage; }

bool PrintView::CanPreviewForward() const { return m_job.m_currentPreviewPage < m_job.GetLastPageCount(); }

void PrintView::PreviewBack()
{
    if (m_job.m_currentPreviewPage != m_job.m_firstPreviewPage && m_job.m_currentPreviewPage != 0) {
        --m_job.m_currentPreviewPage;
        Refresh();
    }
}

void PrintView::PreviewForward()
{
    if (m_job.m_currentPreviewPage != m_job.GetLastPageCount()) {
        ++m_job.m_currentPreviewPage;
        Refresh();
    }
}

void PrintView::OnFolderChanged() { Refresh(); }

void PrintView::OnIdle() { m_state.GetFolderState().RefreshIfDue(); }

void PrintView::OnWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows propagate up to this handler too; only the preview's own end
    // may clear the pointer.
    if (event.GetEventObject() == m_window)
        m_window = nullptr;
}
