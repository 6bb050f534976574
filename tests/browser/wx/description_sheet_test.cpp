/*
 * Drives the description sheet as a live modal dialog and checks what its pages show and what OK,
 * Cancel, Today and the save-and-step buttons do to the open image. A test puts an image into the
 * state, then gives Run a step that works on the sheet while its modal loop is running; the button
 * id the step returns is pressed last and ends the loop. The last tab and the resolution unit live
 * in static model data that outlasts a sheet, so the fixture resets them around a test. The
 * richest image is a JPEG assembled byte by byte whose IPTC and XMP overlap, which makes the
 * precedence between them visible.
 */
#include "browser/wx/description_sheet.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/wx/centred_on_owner.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "browser/image_state.h"
#include "formats/exif_block_builder.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_fixture.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"
#include "ui/property.h"
#include "ui/wx/controls/dialog_tab_ctrl.h"
#include "ui/wx/controls/property_list_ctrl.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using Sheet = CDescriptionSheet;

// Works on its own copy of the bytes, so the caller's block stays as it was. Called with an empty
// first argument it just turns a string into bytes, embedded zeros included.
fx::Bytes Append(fx::Bytes bytes, const std::string& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// One dataset of IPTC record 2: marker 0x1C, record, number, a two-byte length with the high byte
// first, then the value. Number 25 with "sea" gives 1C 02 19 00 03 and the three letters. Values
// must stay below 32768 bytes, since a set top bit in the length announces an extended dataset.
std::string Dataset(int number, const std::string& value)
{
    // The braces pick the constructor from a list of characters, so the zero high byte of a short
    // length is kept and ends nothing.
    return std::string{'\x1C', '\x02', static_cast<char>(number), static_cast<char>(value.size() >> 8),
                       static_cast<char>(value.size())} +
           value;
}

// The IPTC records as a camera's software stores them: a Photoshop image
// resource 0x0404 in APP13.
fx::Bytes App13(const std::string& records)
{
    // The length is given because the literal holds zeros: 14 bytes of signature with its
    // terminator, 4 of "8BIM", 2 of resource id and 2 for an empty name padded to even make 22.
    std::string segment("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22);
    const auto size = static_cast<uint32_t>(records.size());
    // Four bytes, high byte first, holding the size of the records without the padding byte that
    // may follow.
    segment += {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                static_cast<char>(size)};
    segment += records;
    // Resource data is padded to an even length; a reader looking for the next resource would
    // otherwise be one byte off.
    if (records.size() % 2 != 0)
        segment += '\0';
    return Append({}, segment);
}

// A JPEG written by libjpeg with IPTC, XMP and EXIF segments built byte by byte.
fx::Bytes JpegWithMetadata()
{
    // The record version is the two bytes 00 04, so its length must be spelled out or the string
    // would end at once. Keywords are a repeatable dataset, one per word. The city is UTF-8
    // although no record 1 dataset names a character set; the first test expects it to be read
    // correctly all the same.
    const std::string iptc = Dataset(0, std::string("\0\x04", 2)) + Dataset(120, "Boats at rest") +
                             Dataset(25, "sea") + Dataset(25, "boats") + Dataset(90, "Z\xC3\xBCrich");
    // The signature is 28 characters and a closing zero, hence 29. The headline and title exist in
    // XMP alone, the keywords in both blocks, the caption and city in IPTC alone.
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/">
 <photoshop:Headline>Harbour</photoshop:Headline>
 <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Evening</rdf:li></rdf:Alt></dc:title>
 <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>boats</rdf:li></rdf:Bag></dc:subject>
</rdf:Description></rdf:RDF></x:xmpmeta>)";
    fx::ExifBlockBuilder exif(false);
    // Appended before the directory, because the entry that refers to the string needs its offset;
    // the count 6 includes the terminating zero.
    const uint32_t make = exif.AppendBytes(std::string("Canon\0", 6));
    const uint32_t ifd0 = exif.AppendDirectory(
        {fx::ExifEntry::At(0x010F, 2, 6, make), fx::ExifEntry::Short(0x0112, 1), fx::ExifEntry::Long(0x8769, 0)});
    exif.SetFirstDirectory(ifd0);
    const uint32_t exifDirectory = exif.AppendDirectory({fx::ExifEntry::Short(0x8827, 100)});
    // The third entry (index 2) was written with the value 0, since the directory it points to did
    // not exist yet. Its offset is known now and is put in place.
    exif.Put32(fx::ExifBlockBuilder::ValueField(ifd0, 2), exifDirectory);

    fx::JpegFixture fixture;
    fixture.width = 120;
    fixture.height = 80;
    // EXIF and XMP share the marker APP1 and are told apart by the signature at the start of their
    // data.
    fixture.markers = {{JPEG_APP0 + 1, exif.Block()}, {JPEG_APP0 + 1, Append({}, xmp)}, {JPEG_APP0 + 13, App13(iptc)}};
    return fx::BuildJpeg(fixture);
}

class CDescriptionSheetTest : public fx::ImageStateFixture {
protected:
    // Runs once for the suite, so the toolkit stays up from the first test to the last and is
    // ended after it.
    static void SetUpTestSuite()
    {
        Platform::InitialiseXmpToolkit();
        InstallFormatServices();
    }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }

    // Without the reset a test that left the sheet on another tab, or switched to centimetres,
    // would change what the next one finds.
    CDescriptionSheetTest()
    {
        DescriptionSheetModel::SetLastTab(DescriptionSheetModel::TabGeneral);
        DescriptionSheetModel::SetResolutionUnit(kPixelsPerInch);
    }
    // Resets on the way out too, so that nothing from here reaches other suites in the same
    // process.
    ~CDescriptionSheetTest() override
    {
        DescriptionSheetModel::SetLastTab(DescriptionSheetModel::TabGeneral);
        DescriptionSheetModel::SetResolutionUnit(kPixelsPerInch);
    }

    // A picture without any metadata. Opened under the name harbour.jpg, it makes the sheet offer
    // "harbour" as the headline.
    static Image OnePicture()
    {
        Image image;
        image.CreatePage(RECT{0, 0, 40, 30}, PixelFormat24);
        return image;
    }

    // The JPEG with metadata, open in the state.
    void OpenJpeg()
    {
        const std::filesystem::path path = temp.path / "harbour.jpg";
        const fx::Bytes bytes = JpegWithMetadata();
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the loader opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        const ImageLoaderRegistry formats;
        CLoadAny loader(formats);
        Image image;
        // A failed ASSERT leaves this helper alone; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(loader.LoadImageFile(temp.Wide("harbour.jpg"), image, g_NullStatus));
        state.OpenImage(image, temp.Wide("harbour.jpg"));
    }

    // Runs a sheet with `step` inside; the step's button (an id) ends it.
    int Run(const std::function<int(Sheet&)>& step)
    {
        Sheet sheet(&state);
        // Has to be set up before DoModal, which does not return until the sheet ends. It refers
        // to the sheet and is declared after it, so it is destroyed first. The step must return
        // the id of a button that exists in the sheet, since Press uses the window it looks up.
        fx::WhenShown shown(sheet, [&] { Press(sheet, step(sheet)); });
        return sheet.DoModal(nullptr);
    }

    static void Press(Sheet& sheet, int id)
    {
        // ProcessEvent runs the handlers before it returns, so a step can check the outcome right
        // after a press.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(sheet.FindWindow(id));
        sheet.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }

    // Category rows are listed along with the properties, so a position in the result is also a
    // row of the list.
    static std::vector<std::wstring> Names(CDescriptionListPage& page)
    {
        std::vector<std::wstring> names;
        PropertyListModel& model = page.GetList()->GetModel();
        for (int i = 0; i < model.GetCount(); ++i)
            names.push_back(model.GetRow(i)->Name());
        return names;
    }
    // Gives the first row of that name that can format a value. Rows whose FormatValue fails are
    // passed over, and "(none)" stands for no such row.
    static std::wstring Value(CDescriptionListPage& page, const std::wstring& name)
    {
        PropertyListModel& model = page.GetList()->GetModel();
        for (int i = 0; i < model.GetCount(); ++i)
            if (std::wstring text; model.GetRow(i)->Name() == name && model.GetRow(i)->FormatValue(text))
                return text;
        return L"(none)";
    }
    // The first row with exactly this name, or -1; "IFD" therefore does not match "IFD 0".
    static int Find(CDescriptionListPage& page, const std::wstring& name)
    {
        const std::vector<std::wstring> names = Names(page);
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }
    // The list's selection moved to the row, as a click or the keyboard moves it.
    static void Select(CDescriptionListPage& page, int index)
    {
        // Setting a selection in code sends no event in wxWidgets, so the page would not hear of
        // it. The event is sent by hand to make the labels follow.
        page.GetList()->SetSelection(index);
        wxCommandEvent change(wxEVT_LISTBOX, page.GetList()->GetId());
        change.SetEventObject(page.GetList());
        change.SetInt(index);
        page.GetList()->GetEventHandler()->ProcessEvent(change);
    }
};

// One sheet serves all the checks: the boxes of the two edit pages, the rows of the three lists,
// then a picture of each tab. Nothing is edited, so OK must leave the undo array empty.
TEST_F(CDescriptionSheetTest, EveryPageOverAJpegWithIptcXmpAndExif)
{
    OpenJpeg();
    const int answer = Run([&](Sheet& sheet) {
        EXPECT_EQ(sheet.GetTitle(), "Edit description");
        EXPECT_EQ(sheet.GetTabs()->GetItemCount(), 5);
        EXPECT_EQ(sheet.GetTabs()->GetCurSel(), 0);
        EXPECT_FALSE(sheet.GetPreview().Pages.empty());
        // The preview has to lie within its control both ways; no exact size is asked for, as the
        // control's size depends on the fonts and theme.
        const RECT bounds = sheet.GetPreview().GetBoundingRect();
        const wxSize box = sheet.GetPreviewControl()->GetClientSize();
        EXPECT_LE(bounds.right - bounds.left, box.GetWidth());
        EXPECT_LE(bounds.bottom - bounds.top, box.GetHeight());

        auto* main = sheet.GetMainPage();
        EXPECT_EQ(main->GetEdit(main->IDC_HEADLINE)->GetValue(), "Harbour") << "XMP first";
        // Both blocks hold the two words, and they must appear once, not as "sea; boats; sea;
        // boats".
        EXPECT_EQ(main->GetEdit(main->IDC_KEYWORDS)->GetValue(), "sea; boats");
        EXPECT_EQ(main->GetEdit(main->IDC_DESCRIPTION)->GetValue(), "Boats at rest") << "IPTC when XMP has none";
        EXPECT_EQ(main->GetUnitList()->GetCount(), 2u);
        EXPECT_EQ(main->GetUnitList()->GetString(0), "Pixels Per Inch");
        // Filling the boxes must not count as an edit, or OK would record a change nobody made.
        EXPECT_FALSE(main->IsDirty());
        EXPECT_EQ(sheet.GetDetailsPage()->GetEdit(11)->GetValue(), wxString::FromUTF8("Z\xC3\xBCrich"));
        EXPECT_EQ(sheet.GetDetailsPage()->GetEdit(9)->GetValue(), "Evening") << "Object Name is the XMP title";

        CDescriptionListPage& iptc = *sheet.GetIptcPage();
        // The category comes first and the rest follow the order of the datasets in the file, with
        // a row for each repeated keyword.
        const std::vector<std::wstring> iptcRows = {L"IPTC", L"Record Version", L"Caption/Abstract", L"Keywords",
                                                    L"Keywords", L"City"};
        EXPECT_EQ(Names(iptc), iptcRows);
        EXPECT_EQ(Value(iptc, L"City"), L"Z\u00FCrich");

        CDescriptionListPage& xmp = *sheet.GetXmpPage();
        EXPECT_EQ(Value(xmp, L"dc:title"), L"Evening (x-default)");
        EXPECT_EQ(Value(xmp, L"dc:subject"), L"sea; boats");
        EXPECT_EQ(Value(xmp, L"photoshop:Headline"), L"Harbour");

        auto& exif = *sheet.GetExifPage();
        EXPECT_EQ(Find(exif, L"IFD 0"), 0);
        EXPECT_EQ(Value(exif, L"Manufacturer"), L"Canon");
        wxGenericStaticText* property = exif.GetPropertyLabel();
        wxStaticText* description = exif.GetDescriptionLabel();
        Select(exif, Find(exif, L"Manufacturer"));
        EXPECT_EQ(property->GetLabelText(), "Manufacturer");
        // Kept to compare with after a category is selected: the property label changes then, the
        // description does not.
        const wxString described = description->GetLabelText();
        EXPECT_NE(described, "Property description here...");
        Select(exif, Find(exif, L"IFD"));
        EXPECT_EQ(property->GetLabelText(), "IFD") << "a category names itself";
        EXPECT_EQ(description->GetLabelText(), described) << "and leaves the description as it was";

        const char* const pictures[] = {"description_sheet_general", "description_sheet_details",
                                        "description_sheet_iptc", "description_sheet_xmp", "description_sheet_exif"};
        // The loop ends on the fifth tab, which is why the model remembers the EXIF tab after the
        // sheet has closed.
        for (int tab = 0; tab < 5; ++tab) {
            sheet.GetTabs()->SetCurSel(tab);
            EXPECT_TRUE(sheet.GetTabs()->GetContainer().GetCurrentPage()->IsShown());
            fx::SaveScreenshot(sheet, pictures[tab]);
        }
        return Sheet::IDOK;
    });
    EXPECT_EQ(answer, Sheet::IDOK);
    EXPECT_TRUE(state.GetUndoArray().empty()) << "OK without an edit records nothing";
    EXPECT_EQ(DescriptionSheetModel::GetLastTab(), DescriptionSheetModel::TabExif);
}

// Once something is edited, OK also stores the headline the page offered from the file name,
// though it was not typed: the edited cases expect "harbour", the untouched one an empty headline.
TEST_F(CDescriptionSheetTest, WhatTheGeneralPageRecordsOnOk)
{
    struct Case {
        const char* name;
        std::function<void(CDescriptionMainPage<Sheet>&)> edit;
        bool recorded;
        const wchar_t* headline;
        // The image's resolution after OK. 72 per inch is 72 / 0.0254 = 2834.6, kept as 2834; 28
        // per centimetre is 2800.
        int32_t pixelsPerMetre;
    };
    const Case cases[] = {
        {"no edit", [](auto&) {}, false, L"", 2834},
        {"the description typed",
         [](auto& page) { page.GetEdit(page.IDC_DESCRIPTION)->SetValue("Boats at rest"); }, true, L"harbour", 2834},
        {"the unit switched",
         [](auto& page) {
             // The box shows whole numbers, so 2834 per metre becomes 28 per centimetre. OK writes
             // that back as 2800: switching the unit alone changes the stored value. The event is
             // sent by hand, since SetSelection sends none.
             page.GetUnitList()->SetSelection(kPixelsPerCm);
             wxCommandEvent change(wxEVT_CHOICE, page.IDC_UNIT);
             change.SetEventObject(page.GetUnitList());
             change.SetInt(kPixelsPerCm);
             page.GetUnitList()->GetEventHandler()->ProcessEvent(change);
             EXPECT_EQ(page.GetEdit(page.IDC_X_RESOLUTION)->GetValue(), "28");
             EXPECT_EQ(page.GetEdit(page.IDC_Y_RESOLUTION)->GetValue(), "28");
         },
         true, L"harbour", 2800},
        {"72 typed in inches", [](auto& page) { page.GetEdit(page.IDC_X_RESOLUTION)->SetValue("72"); }, true,
         L"harbour", 2834},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit is remembered between sheets, so the case after the switch would otherwise
        // start in centimetres.
        DescriptionSheetModel::SetResolutionUnit(kPixelsPerInch);
        // A fresh image for each case; the undo counts below rely on starting from none.
        state.OpenImage(OnePicture(), L"/pictures/harbour.jpg");
        EXPECT_EQ(Run([&](Sheet& sheet) {
            auto& page = *sheet.GetMainPage();
            EXPECT_EQ(page.GetEdit(page.IDC_HEADLINE)->GetValue(), "harbour");
            c.edit(page);
            return Sheet::IDOK;
        }), Sheet::IDOK);
        // One entry covers the whole edit, even where the description and the headline are both
        // written.
        EXPECT_EQ(state.GetUndoArray().size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetHeadline(), c.headline);
        EXPECT_EQ(state.GetImage().Properties.XPelsPerMeter, c.pixelsPerMetre);
    }
}

// Centred on the window it opens over from the first sheet of a run on: the
// window the command gives, else the active one, else (before the toolkit has
// heard of an active window, as when the first sheet of a run is its first
// dialog) the program's main window, at its place on the screen.
TEST_F(CDescriptionSheetTest, OpensCentredOnItsOwnerAlsoAsTheRunsFirstDialog)
{
    state.OpenImage(OnePicture(), L"/pictures/harbour.jpg");
    // Passes a function that makes a sheet instead of a finished one, so the helper decides when
    // it is built.
    fx::ExpectOpensCentredOnItsOwner([this] { return std::make_unique<Sheet>(&state); }, Sheet::IDCANCEL);
}

TEST_F(CDescriptionSheetTest, CancelRecordsNothingButTheNextSheetOpensOnTheSameTab)
{
    state.OpenImage(OnePicture(), L"/pictures/harbour.jpg");
    EXPECT_EQ(Run([&](Sheet& sheet) {
        auto& page = *sheet.GetMainPage();
        // SetValue sends the text event as typing does, which ChangeValue would not.
        page.GetEdit(page.IDC_HEADLINE)->SetValue("Typed");
        auto& details = *sheet.GetDetailsPage();
        details.GetEdit(0)->SetValue("Me");
        // The tab is remembered on Cancel as well, unlike the text typed above.
        sheet.GetTabs()->SetCurSel(DescriptionSheetModel::TabXmp);
        return Sheet::IDCANCEL;
    }), Sheet::IDCANCEL);
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_FALSE(state.IsEdited());

    EXPECT_EQ(Run([&](Sheet& sheet) {
        EXPECT_EQ(sheet.GetTabs()->GetCurSel(), DescriptionSheetModel::TabXmp);
        EXPECT_EQ(sheet.GetTabs()->GetContainer().GetCurrentPage(), sheet.GetXmpPage());
        EXPECT_EQ(sheet.GetMainPage()->GetEdit(1096)->GetValue(), "harbour") << "the typed text went";
        return Sheet::IDCANCEL;
    }), Sheet::IDCANCEL);
}

TEST_F(CDescriptionSheetTest, SaveAndNextSavesStepsAndFillsThePagesAgain)
{
    SetFolder({AddPicture("first.vqp", 0x20), AddPicture("second.vqp", 0x80), AddPicture("third.vqp", 0xC0)});
    // StepNow(0) opens the item that has the folder's focus, here the first picture.
    coupling.focusItem = 0;
    state.StepNow(0);
    ASSERT_EQ(state.GetFilePath(), temp.Wide("first.vqp"));
    EXPECT_EQ(Run([&](Sheet& sheet) {
        auto& page = *sheet.GetMainPage();
        page.GetEdit(page.IDC_KEYWORDS)->SetValue("sea");
        // Pressed in the middle of the step: the handler saves, moves on and fills the same page
        // objects again, so the reference to the page stays usable afterwards.
        Press(sheet, Sheet::IDC_SAVE_NEXT);
        EXPECT_TRUE(sheet.IsModal()) << "the sheet stays open";
        EXPECT_EQ(state.GetFilePath(), temp.Wide("second.vqp"));
        EXPECT_EQ(page.GetEdit(page.IDC_HEADLINE)->GetValue(), "second") << "the pages show the new image";
        // The word typed for the first picture must not be carried over to the second.
        EXPECT_EQ(page.GetEdit(page.IDC_KEYWORDS)->GetValue(), "");
        // A page left dirty by the refilling would make the next step save the second picture too.
        EXPECT_FALSE(page.IsDirty());

        // The folder's focus follows the image shown, as the main window's selection moves it.
        coupling.focusItem = 1;
        // The step counts from the focus item, so from 1 it goes back to 0, the first picture.
        Press(sheet, Sheet::IDC_SAVE_PREVIOUS);
        EXPECT_EQ(state.GetFilePath(), temp.Wide("first.vqp"));
        EXPECT_EQ(page.GetEdit(page.IDC_HEADLINE)->GetValue(), "first");
        return Sheet::IDCANCEL;
    }), Sheet::IDCANCEL);
}

TEST_F(CDescriptionSheetTest, AnEditTheMetadataCannotTakeIsReportedAndTheSheetStaysOpen)
{
    // The headline held as an array: the toolkit refuses a simple value for it.
    const std::string packet = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/">
 <photoshop:Headline><rdf:Bag><rdf:li>one</rdf:li></rdf:Bag></photoshop:Headline>
</rdf:Description></rdf:RDF></x:xmpmeta>)";
    Image image = OnePicture();
    MetaData xmp(MetaDataXmp);
    // The bare packet, without the signature that precedes it inside a JPEG.
    xmp.Data.Assign(packet.size(), packet.data());
    image.SetMetaData(xmp);
    state.OpenImage(image, L"/pictures/harbour.jpg");
    EXPECT_EQ(Run([&](Sheet& sheet) {
        auto& page = *sheet.GetMainPage();
        page.GetEdit(page.IDC_HEADLINE)->SetValue("Harbour");
        // This OK fails inside the running sheet, so the modal loop goes on; the Cancel returned
        // at the end is what closes it.
        Press(sheet, Sheet::IDOK);
        EXPECT_TRUE(sheet.IsModal()) << "the edits are not lost";
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(page.GetEdit(page.IDC_HEADLINE)->GetValue(), "Harbour");
        return Sheet::IDCANCEL;
    }), Sheet::IDCANCEL);
    // A refused edit must leave no trace, neither an undo entry nor the edited mark.
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_FALSE(state.IsEdited());
}

TEST_F(CDescriptionSheetTest, TodayPutsTheUtcDateIntoDateCreated)
{
    state.OpenImage(OnePicture(), L"/pictures/harbour.jpg");
    const auto utcDate = [] {
        // The system clock counts from the epoch in UTC, so cutting to whole days gives the UTC
        // date whatever the local zone. The fifth of March ends in "0305".
        const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        return wxString::Format("%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                                static_cast<unsigned>(day.day()));
    };
    EXPECT_EQ(Run([&](Sheet& sheet) {
        const wxString before = utcDate();
        wxWindow* today = sheet.GetDetailsPage()->FindWindow(CDescriptionDetailsPage<Sheet>::IDC_TODAY);
        wxCommandEvent click(wxEVT_BUTTON, today->GetId());
        click.SetEventObject(today);
        today->GetEventHandler()->ProcessEvent(click);
        const wxString shown = sheet.GetDetailsPage()->GetEdit(kDescriptionDateCreated)->GetValue();
        // Either side of a midnight that passed meanwhile.
        EXPECT_TRUE(shown == before || shown == utcDate()) << shown;
        // A date put in by the button counts as an edit, and so OK records one undo entry.
        EXPECT_TRUE(sheet.GetDetailsPage()->IsDirty());
        return Sheet::IDOK;
    }), Sheet::IDOK);
    EXPECT_EQ(state.GetUndoArray().size(), 1u);
}

} // namespace
