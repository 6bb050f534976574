/*
 * Keeps a browser control on a generated preview of the open folder. Activation with a new
 * browser, a folder change, a refresh and the options sheet all end in Navigate, which packs the
 * view's options and the folder's path into one address. The state's folder event holds a pointer
 * to the view from the first browser until the destructor.
 */
#include "mainframe/views/web_view.h"

#include <wx/app.h>
#include <wx/webview.h>

#include <exception>

#include "base/application.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/property_archive.h"
#include "base/shell_item.h"
#include "folder/folder_state.h"
#include "mainframe/app/application_state.h"
#include "web/url_properties.h"
#include "web/wx/web_options_sheet.h"

WebView::WebView(ApplicationState& state) : m_state(state) {}

WebView::~WebView()
{
    if (m_subscribed)
        m_state.GetFolderState().FolderChanged.Remove(this);
}

wxWindow* WebView::Activate(wxWindow* parent)
{
    // Only a newly made browser needs the subscription and a first address; a later activation
    // just shows the page already there. The separate flag keeps the handler from being added
    // twice.
    if (CreateBrowser(parent)) {
        if (!m_subscribed) {
            m_state.GetFolderState().FolderChanged.Add(this, &WebView::OnFolderChanged);
            m_subscribed = true;
        }
        Navigate();
    }
    GetBrowser()->Show();
    return GetBrowser();
}

bool WebView::ShowsBand(UINT bandId)
{
    return bandId == Band::MenuBar || bandId == Band::Logo || bandId == Band::WebToolbar;
}

void WebView::LoadSettings(QV::IPropertyArchive* archive)
{
    if (archive == nullptr || !archive->StartWriteSection(CWebSettings::kSection))
        return;
    m_settings.Read(*archive);
    archive->EndWriteSection();
}

void WebView::SaveSettings(QV::IPropertyArchive* archive)
{
    if (archive == nullptr || !archive->StartWriteSection(CWebSettings::kSection))
        return;
    m_settings.Write(*archive);
    archive->EndWriteSection();
}

std::wstring WebView::PreviewAddress(std::wstring path) const
{
    // The path is taken by value because it is normalized in place before it goes into the query.
    QV::NormalizePath(path);
    // The query escapes the path (blanks, '&', '\'' ...) as it escapes every value.
    CURLProperties query;
    m_settings.Write(query);
    query.WriteInt(L"idx", -1);
    query.WriteString(L"loc", path);
    return L"QV231:///Index?" + query.ToString();
}

void WebView::Navigate()
{
    wxWebView* browser = GetBrowser();
    if (browser == nullptr)
        return;
    try {
        std::wstring path;
        // Both a failed lookup and an empty path leave nothing to build an address from.
        if (!m_state.GetFolderState().GetFolderItem().GetPath(path) || path.empty()) {
            browser->Reload();
            return;
        }
        browser->Stop();
        browser->LoadURL(PreviewAddress(path));
    } catch (const std::exception& error) {
        QV::CMessageBox().ShowFailure(error);
    }
}

void WebView::ShowOptions()
{
    // The sheet edits the view's options in place and a copy of the
    // application's settings, committed in one change once it is closed.
    ApplicationSettings settings = g_Application.Settings();
    CWebOptionsSheet sheet(m_settings, settings);
    const bool accepted = sheet.DoModal(GetDialogOwner()) == CWebOptionsSheet::IDOK;
    // The sheet's page is remembered even after a cancel, while the header and footer are taken
    // over only on OK.
    g_Application.ChangeSettings([&](ApplicationSettings& changed) {
        changed.WebOptionsPage = settings.WebOptionsPage;
        if (accepted) {
            changed.WebHeader = settings.WebHeader;
            changed.WebFooter = settings.WebFooter;
        }
    });
    Navigate();
}

wxWindow* WebView::GetDialogOwner() const
{
    if (GetBrowser() != nullptr)
        return wxGetTopLevelParent(GetBrowser());
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

void WebView::OnFolderChanged() { Navigate(); }

void WebView::OnIdle() { m_state.GetFolderState().RefreshIfDue(); }
