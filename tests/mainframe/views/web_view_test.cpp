/*
 * Checks the two web-based views: the address the preview is loaded from, how it follows the open
 * folder, the options sheet and reloading on activation. Each web view test builds its own
 * application state in a temporary folder. Page loads arrive as toolkit events, so those tests
 * count or collect them in a handler and wait for the expected one, with the page services
 * replaced by empty ones for the time of the test. Views are released in an inner scope before
 * their frame is destroyed, and the page generations are waited for last.
 */
#include "mainframe/views/web_view.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "formats/image_loader_registry.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "mainframe/app/application_state.h"
#include "mainframe/views/test_view.h"
#include "tests/ui/wx/dialogs/options_sheet_steps.h"
#include "web/plug_protocol.h"
#include "web/url_properties.h"
#include "web/web.h"
#include "web/wx/web_options_pages.h"
#include "web/wx/web_options_sheet.h"

namespace {

// The application's state a web view is made on, with its settings and
// cache in a folder of the test's own.
struct ViewState {
    // The members build on each other in this order: the folder, the environment variable that
    // points into it, and then the state with its cache file there. Reordering them would let the
    // state start with the wrong settings folder.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling owner;
    ApplicationState state{owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty),
                           temp.Wide("cache.DB3")};
};

TEST(WebView, ThePreviewAddressCarriesTheOptionsAndTheFolderEscaped)
{
    ViewState app;
    QV::RefPtr<WebView> view(new QV::RefObj<WebView>(app.state));
    // One option is changed from what the view starts with, so that the comparison at the end
    // shows the address carrying a real value.
    view->GetWebSettings().ImageColumns = 7;

    const std::wstring address = view->PreviewAddress(L"/photos/a b&'c/");
    ASSERT_TRUE(address.starts_with(L"QV231:///Index?")) << QV::Platform::WideToUtf8(address);
    EXPECT_TRUE(address.ends_with(L"&loc=/photos/a%20b%26%27c"))
        << "escaped, without its trailing separator: " << QV::Platform::WideToUtf8(address);
    // Reads the address back with the program's own parser, starting after the question mark. The
    // folder comes out with its space, ampersand and quote restored, so the escaped ampersand did
    // not split the query in two.
    CURLProperties query;
    query.FromString(address.substr(address.find(L'?') + 1));
    int page = 0;
    std::wstring folder;
    CWebSettings settings;
    settings.Read(query);
    EXPECT_TRUE(query.ReadInt(L"idx", page));
    EXPECT_EQ(page, -1);
    EXPECT_TRUE(query.ReadString(L"loc", folder));
    EXPECT_EQ(folder, L"/photos/a b&'c");
    EXPECT_EQ(settings, view->GetWebSettings());
}

TEST(WebView, FollowsTheOpenFolderAlsoWhileHidden)
{
    QV::Seam<std::function<WebPageServices()>>::Scoped services{g_WebPageServices, [] { return WebPageServices{}; }};
    ViewState app;
    QV::Test::TempFolder& temp = app.temp;
    std::filesystem::create_directories(temp.path / "a b&'c");
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "web view");
    frame->Show();
    {
        QV::RefPtr<WebView> view(new QV::RefObj<WebView>(app.state));
        std::vector<std::wstring> loaded;
        // Activating is what returns the window, so the handler can only be bound now. The view is
        // hidden again before the folder is opened, and whatever loads for that folder loads out
        // of sight.
        view->Activate(frame)->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& event) {
            loaded.push_back(event.GetURL().ToStdWstring());
            event.Skip();
        });
        view->Deactivate();
        ASSERT_TRUE(app.state.GetFolderState().OpenFolderPath(temp.Wide("a b&'c")));
        const std::wstring preview = view->PreviewAddress(temp.Wide("a b&'c"));
        // The view writes the scheme in its own case.
        const auto shown = [&] {
            return std::any_of(loaded.begin(), loaded.end(), [&](const std::wstring& url) {
                // The first five characters are the scheme, whose case may differ, so only the
                // rest is compared. Equal lengths are checked first, which also keeps substr from
                // starting past the end of a shorter address.
                return url.size() == preview.size() && url.substr(5) == preview.substr(5);
            });
        };
        EXPECT_TRUE(QV::Test::WaitFor(shown)) << QV::Platform::WideToUtf8(preview);
    }
    frame->Destroy();
    CPlugProtocol::WaitForGenerations();
}

// A change on disk re-reads the open folder on the view's tick once it falls
// due, as the thumbnail control does in the normal view: a gallery written
// from this view walks the folder's items, which must not name files gone.
TEST(WebView, ItsTickReReadsTheOpenFolderWhenAChangeFallsDue)
{
    ViewState app;
    namespace fs = std::filesystem;
    fs::create_directories(app.temp.path / "photos");
    QV::Test::WriteText(app.temp.path / "photos" / " lead.jpg", "not decoded");
    FolderState& folders = app.state.GetFolderState();
    // The tick source reads this variable by reference, so the test moves the time by hand and
    // needs no real waiting.
    DWORD now = 1000;
    folders.SetTickSource([&now] { return now; });
    ASSERT_TRUE(folders.OpenFolderPath(app.temp.Wide("photos")));
    // The file is renamed after the folder was read, so the folder's list still has the old name
    // until it is read again.
    fs::rename(app.temp.path / "photos" / " lead.jpg", app.temp.path / "photos" / "_lead.jpg");
    folders.ScheduleRefresh();
    const auto names = [&folders] {
        std::vector<std::wstring> listed;
        const QV::RefPtr<QV::Folder> folder = folders.GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            listed.push_back(folder->GetItem(i)->GetFileName());
        return listed;
    };
    QV::RefPtr<WebView> view(new QV::RefObj<WebView>(app.state));
    view->OnIdle();
    EXPECT_EQ(names(), std::vector<std::wstring>{L" lead.jpg"}) << "not yet due";
    // Moves the time from 1000 to 6000, past the moment the refresh falls due. The view was never
    // activated, so its idle call has to work without a window.
    now += 5000;
    view->OnIdle();
    EXPECT_EQ(names(), std::vector<std::wstring>{L"_lead.jpg"});
}

// The sheet's header box as the view's options command shows it, after `edit`
// ran on it; the sheet is then closed with `button`.
std::wstring HeaderShownByTheOptions(WebView& view, const std::function<void(wxTextCtrl&)>& edit, int button)
{
    std::wstring shown;
    // Has to be set up before ShowOptions, which does not return while the modal sheet is open.
    // The step runs on the open sheet, reads the header before the edit changes it, and ends the
    // sheet with the button.
    QV::Test::WhenShown step([&] {
        auto* sheet = dynamic_cast<CWebOptionsSheet*>(QV::Test::DialogStep::NewModalDialog({}));
        ASSERT_NE(sheet, nullptr);
        auto* header = QV::Test::PageControl<wxTextCtrl>(*sheet, 1, CWebOptionsIndex::IDC_HEADER);
        ASSERT_NE(header, nullptr);
        shown = header->GetValue().ToStdWstring();
        edit(*header);
        QV::Test::PressButton(*sheet, button);
    });
    view.ShowOptions();
    // Without this check a sheet that never opened would look like one with an empty header.
    EXPECT_TRUE(step.HasRun());
    return shown;
}

TEST(WebView, AHeaderEditedInTheOptionsIsKeptOnOkAndShownWhenTheyOpenAgain)
{
    ViewState app;
    // Copies the global settings when it is made and writes them back when the test is left, also
    // when a failed check leaves it early.
    struct RestoredSettings {
        ApplicationSettings saved = g_Application.Settings();
        ~RestoredSettings()
        {
            g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings = saved; });
        }
    } restored;
    g_Application.ChangeSettings([](ApplicationSettings& settings) {
        settings.WebHeader = L"Before";
        settings.WebFooter = L"Footer before";
    });
    QV::RefPtr<WebView> view(new QV::RefObj<WebView>(app.state));
    // Makes an edit that replaces the whole text. The inner function keeps only the pointer, which
    // is fine for the string literals passed here.
    const auto type = [](const wchar_t* text) { return [text](wxTextCtrl& box) { box.SetValue(text); }; };

    EXPECT_EQ(HeaderShownByTheOptions(*view, type(L"Summer 2026"), CWebOptionsSheet::IDOK), L"Before");
    EXPECT_EQ(g_Application.Settings().WebHeader, L"Summer 2026");
    // The footer was not touched in the sheet, so OK must store it unchanged beside the new
    // header.
    EXPECT_EQ(g_Application.Settings().WebFooter, L"Footer before");
    // Cancel keeps what OK stored.
    EXPECT_EQ(HeaderShownByTheOptions(*view, type(L"Thrown away"), CWebOptionsSheet::IDCANCEL), L"Summer 2026");
    EXPECT_EQ(g_Application.Settings().WebHeader, L"Summer 2026");
    EXPECT_EQ(HeaderShownByTheOptions(*view, [](wxTextCtrl&) {}, CWebOptionsSheet::IDCANCEL), L"Summer 2026");
}

TEST(TestView, LoadsItsPageAgainOnEveryActivation)
{
    // The self-test page is not made here: an empty page of the scheme is enough.
    QV::Seam<std::function<WebPageServices()>>::Scoped services{g_WebPageServices, [] { return WebPageServices{}; }};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "test view");
    frame->Show();
    {
        QV::RefPtr<TestView> view(new QV::RefObj<TestView>());
        int loaded = 0;
        for (int activation = 1; activation <= 3; ++activation) {
            wxWindow* window = view->Activate(frame);
            // The handler is bound once because the view keeps its window while it is inactive;
            // binding on every activation would count one load several times.
            if (activation == 1)
                window->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& event) {
                    // Only pages of the program's own scheme count, compared in lower case because
                    // the web view may change the case of the scheme.
                    if (event.GetURL().Lower().StartsWith("qv231:"))
                        ++loaded;
                    event.Skip();
                });
            // Waits for exactly one load more than before: the third activation must bring the
            // count to three, so a page merely shown again would time out.
            EXPECT_TRUE(QV::Test::WaitFor([&] { return loaded == activation; }))
                << "activation " << activation << ": " << loaded << " loads";
            view->Deactivate();
        }
    }
    frame->Destroy();
    CPlugProtocol::WaitForGenerations();
}

} // namespace
