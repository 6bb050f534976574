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
// section, and the texts of the dialog object.
struct DialogKind {
    const char* name;
    std::function<std::unique_ptr<CRememberedTextsDlg>()> make;
    const wchar_t* section;
    std::vector<std::pair<int, const wchar_t*>> edits;
    std::vector<std::wstring> firstUse;
    std::function<std::vector<std::wstring>(CRememberedTextsDlg&)> texts;
};

std::vector<DialogKind> Kinds()
{
    return {
        {"CAddCopyrightDlg", [] { return std::make_unique<CAddCopyrightDlg>(); }, L"AddCopyright",
         {{CAddCopyrightDlg::IDC_CREDIT, L"Credit"},
          {CAddCopyrightDlg::IDC_SOURCE, L"Source"},
          {CAddCopyrightDlg::IDC_COPYRIGHT, L"Copyright"}},
         {L"", L"", L""},
         [](CRememberedTextsDlg& dialog) {
             auto& copyright = dynamic_cast<CAddCopyrightDlg&>(dialog);
             return std::vector<std::wstring>{copyright.Credit, copyright.Source, copyright.Copyright};
         }},
        {"CTagDlg", [] { return std::make_unique<CTagDlg>(); }, L"Tags", {{CTagDlg::IDC_TAGS, L"Tags"}}, {L""},
         [](CRememberedTextsDlg& dialog) { return std::vector<std::wstring>{dynamic_cast<CTagDlg&>(dialog).Tags}; }},
        {"CFlickrDownloadDlg", [] { return std::make_unique<CFlickrDownloadDlg>(); }, L"Flickr",
         {{CFlickrDownloadDlg::IDC_IMAGE_ID, L"DefaultImageId"}}, {L"192063443"},
         [](CRememberedTextsDlg& dialog) {
             return std::vector<std::wstring>{dynamic_cast<CFlickrDownloadDlg&>(dialog).ImageId};
         }},
    };
}

// The photo pages the dialog asked to open.
std::vector<std::wstring> g_openedPages;

class CRememberedTextsDlgTest : public ::testing::Test {
protected:
    ~CRememberedTextsDlgTest() override { InstallFlickrServices({}); }

    // Runs the dialog with `step` inside; `answer` (a button id, or 0 for the
    // close box) ends it.
    static int Run(CRememberedTextsDlg& dialog, const std::function<void()>& step, int answer)
    {
        fx::WhenShown shown(dialog, [&] {
            step();
            if (answer == 0) {
                dialog.Close();
                return;
            }
            wxCommandEvent click(wxEVT_BUTTON, answer);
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
            std::wstring text = L"(none)";
            if (open)
                archive.ReadString(value, text);
            stored.push_back(text);
        }
        return stored;
    }

    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CRememberedTextsDlgTest, TheTextsAreKeptWhicheverButtonEndsTheDialog)
{
    for (const DialogKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        std::vector<std::wstring> typed;
        for (std::size_t i = 0; i < kind.edits.size(); ++i)
            typed.push_back(L"typed \u00E9 " + std::to_wstring(i));
        const std::vector<std::wstring> empty(kind.edits.size());

        // First use: the defaults; Cancel after typing stores the typed texts.
        auto first = kind.make();
        EXPECT_EQ(Run(*first, [&] {
            EXPECT_EQ(Shown(*first, kind), kind.firstUse);
            Type(*first, kind, typed);
        }, CRememberedTextsDlg::IDCANCEL), CRememberedTextsDlg::IDCANCEL);
        EXPECT_EQ(kind.texts(*first), typed);
        EXPECT_EQ(Stored(kind), typed);

        // They show next time; empty texts end with OK and are stored empty.
        auto second = kind.make();
        EXPECT_EQ(Run(*second, [&] {
            EXPECT_EQ(Shown(*second, kind), typed);
            Type(*second, kind, empty);
        }, CRememberedTextsDlg::IDOK), CRememberedTextsDlg::IDOK);
        EXPECT_EQ(kind.texts(*second), empty);
        EXPECT_EQ(Stored(kind), empty);

        // Empty they show, not the first use's texts; the close box is Cancel.
        auto third = kind.make();
        EXPECT_EQ(Run(*third, [&] {
            EXPECT_EQ(Shown(*third, kind), empty);
            Type(*third, kind, typed);
            fx::SaveScreenshot(*third, kind.name);
        }, 0), CRememberedTextsDlg::IDCANCEL);
        EXPECT_EQ(Stored(kind), typed);
    }
}

TEST_F(CRememberedTextsDlgTest, OpenShowsThePhotoPageWithoutStoringTheId)
{
    g_openedPages.clear();
    InstallFlickrServices({[](const std::wstring& id) { g_openedPages.push_back(id); }, nullptr});
    CFlickrDownloadDlg dialog;
    EXPECT_EQ(Run(dialog, [&] {
        dialog.GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->SetValue("5551212");
        wxCommandEvent open(wxEVT_BUTTON, CFlickrDownloadDlg::IDC_OPEN);
        dialog.FindWindow(CFlickrDownloadDlg::IDC_OPEN)->GetEventHandler()->ProcessEvent(open);
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
        EXPECT_EQ(g_openedPages, std::vector<std::wstring>{L"5551212"});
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

TEST(CTagDlgTest, TheTagSetOfTheTypedText)
{
    CTagDlg dialog;
    dialog.Tags = L" sea;boats ;;sea";
    EXPECT_EQ(dialog.GetTagSet().ToString(), L"boats; sea");
}

} // namespace
