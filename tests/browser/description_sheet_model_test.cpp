/*
 * Checks the model behind the description sheet against a real image state. A test opens an image,
 * fills a page of the model from it, edits fields and saves; the result is read back through a
 * fresh property server, the image's properties or its EXIF block. Filling clears a page's dirty
 * flag, a change sets it, and Save does nothing and returns false while no page is dirty. The
 * resolution unit is static and outlives the model, so the fixture resets it around each test. The
 * last test sends a saved caption through a JPEG file and reads it with exiftool.
 */
#include "browser/description_sheet_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/status.h"
#include "formats/exif_block_builder.h"
#include "formats/exif_quick_reader.h"
#include "formats/image_loader_registry.h"
#include "formats/image_magick.h"
#include "formats/iptc_records.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_test_file.h"
#include "formats/load_any.h"
#include "platform/freeimage.h"
#include "platform/text.h"
#include "formats/property_server_iptc.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"

namespace {

using namespace QV;
using MainPage = DescriptionSheetModel::MainPage;
// Index of the city in the table of details fields; the details test finds its text in IPTC
// dataset 90.
constexpr std::size_t kCity = 11;

class DescriptionSheetModelTest : public Test::ImageStateFixture {
protected:
    static void SetUpTestSuite() { Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }

    // The unit is shared by all models, so it is set here whatever an earlier test left, and put
    // back in the destructor for the tests that follow.
    DescriptionSheetModelTest() { DescriptionSheetModel::SetResolutionUnit(kPixelsPerInch); }
    ~DescriptionSheetModelTest() override { DescriptionSheetModel::SetResolutionUnit(kPixelsPerInch); }

    // An image of one page open from `path`, with the texts a server writes.
    void Open(const std::wstring& path, const std::function<void(CPropertyServerIPTC&)>& write = {})
    {
        Image image;
        image.CreatePage(RECT{0, 0, 4, 3}, PixelFormat24);
        // The server works on its own texts, which reach the image only through CopyToImage. That
        // must happen before OpenImage, so that the texts belong to the opened image and leave no
        // undo record.
        if (write) {
            CPropertyServerIPTC server(image);
            write(server);
            server.CopyToImage(image);
        }
        state.OpenImage(image, path);
    }

    DescriptionSheetModel model{state};
};

TEST_F(DescriptionSheetModelTest, WithoutAHeadlineTheFileTitleShowsAndOkWithoutEditsRecordsNothing)
{
    // Only the last extension is dropped from the title: ".jpg" goes, ".v2" stays.
    Open(L"/pictures/Harbour at dusk.v2.jpg", [](CPropertyServerIPTC& server) { server.SetSubject(L"sea; boats"); });
    model.FillMain();
    EXPECT_EQ(model.Main().Headline, L"Harbour at dusk.v2");
    EXPECT_EQ(model.Main().Keywords, L"sea; boats");
    EXPECT_FALSE(model.Main().Dirty);

    EXPECT_FALSE(model.Save());
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_FALSE(state.IsEdited());
    // The title on the page is only a suggestion; without an edit it must not turn into a stored
    // headline.
    EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetHeadline(), L"");
}

TEST_F(DescriptionSheetModelTest, AnEditElsewhereOnTheGeneralPageWritesTheShownTitleAsHeadline)
{
    Open(L"/pictures/harbour.jpg");
    model.FillMain();
    // Only the description is edited, yet saving writes the whole page, and with it the headline
    // filled in from the file name.
    model.ChangeMain(&MainPage::Description, L"Boats at rest");
    ASSERT_TRUE(model.Save());

    ASSERT_EQ(state.GetUndoArray().size(), 1u);
    EXPECT_EQ(state.GetChangeList(), L"MetaData Change");
    const CPropertyServerIPTC written(state.GetImage());
    EXPECT_EQ(written.GetHeadline(), L"harbour");
    EXPECT_EQ(written.GetDescription(), L"Boats at rest");
    EXPECT_EQ(state.GetImage().Title, L"harbour");
    std::wstring iptc;
    EXPECT_TRUE(written.GetIptcText(105, iptc)) << "IPTC is written beside XMP";
    EXPECT_EQ(iptc, L"harbour");
    EXPECT_TRUE(model.Main().Dirty) << "the flag stays until the page is filled again";
    model.FillMain();
    EXPECT_FALSE(model.Main().Dirty);
}

TEST_F(DescriptionSheetModelTest, ResolutionShownAndReadInEachUnit)
{
    struct Case {
        int32_t pixelsPerMetre;
        int unit;
        int shown;
    };
    // Showing rounds to the nearest number: 2834 per metre times 0.0254 is 71.98 and shows as 72,
    // where cutting off would give 71. Per centimetre it is 28.34, shown as 28. Negative values
    // round the same way.
    const Case shown[] = {
        {2834, kPixelsPerInch, 72}, {2834, kPixelsPerCm, 28}, {11811, kPixelsPerInch, 300},
        {11811, kPixelsPerCm, 118}, {0, kPixelsPerInch, 0},   {-2834, kPixelsPerInch, -72},
    };
    for (const Case& c : shown)
        EXPECT_EQ(ResolutionInUnit(c.pixelsPerMetre, c.unit), c.shown) << c.pixelsPerMetre << " unit " << c.unit;

    struct Read {
        const wchar_t* text;
        int unit;
        int32_t pixelsPerMetre;
    };
    // Reading cuts the fraction off towards zero: 72 / 0.0254 is 2834.6 and gives 2834, and -72
    // gives -2834. Because showing rounds, 72 still comes back as 72. Leading blanks and text
    // after the number are ignored, text without a number is 0, and a number too large ends at
    // INT32_MAX.
    const Read read[] = {
        {L"72", kPixelsPerInch, 2834},   {L"28", kPixelsPerCm, 2800},  {L"300", kPixelsPerInch, 11811},
        {L"", kPixelsPerInch, 0},        {L"dpi", kPixelsPerInch, 0},  {L" 96 dpi", kPixelsPerInch, 3779},
        {L"-72", kPixelsPerInch, -2834}, {L"1", kPixelsPerInch, 39},   {L"99999999999999", kPixelsPerCm, INT32_MAX},
    };
    for (const Read& c : read)
        EXPECT_EQ(ResolutionFromUnit(c.text, c.unit), c.pixelsPerMetre) << "'" << Platform::WideToUtf8(c.text) << "'";
}

TEST_F(DescriptionSheetModelTest, SwitchingTheUnitConvertsTheShownValuesAndMakesThePageDirty)
{
    Open(L"/pictures/harbour.jpg", [](CPropertyServerIPTC& server) { server.SetHeadline(L"Harbour"); });
    model.FillMain();
    EXPECT_EQ(model.Main().XResolution, L"72");

    // The switch converts the shown text, not the image's own value: "72" is read as 2834 per
    // metre and shown as 28 per centimetre. The fraction is lost, so saving stores 2800.
    model.SwitchUnit(kPixelsPerCm);
    EXPECT_EQ(model.Main().XResolution, L"28");
    EXPECT_EQ(model.Main().YResolution, L"28");
    EXPECT_TRUE(model.Main().Dirty);
    EXPECT_EQ(DescriptionSheetModel::GetResolutionUnit(), kPixelsPerCm) << "the unit is kept for the next sheet";

    ASSERT_TRUE(model.Save()) << "the switch alone records a change";
    EXPECT_EQ(state.GetImage().Properties.XPelsPerMeter, 2800);
    EXPECT_EQ(state.GetImage().Properties.YPelsPerMeter, 2800);
    EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetHeadline(), L"Harbour");

    model.FillMain();
    EXPECT_EQ(model.Main().XResolution, L"28") << "a new fill shows the remembered unit";
    // X now has a typed value and Y the filled 28, so the next switch shows that both fields are
    // read in the old unit before the new one applies.
    model.ChangeMain(&MainPage::XResolution, L"72");
    model.SwitchUnit(kPixelsPerInch);
    EXPECT_EQ(model.Main().XResolution, L"183") << "72 per cm read, 7200 per metre shown per inch";
    // 28 per centimetre is 2800 per metre, or 71.12 per inch. Going there and back has turned 72
    // into 71, which is then saved as 2795.
    EXPECT_EQ(model.Main().YResolution, L"71");
    model.ChangeMain(&MainPage::XResolution, L"72");
    ASSERT_TRUE(model.Save());
    EXPECT_EQ(state.GetImage().Properties.XPelsPerMeter, 2834);
    EXPECT_EQ(state.GetImage().Properties.YPelsPerMeter, 2795);
}

TEST_F(DescriptionSheetModelTest, TheDetailsPageReadsAndWritesEveryFieldOfItsTable)
{
    // Texts are set and read through the member pointers of the field table, and carry their
    // index, so two fields that were swapped would show.
    Open(L"/pictures/harbour.jpg", [](CPropertyServerIPTC& server) {
        for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
            (server.*kDescriptionDetailsFields[i].Set)(L"old " + std::to_wstring(i));
    });
    model.FillDetails();
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        EXPECT_EQ(model.Details().Texts[i], L"old " + std::to_wstring(i));
    EXPECT_FALSE(model.Details().Dirty);

    // A copy of the page stands for what the edit controls hold. TakeDetails brings these texts
    // into the model without marking it dirty; only ChangeDetails does that.
    DescriptionSheetModel::DetailsPage typed = model.Details();
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        typed.Texts[i] = L"new " + std::to_wstring(i);
    typed.Texts[kDescriptionDateCreated] = L"";
    typed.Texts[kCity] = L" new 11 ";
    model.TakeDetails(typed);
    EXPECT_FALSE(model.Save()) << "texts taken from the edits do not make the page dirty";
    // Field 0 already holds this text, so the call is made for the dirty flag alone. Save then
    // writes the whole page, including the texts taken before.
    model.ChangeDetails(0, typed.Texts[0]);
    ASSERT_TRUE(model.Save());

    const CPropertyServerIPTC written(state.GetImage());
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i) {
        const DescriptionDetailsField& field = kDescriptionDetailsFields[i];
        EXPECT_EQ((written.*field.Get)(), typed.Texts[i]) << Platform::WideToUtf8(field.Label);
    }
    std::wstring city;
    EXPECT_TRUE(written.GetIptcText(90, city));
    EXPECT_EQ(city, L" new 11 ") << "handed to the setter unchanged";
    std::wstring date;
    EXPECT_FALSE(written.GetIptcText(55, date)) << "an empty text removes the dataset";
    // The General page was never filled or changed here, so saving the details must not store the
    // file title as a headline.
    EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetHeadline(), L"") << "the General page was not saved";
}

TEST_F(DescriptionSheetModelTest, TodayIsTheUtcDateInTheIptcForm)
{
    Open(L"/pictures/harbour.jpg");
    model.FillDetails();
    using namespace std::chrono;
    // 23:30 on 31 December in UTC, already the next year east of it.
    const system_clock::time_point lateOnNewYearsEve = sys_days{2026y / December / 31} + 23h + 30min;
    model.SetDateCreatedToday(lateOnNewYearsEve);
    EXPECT_EQ(model.Details().Texts[kDescriptionDateCreated], L"20261231");
    EXPECT_TRUE(model.Details().Dirty);
    // A month and a day of one digit are padded with zeros, which keeps the date at eight
    // characters.
    model.SetDateCreatedToday(sys_days{2027y / March / 5});
    EXPECT_EQ(model.Details().Texts[kDescriptionDateCreated], L"20270305");
}

// An EXIF block whose IFD0 holds the description, a camera make and an orientation.
std::vector<uint8_t> ExifDescribing(const std::string& description)
{
    // The strings go in first because the directory entries need their offsets. The count of the
    // description includes its terminating zero. TIFF wants the entries in ascending tag order, so
    // 0x010E stands before 0x010F.
    QV::Test::ExifBlockBuilder exif(false);
    const uint32_t make = exif.AppendBytes(std::string_view("Maker\0", 6));
    const uint32_t text = exif.AppendBytes(description + '\0');
    exif.SetFirstDirectory(exif.AppendDirectory(
        {QV::Test::ExifEntry::At(0x010E, 2, static_cast<uint32_t>(description.size() + 1), text),
         QV::Test::ExifEntry::At(0x010F, 2, 6, make)}));
    return exif.Block();
}

// Reads the description from the image's current block. An empty result means that none was found,
// which differs from a description of no characters.
std::optional<std::string> ExifDescriptionOf(const Image& image)
{
    const MetaData exif = image.GetMetaData(MetaDataExif);
    return ReadExifImageDescription(exif.Data.Data(), exif.Data.Size());
}

// Other programs show EXIF's description first: the sheet shows it when IPTC
// and XMP hold none, and a saved caption becomes EXIF's too, so that the file
// never keeps two descriptions. An image without one is given none.
TEST_F(DescriptionSheetModelTest, TheCaptionIsTheExifDescriptionToo)
{
    const std::vector<uint8_t> exif = ExifDescribing("Left by the camera");
    Open(L"/pictures/harbour.jpg");
    // The fixture's Open writes texts through the IPTC server only, so the EXIF block is added to
    // a copy of the image, which is then opened again.
    Image described = state.GetImage();
    described.SetMetaData(MetaData(exif.size(), MetaDataExif, exif.data()));
    state.OpenImage(described, L"/pictures/harbour.jpg");
    model.FillMain();
    EXPECT_EQ(model.Main().Description, L"Left by the camera");

    // The lengths matter: 34 characters do not fit where the camera's 18 stood, 5 are shorter than
    // the text before them, and the empty caption must leave an empty description, not remove it.
    for (const std::wstring caption : {L"Boats at rest in the evening light", L"Boats", L""}) {
        SCOPED_TRACE(Platform::WideToUtf8(caption));
        model.ChangeMain(&MainPage::Description, caption);
        ASSERT_TRUE(model.Save());
        EXPECT_EQ(ExifDescriptionOf(state.GetImage()), Platform::WideToUtf8(caption));
        EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetDescription(), caption);
        // Clears the dirty flag, so that the next round's Save depends on the next edit.
        model.FillMain();
    }

    Open(L"/pictures/plain.jpg");
    model.FillMain();
    model.ChangeMain(&MainPage::Description, L"Boats");
    ASSERT_TRUE(model.Save());
    EXPECT_FALSE(state.GetImage().HasMetaData(MetaDataExif));
}

// A JPEG of another program with different EXIF, IPTC and XMP descriptions:
// once a caption is saved, exiftool reads the same text from all three.
TEST_F(DescriptionSheetModelTest, AfterASavedCaptionOtherProgramsReadOneDescription)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed";
    QV::Test::TempFolder folder;
    const std::string path = folder.Native("harbour.jpg");
    ASSERT_TRUE(QV::Test::RunConvert({"-size", "16x12", "gradient:red-blue", path}));
    // Three different texts, so that whichever one were left over could be told from the saved
    // caption. The option -overwrite_original keeps exiftool from leaving a backup copy beside the
    // file.
    QV::Test::ExifToolTags(path, {"-q", "-overwrite_original", "-EXIF:ImageDescription=The camera's text",
                                  "-IPTC:Caption-Abstract=An agency caption", "-XMP-dc:Description=Yet another one"});
    FreeImage_Initialise(FALSE);
    // The image library and the rewriter must be in place before the loaders are used. The block
    // below ends the lifetime of the loaders, the file and the local image before both are taken
    // away again.
    InstallKeptJpegRewriter(RewriteKeptJpeg);
    {
        const ImageLoaderRegistry formats;
        CLoadAny loadAny(formats);
        Image image;
        ASSERT_TRUE(loadAny.LoadImageFile(Platform::FileNameToWide(path), image, g_NullStatus));
        state.OpenImage(image, Platform::FileNameToWide(path));
        model.FillMain();
        model.ChangeMain(&MainPage::Description, L"Boats at rest");
        ASSERT_TRUE(model.Save());
        CFile file;
        // The image goes back to the path it was loaded from, and the file is closed before
        // exiftool opens it.
        ASSERT_TRUE(file.OpenWrite(Platform::FileNameToWide(path)));
        ASSERT_TRUE(loadAny.Write(L"JPG", file, state.GetImage(), g_NullStatus));
        ASSERT_TRUE(file.Close(nullptr));
    }
    InstallKeptJpegRewriter(nullptr);
    FreeImage_DeInitialise();
    std::map<std::string, std::string> tags =
        QV::Test::ExifToolTags(path, {"-EXIF:ImageDescription", "-IPTC:Caption-Abstract", "-XMP-dc:Description"});
    // The tags are looked up without their group names. A missing one reads as an empty string, so
    // it fails the comparison like a wrong text.
    EXPECT_EQ(tags["ImageDescription"], "Boats at rest");
    EXPECT_EQ(tags["Caption-Abstract"], "Boats at rest");
    EXPECT_EQ(tags["Description"], "Boats at rest");
}

} // namespace
