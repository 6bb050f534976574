/*
 * Runs the options sheet on real settings and a real thumbnail cache file and checks what its
 * pages show, when they are filled and what OK and Cancel leave behind. Run builds a new sheet
 * over the fixture's shared settings, cache and format registry, so a later Run in a test starts
 * from what the earlier one stored. Steps reach a page by activating it, edit its controls and
 * then press a button that ends the sheet. Questions to the user go to a recording host, which
 * supplies the answer and keeps the text.
 */
#include "ui/wx/dialogs/view_options.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include <wx/bmpcbox.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "tests/ui/wx/dialogs/options_sheet_steps.h"
#include "ui/writable_formats.h"
#include "ui/wx/dialogs/view_options_pages.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The order is that of the pages in the sheet: the values serve as page positions and are what
// settings.Page holds.
enum OptionsPage { kThumbnails, kAnnotations, kColumns, kBehaviour, kSlideShow, kCapture, kCache };

class CViewOptionsTest : public ::testing::Test {
protected:
    // Runs the sheet with `step` inside; the step ends it.
    int Run(const std::function<void(CViewOptions&)>& step)
    {
        CViewOptions sheet(settings, cache, formats.registry);
        return fx::RunSheet(sheet, step);
    }

    // Activating the page comes first because a page is filled when it is first shown; its
    // controls are not ready for use before that.
    template <typename T>
    static T& PageOf(CViewOptions& sheet, int index)
    {
        sheet.SetActivePage(index);
        auto* page = dynamic_cast<T*>(sheet.GetPage(index));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    static std::vector<wxString> Entries(wxComboBox* combo)
    {
        std::vector<wxString> entries;
        for (unsigned int i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i));
        return entries;
    }

    // Rows with large pictures put into the cache file behind the cache's back.
    void FillCache(int rows)
    {
        // A second connection to the file the cache already has open. The busy timeout lets an
        // insert wait up to ten seconds for a lock instead of failing at once. A row carries 20000
        // random bytes, so 40 rows add about 800,000 bytes, enough to show up in the file size.
        sqlite3* database = nullptr;
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(sqlite3_open(cachePath.c_str(), &database), SQLITE_OK);
        sqlite3_busy_timeout(database, 10000);
        for (int i = 0; i < rows; ++i) {
            const std::string sql = "INSERT INTO thumbnail (fileName, imageData) VALUES ('/pictures/" +
                                    std::to_string(i) + ".jpg', randomblob(20000))";
            ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
        }
        sqlite3_close(database);
    }

    // The order of these members matters: the folder has to exist before the environment variable
    // and the cache path are derived from it. Destruction runs the other way, so the cache is gone
    // before its folder.
    fx::TempFolder folder;
    // Points the per-user configuration directory into the temporary folder before any settings
    // are used, which keeps tests apart from each other and from the user's own configuration.
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    std::string cachePath = folder.Native("cache.DB3");
    ThumbnailCache cache{folder.Wide("cache.DB3")};
    fx::WritableFormats formats;
    ApplicationSettings settings;
    fx::RecordingMessageBoxHost boxes;
};

TEST_F(CViewOptionsTest, AnUnchangedThumbnailSizeAsksNothingAndLeavesTheCache)
{
    FillCache(3);
    EXPECT_EQ(Run([](CViewOptions& sheet) {
                  EXPECT_EQ(sheet.GetPageCount(), 7);
                  EXPECT_EQ(sheet.GetActivePage(), kThumbnails);
                  fx::SaveScreenshot(sheet, "view_options_thumbnails.png");
                  fx::PressButton(sheet, IDOK);
              }),
              COptionsSheet::IDOK);
    // OK with the size unchanged must neither ask nor touch the three rows.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(cache.GetCount(), 3);
    EXPECT_EQ(settings.ThumbCX, 100);
}

TEST_F(CViewOptionsTest, ANewThumbnailSizeIsStoredOnlyAfterTheQuestionAndEmptiesTheCache)
{
    FillCache(40);
    cache.Clear();
    FillCache(40);
    // Measured while 40 rows are in the file. Without auto-vacuum SQLite keeps the pages of
    // deleted rows for reuse, so emptying the table alone would not make the file smaller than
    // this; compacting it does.
    const auto before = std::filesystem::file_size(cachePath);
    // The first OK is refused through this answer; the step changes it before pressing OK again,
    // which makes two questions in all.
    boxes.answer = IDCANCEL;
    EXPECT_EQ(Run([&](CViewOptions& sheet) {
                  auto& page = PageOf<CViewOptionsThumbnails>(sheet, kThumbnails);
                  page.GetWidth()->SetValue(" 128");
                  // Moves away from the thumbnail page, so that finding it active after the
                  // refusal shows that the sheet went back to it.
                  sheet.SetActivePage(kBehaviour);
                  fx::PressButton(sheet, IDOK);
                  // Refused: the sheet stays open on the page that refused.
                  EXPECT_TRUE(sheet.IsModal());
                  EXPECT_EQ(sheet.GetActivePage(), kThumbnails);
                  EXPECT_EQ(settings.ThumbCX, 100);
                  boxes.answer = IDOK;
                  fx::PressButton(sheet, IDOK);
              }),
              COptionsSheet::IDOK);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, L"Changing the thumbnail size will cause the thumbnail cache to be reset. Do you want to continue?");
    EXPECT_EQ(boxes.shown[0].style, 0x4021u);
    EXPECT_EQ(settings.ThumbCX, 128);
    // Only the width was edited; the height keeps its 100.
    EXPECT_EQ(settings.ThumbCY, 100);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_LT(std::filesystem::file_size(cachePath), before) << "compacted";
}

TEST_F(CViewOptionsTest, ASizeThatIsNoNumberKeepsTheStoredOne)
{
    // Zero, a negative number, empty text and letters each leave that dimension as stored,
    // independently of the other. The question depends on the resulting size: "-64" with " 128"
    // gives 100 x 128 and asks, while "0" with " 100" gives 100 x 100 and does not.
    const struct {
        const char* width;
        const char* height;
        LONG cx, cy;
        bool asked;
    } cases[] = {
        {"0", " 100", 100, 100, false},
        {"abc", "", 100, 100, false},
        {"-64", " 128", 100, 128, true},
        {"0", " 160", 100, 160, true},
    };
    for (const auto& c : cases) {
        // OK stores into the same settings in each round, and the expected values count from 100 x
        // 100.
        settings.ThumbCX = settings.ThumbCY = 100;
        boxes.shown.clear();
        Run([&](CViewOptions& sheet) {
            auto& page = PageOf<CViewOptionsThumbnails>(sheet, kThumbnails);
            page.GetWidth()->SetValue(c.width);
            page.GetHeight()->SetValue(c.height);
            fx::PressButton(sheet, IDOK);
        });
        EXPECT_EQ(settings.ThumbCX, c.cx) << c.width;
        EXPECT_EQ(settings.ThumbCY, c.cy) << c.height;
        EXPECT_EQ(boxes.shown.size(), c.asked ? 1u : 0u) << c.width;
    }
}

TEST_F(CViewOptionsTest, AStoredSizeOutsideTheListTakesItsPlaceInNumberOrder)
{
    settings.ThumbCX = 90;
    settings.ThumbCY = 1000;
    Run([](CViewOptions& sheet) {
        auto& page = PageOf<CViewOptionsThumbnails>(sheet, kThumbnails);
        // Entries are right-aligned to four characters. The stored 90 goes between 80 and 100 in
        // the width list, and 1000 goes after 160 in the height list, each list gaining only its
        // own value.
        EXPECT_EQ(Entries(page.GetWidth()), (std::vector<wxString>{"  64", "  80", "  90", " 100", " 128", " 160"}));
        EXPECT_EQ(page.GetWidth()->GetValue(), "  90");
        EXPECT_EQ(Entries(page.GetHeight()), (std::vector<wxString>{"  64", "  80", " 100", " 128", " 160", "1000"}));
        EXPECT_EQ(page.GetHeight()->GetValue(), "1000");
        fx::PressButton(sheet, IDCANCEL);
    });
}

TEST_F(CViewOptionsTest, TheSheetReopensOnThePageShownLast)
{
    // Both ways of ending the sheet must remember the page, so each is tried with a different one.
    for (int answer : {IDCANCEL, IDOK}) {
        const int page = answer == IDOK ? kSlideShow : kCache;
        Run([&](CViewOptions& sheet) {
            // Selects through the book control, as a click on a tab does, instead of
            // SetActivePage; the page must be filled on this path too.
            sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(page));
            EXPECT_TRUE(sheet.GetPage(page)->IsInitialised());
            fx::PressButton(sheet, answer);
        });
        EXPECT_EQ(settings.Page, static_cast<DWORD>(page));
        Run([&](CViewOptions& sheet) {
            EXPECT_EQ(sheet.GetActivePage(), page);
            EXPECT_TRUE(sheet.GetPage(page)->IsInitialised());
            EXPECT_FALSE(sheet.GetPage(kThumbnails)->IsInitialised()) << "pages are filled when first shown";
            fx::PressButton(sheet, IDCANCEL);
        });
    }
    // Valid positions run from 0 to 6, so 99 falls back to the first page.
    settings.Page = 99;
    Run([](CViewOptions& sheet) {
        EXPECT_EQ(sheet.GetActivePage(), kThumbnails);
        fx::PressButton(sheet, IDCANCEL);
    });
}

TEST_F(CViewOptionsTest, BehaviourListsSixteenOptionsInTextOrderAndStoresTheirChecks)
{
    // One option starts off and the other on, so that showing and storing are both tested in both
    // directions.
    settings.MMX = false;
    settings.Hidden = true;
    Run([&](CViewOptions& sheet) {
        wxCheckListBox* list = PageOf<CViewOptionsBehaviour>(sheet, kBehaviour).GetList();
        ASSERT_EQ(list->GetCount(), 16u);
        std::vector<wxString> texts;
        for (unsigned int row = 0; row < list->GetCount(); ++row)
            texts.push_back(list->GetString(row));
        EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(),
                                   [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; }));
        // This pair tells the two orders apart: ignoring case, "d" comes before "E", but by
        // character code the capital "E" (69) would come before "d" (100).
        EXPECT_LT(list->FindString("Show descriptions in detail view"), list->FindString("Show EXIF, ICC and IPTC markers."));
        // Rows are found by their text because the sorting decides their positions. A check must
        // therefore reach its setting by option and not by a fixed row number.
        const int mmx = list->FindString("Use MMX optimization.");
        const int hidden = list->FindString("Show hidden and system files.");
        ASSERT_NE(mmx, wxNOT_FOUND);
        ASSERT_NE(hidden, wxNOT_FOUND);
        EXPECT_FALSE(list->IsChecked(mmx));
        EXPECT_TRUE(list->IsChecked(hidden));
        fx::SaveScreenshot(sheet, "view_options_behaviour.png");
        list->Check(mmx, true);
        list->Check(hidden, false);
        fx::PressButton(sheet, IDOK);
    });
    EXPECT_TRUE(settings.MMX);
    EXPECT_FALSE(settings.Hidden);
    EXPECT_TRUE(settings.UseEffects) << "the other options keep their values";
}

TEST_F(CViewOptionsTest, SlideShowShowsAndStoresItsOptions)
{
    settings.Repeat = false;
    settings.Shuffle = true;
    settings.Delay = 7;
    Run([](CViewOptions& sheet) {
        sheet.SetActivePage(kSlideShow);
        wxWindow* page = sheet.GetPage(kSlideShow);
        // The controls are fetched by window id. FindWindow returns a plain wxWindow, so the casts
        // rely on the id belonging to a control of that type.
        auto box = [&](int id) { return static_cast<wxCheckBox*>(page->FindWindow(id)); };
        auto* delay = static_cast<wxComboBox*>(page->FindWindow(CViewOptionsSlideShow::IDC_DELAY));
        EXPECT_FALSE(box(CViewOptionsSlideShow::IDC_REPEAT)->GetValue());
        EXPECT_TRUE(box(CViewOptionsSlideShow::IDC_SHUFFLE)->GetValue());
        EXPECT_TRUE(box(CViewOptionsSlideShow::IDC_SUBFOLDERS)->GetValue());
        EXPECT_EQ(delay->GetValue(), "   7");
        EXPECT_EQ(delay->GetCount(), 10u);
        box(CViewOptionsSlideShow::IDC_REPEAT)->SetValue(true);
        box(CViewOptionsSlideShow::IDC_TOOLBAR)->SetValue(false);
        // Text that is no number is stored as a delay of 0, unlike a thumbnail size, which keeps
        // its old value.
        delay->SetValue("abc");
        fx::PressButton(sheet, IDOK);
    });
    EXPECT_TRUE(settings.Repeat);
    EXPECT_TRUE(settings.Shuffle);
    EXPECT_FALSE(settings.SlideShowToolBar);
    EXPECT_EQ(settings.Delay, 0);
}

TEST_F(CViewOptionsTest, CancelStoresNothingOfAnyPage)
{
    // A full copy, so the comparison after Cancel covers every setting that takes part in the
    // equality and not just the edited ones.
    const ApplicationSettings before = settings;
    Run([&](CViewOptions& sheet) {
        PageOf<CViewOptionsThumbnails>(sheet, kThumbnails).GetWidth()->SetValue(" 160");
        auto& columns = PageOf<CViewOptionsProperties>(sheet, kColumns);
        columns.OnMoveDown();
        columns.GetList()->Focus(0);
        columns.OnRemove();
        PageOf<CViewOptionsBehaviour>(sheet, kBehaviour).GetList()->Check(0, false);
        auto& capture = PageOf<CViewOptionsCapture>(sheet, kCapture);
        capture.GetLoaderCombo()->SetSelection(1);
        fx::PressButton(sheet, IDCANCEL);
    });
    // The last page is remembered even on Cancel. It is put back here, or the comparison of the
    // whole settings would fail on it.
    settings.Page = before.Page;
    EXPECT_EQ(settings, before);
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    // The capture choice lives in a section of its own outside ApplicationSettings, so the
    // comparison above cannot see it. A key that does not exist counts as nothing stored.
    EXPECT_FALSE(archive.IsOpen() && archive.StartReadSection(L"Capture"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CViewOptionsTest, TheCapturePageStoresTheFormatWhenShown)
{
    Run([](CViewOptions& sheet) { fx::PressButton(sheet, IDOK); });
    {
        // The inner block closes this archive before the next sheet writes to the same key.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        EXPECT_FALSE(archive.IsOpen() && archive.StartReadSection(L"Capture")) << "a page never shown stores nothing";
    }
    Run([](CViewOptions& sheet) {
        auto& page = PageOf<CViewOptionsCapture>(sheet, kCapture);
        EXPECT_TRUE(page.IsModified()) << "the choice is always applied";
        EXPECT_EQ(page.GetLoaderCombo()->GetCount(), 2u);
        page.GetLoaderCombo()->SetSelection(1);
        // wxWidgets sends no event when a selection is set from code, so the handler is called by
        // hand; it updates the options button, which is disabled for this entry.
        page.OnLoaderChanged();
        EXPECT_FALSE(page.GetFormatOptionsButton()->IsEnabled());
        fx::SaveScreenshot(sheet, "view_options_capture.png");
        fx::PressButton(sheet, IDOK);
    });
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.IsOpen() && archive.StartReadSection(L"Capture"));
    std::wstring key;
    EXPECT_TRUE(archive.ReadString(L"Loader", key));
    // The format is stored by its key, not by its position in the list.
    EXPECT_EQ(key, L"png");
}

TEST_F(CViewOptionsTest, TheCachePageShowsTheFileAndCountsAgainAfterClear)
{
    FillCache(5);
    Run([&](CViewOptions& sheet) {
        auto& page = PageOf<CViewOptionsCache>(sheet, kCache);
        EXPECT_EQ(page.GetPathText(), wxString(folder.Wide("cache.DB3")));
        // Only the text up to the bracket is compared; what follows it is left open.
        EXPECT_TRUE(page.GetStatusText().StartsWith("Status: 5 cached thumbnails (")) << page.GetStatusText();
        fx::SaveScreenshot(sheet, "view_options_cache.png");
        // Works directly on the shared cache, so the Cancel at the end does not bring the five
        // rows back.
        page.OnClear();
        EXPECT_TRUE(page.GetStatusText().StartsWith("Status: 0 cached thumbnails (")) << page.GetStatusText();
        EXPECT_EQ(cache.GetCount(), 0) << "at once, not on OK";
        page.OnCompact();
        EXPECT_TRUE(page.GetStatusText().StartsWith("Status: 0 cached thumbnails (")) << page.GetStatusText();
        fx::PressButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(cache.GetCount(), 0);
}

} // namespace
