/*
 * Checks that dialogs with remembered texts show, return and store them, whichever way they are
 * closed. A table of dialog kinds lets one test take each dialog through three runs: Shown reads
 * its edits, Type fills them, and Stored reads the settings back through an archive of its own.
 * Further tests cover the photo id rules of the download dialog and the splitting of tags. The
 * fixture points the settings at a temporary folder, while the installed services and the list of
 * opened pages are shared by the whole process and must be reset between tests.
 */
#include "ui/wx/dialogs/remembered_texts_dlg.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "platform/text.h"
#include "ui/flickr_services.h"
#include "ui/wx/dialogs/add_copyright_dlg.h"
#include "ui/wx/dialogs/flickr_download_dlg.h"
#include "ui/wx/dialogs/tag_dlg.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// One of the dialogs: how to make it, its edits with their values in the
// section, and the texts of the dialog object; a text it accepts other than
// its first use's (empty, where every text is accepted).
struct DialogKind {
    // Also serves as the trace label and the name of the screenshot.
    const char* name;
    std::function<std::unique_ptr<CRememberedTextsDlg>()> make;
    const wchar_t* section;
    // The order counts: `firstUse` and the result of `texts` are compared with the edits position
    // by position.
    std::vector<std::pair<int, const wchar_t*>> edits;
    std::vector<std::wstring> firstUse;
    std::function<std::vector<std::wstring>(CRememberedTextsDlg&)> texts;
    std::wstring other;
};

std::vector<DialogKind> Kinds()
{
    // The first two entries leave `other` out, so it is empty and they count as dialogs that
    // accept every text. The download dialog names a second valid id there.
    return {
        {"CAddCopyrightDlg", [] { return std::make_unique<CAddCopyrightDlg>(); }, L"AddCopyright",
         {{CAddCopyrightDlg::IDC_CREDIT, L"Credit"},
          {CAddCopyrightDlg::IDC_SOURCE, L"Source"},
          {CAddCopyrightDlg::IDC_COPYRIGHT, L"Copyright"}},
         {L"", L"", L""},
         [](CRememberedTextsDlg& dialog) {
             // A cast to a reference throws when the dialog is of another kind, so a wrong table
             // entry cannot go unnoticed.
             auto& copyright = dynamic_cast<CAddCopyrightDlg&>(dialog);
             return std::vector<std::wstring>{copyright.Credit, copyright.Source, copyright.Copyright};
         }},
        {"CTagDlg", [] { return std::make_unique<CTagDlg>(); }, L"Tags", {{CTagDlg::IDC_TAGS, L"Tags"}}, {L""},
         [](CRememberedTextsDlg& dialog) { return std::vector<std::wstring>{dynamic_cast<CTagDlg&>(dialog).Tags}; }},
        {"CFlickrDownloadDlg", [] { return std::make_unique<CFlickrDownloadDlg>(); }, L"Flickr",
         {{CFlickrDownloadDlg::IDC_IMAGE_ID, L"DefaultImageId"}}, {L"192063443"},
         [](CRememberedTextsDlg& dialog) {
             return std::vector<std::wstring>{dynamic_cast<CFlickrDownloadDlg&>(dialog).ImageId};
         },
         L"5551212"},
    };
}

// The photo pages the dialog asked to open.
std::vector<std::wstring> g_openedPages;

class CRememberedTextsDlgTest : public ::testing::Test {
protected:
    // The services outlive a test, so the recording callback is replaced here before the next test
    // runs.
    ~CRememberedTextsDlgTest() override { InstallFlickrServices({}); }

    // Runs the dialog with `step` inside; `answer` (a button id, or 0 for the
    // close box) ends it.
    static int Run(CRememberedTextsDlg& dialog, const std::function<void()>& step, int answer)
    {
        fx::WhenShown shown(dialog, [&] {
            step();
            // No button stands for the close box, so this answer goes through Close and returns
            // before a button is looked up.
            if (answer == 0) {
                dialog.Close();
                return;
            }
            wxCommandEvent click(wxEVT_BUTTON, answer);
            // A real click names its button as the source. The event starts at the button and,
            // being a command event, travels up to the dialog if the button does not handle it.
            click.SetEventObject(dialog.FindWindow(answer));
            dialog.FindWindow(answer)->GetEventHandler()->ProcessEvent(click);
        });
        return dialog.DoModal(nullptr);
    }

    static std::vector<std::wstring> Shown(const CRememberedTextsDlg& dialog, const DialogKind& kind)
    {
        std::vector<std::wstring> shown;
        for (const auto& [id, value] : kind.edits)
            shown.push_back(dialog.GetEdit(id)->GetValue().ToStdWstring());
        return shown;
    }
    static void Type(CRememberedTextsDlg& dialog, const DialogKind& kind, const std::vector<std::wstring>& texts)
    {
        // The texts must be at least as many as the edits, since they are taken by the same index.
        for (std::size_t i = 0; i < kind.edits.size(); ++i)
            dialog.GetEdit(kind.edits[i].first)->SetValue(texts[i]);
    }
    // The section's values as stored, "(none)" for a missing one.
    static std::vector<std::wstring> Stored(const DialogKind& kind)
    {
        std::vector<std::wstring> stored;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        const bool open = archive.IsOpen() && archive.StartReadSection(kind.section);
        for (const auto& [id, value] : kind.edits) {
            // The marker keeps a missing value apart from a stored empty text, which the tests
            // need because empty texts are stored as well.
            std::wstring text = L"(none)";
            if (open)
                archive.ReadString(value, text);
            stored.push_back(text);
        }
        return stored;
    }

    // The folder must be declared before the variable that takes its path, as members are
    // initialised in this order. They are destroyed in reverse, so the variable goes before the
    // folder it names.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CRememberedTextsDlgTest, TheTextsAreKeptWhicheverButtonEndsTheDialog)
{
    for (const DialogKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        std::vector<std::wstring> typed;
        // The index makes each text different, so values stored under each other's names would
        // show up: "typed é 0", "typed é 1" and so on. The accented letter checks that text beyond
        // ASCII survives the settings.
        for (std::size_t i = 0; i < kind.edits.size(); ++i)
            typed.push_back(kind.other.empty() ? L"typed \u00E9 " + std::to_wstring(i) : kind.other);
        // The download dialog does not accept an empty id, so "1" takes the place of the empty
        // text there.
        const std::vector<std::wstring> empty(kind.edits.size(), kind.other.empty() ? L"" : L"1");

        // First use: the defaults; Cancel after typing stores the typed texts.
        auto first = kind.make();
        EXPECT_EQ(Run(*first, [&] {
            EXPECT_EQ(Shown(*first, kind), kind.firstUse);
            Type(*first, kind, typed);
        }, CRememberedTextsDlg::IDCANCEL), CRememberedTextsDlg::IDCANCEL);
        EXPECT_EQ(kind.texts(*first), typed);
        EXPECT_EQ(Stored(kind), typed);

        // They show next time; other texts (empty ones where the dialog takes
        // them) end with OK and are stored.
        auto second = kind.make();
        // A fresh dialog object is used, so the texts it shows do not come from the first object.
        EXPECT_EQ(Run(*second, [&] {
            EXPECT_EQ(Shown(*second, kind), typed);
            Type(*second, kind, empty);
        }, CRememberedTextsDlg::IDOK), CRememberedTextsDlg::IDOK);
        EXPECT_EQ(kind.texts(*second), empty);
        EXPECT_EQ(Stored(kind), empty);

        // Those show, not the first use's texts; the close box is Cancel.
        auto third = kind.make();
        EXPECT_EQ(Run(*third, [&] {
            // Only the download dialog can tell a stored text from a default here: it must show
            // "1" and not 192063443, while the other two are blank in both cases.
            EXPECT_EQ(Shown(*third, kind), empty);
            Type(*third, kind, typed);
            fx::SaveScreenshot(*third, kind.name);
        }, 0), CRememberedTextsDlg::IDCANCEL);
        EXPECT_EQ(Stored(kind), typed);
    }
}

TEST_F(CRememberedTextsDlgTest, OpenShowsThePhotoPageWithoutStoringTheId)
{
    // The list is global and keeps its entries from test to test.
    g_openedPages.clear();
    InstallFlickrServices({[](const std::wstring& id) { g_openedPages.push_back(id); }, nullptr});
    CFlickrDownloadDlg dialog;
    EXPECT_EQ(Run(dialog, [&] {
        dialog.GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->SetValue("5551212");
        wxCommandEvent open(wxEVT_BUTTON, CFlickrDownloadDlg::IDC_OPEN);
        dialog.FindWindow(CFlickrDownloadDlg::IDC_OPEN)->GetEventHandler()->ProcessEvent(open);
        // This must be checked within the step, because the dialog is no longer modal once Cancel
        // has ended it.
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
        EXPECT_EQ(g_openedPages, std::vector<std::wstring>{L"5551212"});
        // The settings are read while the dialog is still open. Cancel stores the id afterwards,
        // so a later look could not tell which of the two buttons did it.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        std::wstring stored = L"(none)";
        if (archive.IsOpen() && archive.StartReadSection(L"Flickr"))
            archive.ReadString(L"DefaultImageId", stored);
        EXPECT_EQ(stored, L"(none)") << "Open stores nothing";
    }, CRememberedTextsDlg::IDCANCEL), CRememberedTextsDlg::IDCANCEL);
    EXPECT_EQ(dialog.ImageId, L"5551212");

    CFlickrDownloadDlg next;
    EXPECT_EQ(Run(next, [&] {
        EXPECT_EQ(next.GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->GetValue(), "5551212") << "Cancel stored it";
    }, CRememberedTextsDlg::IDOK), CRememberedTextsDlg::IDOK);
}

// A text that is no photo id is never stored: Download and Open say why and
// the dialog stays, Cancel ends it keeping the id stored before. Blanks
// around an id go.
TEST_F(CRememberedTextsDlgTest, ADownloadDialogRefusesATextThatIsNoPhotoId)
{
    g_openedPages.clear();
    InstallFlickrServices({[](const std::wstring& id) { g_openedPages.push_back(id); }, nullptr});
    const auto stored = [] {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        std::wstring id = L"(none)";
        if (archive.IsOpen() && archive.StartReadSection(L"Flickr"))
            archive.ReadString(L"DefaultImageId", id);
        return id;
    };
    // Unlike Run, this only sends a click, so one step can press several buttons while refusals
    // keep the dialog open.
    const auto press = [](CFlickrDownloadDlg& dialog, int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    };
    // Blanks alone count as nothing typed and get their own message. The long address is refused
    // although it contains a number, and the box quotes just its first 40 characters and an
    // ellipsis.
    const struct {
        const wchar_t* typed;
        std::wstring box;
    } cases[] = {
        {L"12a", L"“12a” is not a photo id: a photo id is a number, such as 192063443."},
        {L"  ", L"Type the id of the photo, a number such as 192063443."},
        {L"https://www.example/photos/someone/12345678/in/explore-2024-01-01/",
         L"“https://www.example/photos/someone/12345…” is not a photo id: a photo id is a number, such as "
         L"192063443."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        // A new host for each case starts the count at zero, so the two boxes belong to this
        // case's Open and OK.
        fx::RecordingMessageBoxHost boxes;
        CFlickrDownloadDlg dialog;
        EXPECT_EQ(Run(dialog, [&] {
            dialog.GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->SetValue(c.typed);
            press(dialog, CFlickrDownloadDlg::IDC_OPEN);
            press(dialog, CFlickrDownloadDlg::IDOK);
            EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
        }, CRememberedTextsDlg::IDCANCEL), CRememberedTextsDlg::IDCANCEL);
        // Fatal, because the next lines index both entries.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, c.box);
        EXPECT_EQ(boxes.shown[1].text, c.box);
        EXPECT_TRUE(g_openedPages.empty());
        // Cancel returns normally but leaves the refused text out of the settings. No case stores
        // an id, so the value is still missing after the last one.
        EXPECT_EQ(stored(), L"(none)");
    }

    CFlickrDownloadDlg dialog;
    // The leading space and the trailing tab are both removed, in the dialog's own text as well as
    // in the stored one.
    EXPECT_EQ(Run(dialog, [&] { dialog.GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->SetValue(" 5551212\t"); },
                  CRememberedTextsDlg::IDOK),
              CRememberedTextsDlg::IDOK);
    EXPECT_EQ(dialog.ImageId, L"5551212");
    EXPECT_EQ(stored(), L"5551212");
}

TEST(CTagDlgTest, TheTagSetOfTheTypedText)
{
    CTagDlg dialog;
    // Splitting at the semicolons gives " sea", "boats ", an empty part and "sea". Blanks are
    // trimmed, the empty part is dropped and the second "sea" merges with the first, which leaves
    // "boats; sea". The dialog need not be shown for this.
    dialog.Tags = L" sea;boats ;;sea";
    EXPECT_EQ(dialog.GetTagSet().ToString(), L"boats; sea");
}

} // namespace
