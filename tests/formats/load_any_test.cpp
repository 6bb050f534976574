/*
 * Puts the CLoadAny front end through reading, writing, loader options, file loading and the save
 * dialog's filter list. The first tests register fake loaders whose switches and counters show
 * which format was asked, how often and with what name, under a settings folder private to the
 * test. A second group uses a default-built registry with the program's real formats, cuts their
 * writes short and follows EXIF, IPTC, XMP and colour profiles through saves and reloads. A front
 * end keeps the loaders it makes and saves changed options when it goes, so many tests end its
 * scope before they look at counters or settings.
 */
#include "formats/load_any.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "base/application.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "base/stream_blob.h"
#include "formats/built_in_formats.h"
#include "formats/exif_block_builder.h"
#include "formats/fake_loader.h"
#include "formats/image_magick.h"
#include "formats/freeimage_fixture.h"
#include "formats/jpeg_fixture.h"
#include "formats/pattern_page.h"
#include "formats/png_fixture.h"
#include "formats/property_server_iptc.h"
#include "formats/psd_fixture.h"
#include "formats/jpeg_test_file.h"
#include "formats/recording_sink.h"
#include "formats/tiff_fixture.h"
#include "formats/xmp_toolkit_fixture.h"
#include "imaging/heap_balance.h"
#include "imaging/orientation_fixtures.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using QV::IImageLoaderFactory;
using QV::Platform::RegistryKey;
using QV::Platform::RegistryStore;
using QV::Test::Bytes;
using QV::Test::FakeFormat;
using QV::Test::FakeLoaderFactory;

// Copies the entry's raw bytes into a vector, so that a whole block can be compared with == and
// does not depend on the entry living on.
Bytes BytesOf(const QV::MetaData& entry) { return Bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size()); }

// Evaluated during static initialisation, before a fixture has redirected XDG_CONFIG_HOME, so what
// it holds is the key's path and nothing read from a test's settings.
const std::wstring kSettingsKey = Application::GetSettingsKey();
const std::wstring kJpegTitle = L"Joint Photographic Experts Group JFIF";
const std::wstring kPngTitle = L"Portable Network Graphics";

// A registry of the built-in rows over fake loaders that know their format's
// first bytes, signed as the program signs its own, in a private settings store.
class CLoadAnyTest : public QV::Test::HeapBalanced, protected QV::Test::FakeBuiltInFormats {
protected:
    // The fakes come from a base class and the registry is a member, so both exist before this
    // body fills the registry.
    CLoadAnyTest()
    {
        // The four names make the fake JPEG loader one with settings; later tests expect one value
        // for each name. The default of 75 is what a loader holds until options or saved settings
        // change it.
        jpeg.settingNames = {L"Quality", L"Progressive", L"Arithmetic", L"Optimize"};
        jpeg.settingDefault = 75;
        // Tests set switches such as jpeg.throwOnRead and read counters such as jpeg.created on
        // these same objects afterwards, so the factories have to work on them and not on copies.
        for (FakeFormat* format : {&jpeg, &bmp, &png, &tiff, &psd, &wpg, &metaFile, &compoundDoc})
            registry.Register(std::make_unique<FakeLoaderFactory>(*format));
        // Both TIFF byte orders lead to the one TIFF format. No signature is added here for PSD,
        // WPG, metafiles or compound documents, so in these tests their first bytes lead to no
        // loader.
        registry.AddSignature(kSignatureJpeg, L"JPG");
        registry.AddSignature(kSignatureBmp, L"BMP");
        registry.AddSignature(kSignaturePng, L"PNG");
        registry.AddSignature(kSignatureTiffIntel, L"TIF");
        registry.AddSignature(kSignatureTiffMotorola, L"TIF");
    }

    // The settings as another program instance finds them on disk.
    RegistryKey OnDisk(const std::wstring& path)
    {
        // A second store opened on the default file sees what was really written there, not what
        // the running program holds in memory. The member keeps it alive for the returned key; the
        // next call replaces it, so read an earlier key before that.
        disk = std::make_unique<RegistryStore>(RegistryStore::DefaultFilePath());
        return RegistryKey::CurrentUser(*disk).OpenSubKey(path);
    }
    // Closed at once because its existence is what counts: front ends save loader options when
    // this key is there and leave the store alone when it is not.
    static void CreateSettingsKey() { RegistryKey::CurrentUser().CreateSubKey(kSettingsKey).Close(); }

    // The order of these members matters: the folder must exist before configHome takes a path
    // inside it, and on the way out the environment is restored before the folder goes.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    std::unique_ptr<RegistryStore> disk;

    // Starts without the program's own formats, so that a read can reach the fakes alone and their
    // counters tell the whole story.
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
    QV::Test::RecordingStatus status;
    QV::Test::RecordingSink sink;
};

// One read and its expected course. A format that is tried announces itself, so the status texts
// double as the ordered list of loaders the front end asked.
struct ReadCase {
    const char* what;
    std::wstring name;
    Bytes bytes;
    bool result;
    std::vector<std::wstring> statusTexts;
    // Empty when no loader delivered a page.
    std::wstring loaderName;  // who delivered the page
};

// The loader found by name goes first; if it delivers nothing, the first two bytes choose another.
// The sequence of "Decoding" texts proves the order, and the single page proves that the failed
// attempt left nothing in the sink.
TEST_F(CLoadAnyTest, ReadChoosesByNameThenByTheFirstTwoBytes)
{
    const Bytes pngFile = QV::Test::BuildPng({});
    const Bytes jpegFile = QV::Test::BuildJpeg({});
    const Bytes gifFile = QV::Test::BuildWithFreeImage({});
    const Bytes tiffFile = QV::Test::BuildTiff(QV::Test::TiffPage{}, true);
    const std::wstring decodingJpeg = L"Decoding " + kJpegTitle, decodingPng = L"Decoding " + kPngTitle;
    // A PNG named .jpg is announced twice, as JPEG and then as PNG, while one named .png is
    // announced once because the first attempt succeeds. The GIF has no registered signature, so
    // under .xyz no loader is tried at all and under .jpg the search ends after the JPEG loader.
    // An empty stream has no first bytes to go by, so .png is tried once.
    const ReadCase cases[] = {
        {"a PNG named .jpg", L".jpg", pngFile, true, {decodingJpeg, decodingPng}, png.key},
        {"a PNG named .png", L".png", pngFile, true, {decodingPng}, png.key},
        {"a JPEG by its format key", L"JointPhotographicExpertsGroupJFIF", jpegFile, true, {decodingJpeg}, jpeg.key},
        {"a PNG without a name", L"", pngFile, true, {decodingPng}, png.key},
        {"a TIFF in Motorola order without a name", L"", tiffFile, true, {L"Decoding Tagged Image File"},
         tiff.key},
        {"a GIF under an unknown extension", L".xyz", gifFile, false, {}, L""},
        {"a GIF named .jpg", L".jpg", gifFile, false, {decodingJpeg}, L""},
        {"an empty stream", L".png", {}, false, {decodingPng}, L""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh front end, status and sink for each case keep the texts and pages of one case
        // out of the next.
        CLoadAny loadAny(registry);
        QV::Test::RecordingStatus caseStatus;
        QV::Test::RecordingSink caseSink;
        const QV::Blob blob = QV::Test::ToBlob(c.bytes);
        QV::StreamConstBlob stream(blob);
        EXPECT_EQ(loadAny.Read(c.name, stream, caseSink, caseStatus), c.result);
        EXPECT_EQ(caseStatus.Of(L"SetStatusText"), c.statusTexts);
        EXPECT_EQ(caseSink.loaderName, c.loaderName);
        EXPECT_EQ(caseSink.pages.size(), c.result ? 1u : 0u);
    }
}

// When name and first bytes lead to the same format, that loader still gets its second attempt,
// now from the start of the stream.
TEST_F(CLoadAnyTest, TheLoaderByNameIsTriedOnceMoreFromTheStart)
{
    const Bytes jpegFile = QV::Test::BuildJpeg({});
    const QV::Blob blob = QV::Test::ToBlob(jpegFile);
    QV::StreamConstBlob stream(blob);
    // At offset 2 the fake cannot recognise a JPEG and the attempt by name fails. Looking up the
    // signature rewinds the stream, finds FF D8 and leads back to the JPEG loader, which now
    // succeeds.
    stream.Seek(FILE_BEGIN, 2);  // the first read starts past the JPEG's first bytes
    CLoadAny loadAny(registry);
    EXPECT_TRUE(loadAny.Read(L".jpg", stream, sink, status));
    EXPECT_EQ(jpeg.readNames, (std::vector<std::wstring>{L".jpg", L".jpg"}));
    EXPECT_EQ(status.Of(L"SetStatusText"), (std::vector<std::wstring>(2, L"Decoding " + kJpegTitle)));
    // Both reads used the front end's one JPEG loader.
    EXPECT_EQ(jpeg.created, 1);
}

// A loader that throws differs from one that merely turns the file down: the search by first bytes
// does not follow.
TEST_F(CLoadAnyTest, ALoadersExceptionEndsTheReadWithItsTextAsTheError)
{
    // The stream holds a PNG under the name .jpg. Without the exception the PNG loader would be
    // tried next and succeed, so its empty list of reads shows that the search stopped.
    jpeg.throwOnRead = true;
    const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildPng({}));
    QV::StreamConstBlob stream(blob);
    CLoadAny loadAny(registry);
    EXPECT_FALSE(loadAny.Read(L".jpg", stream, sink, status));
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Invalid File: fake loader"});
    EXPECT_TRUE(png.readNames.empty());
    // The loader stays cached; no reference was lost on the way out.
    EXPECT_EQ(jpeg.created, 1);
    // Still zero because the front end is alive here; it lets go of its loaders in its destructor.
    EXPECT_EQ(jpeg.destroyed, 0);
}

// A file no format reads, by its name or by its first bytes (an icon), is a
// failure that names the file; one a format tried and failed keeps that
// format's own text.
TEST_F(CLoadAnyTest, AFileNoFormatReadsIsReportedAsUnsupported)
{
    const std::wstring unsupported = L"Failed to load, possibly not an image or unsupported image type";
    // The first two bytes are both zero, a pair with no registered signature, and .ico names no
    // registered format, so neither way of choosing finds a loader.
    const Bytes icon = {0, 0, 1, 0, 1, 0, 16, 16};
    QV::Test::WriteBytes(folder.path / "app.ico", icon);
    {
        CLoadAny loadAny(registry);
        QV::Test::RecordingStatus fileStatus;
        // LoadFile puts the full path into the error, whereas Read further down knows just the
        // name it was given and quotes that.
        EXPECT_FALSE(loadAny.LoadFile(folder.Wide("app.ico"), sink, fileStatus));
        EXPECT_EQ(fileStatus.Of(L"SetItemError"),
                  std::vector<std::wstring>{L"'" + folder.Wide("app.ico") + L"': " + unsupported});
    }
    {
        CLoadAny loadAny(registry);
        const QV::Blob blob = QV::Test::ToBlob(icon);
        QV::StreamConstBlob stream(blob);
        QV::Test::RecordingStatus streamStatus;
        EXPECT_FALSE(loadAny.Read(L".ico", stream, sink, streamStatus));
        EXPECT_EQ(streamStatus.Of(L"SetItemError"), std::vector<std::wstring>{L"'.ico': " + unsupported});
    }
}

// Names match without regard to case and with or without the leading dot. PSD and emf are known
// formats but not writable ones, and they are refused like the unknown xyz, before a loader is
// called.
TEST_F(CLoadAnyTest, WriteUsesTheNamedFormatAndRefusesTheOthers)
{
    const struct {
        const wchar_t* name;
        bool result;
        int loaderWrites;  // calls of the format's loader
    } cases[] = {
        {L"JPG", true, 1},
        {L".Tiff", true, 1},
        {L"PSD", false, 0},
        {L"emf", false, 0},
        {L"", false, 0},
        {L"xyz", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // The fakes outlive the cases, so their counts start again from zero here; otherwise the
        // JPG write would still be counted in the .Tiff case.
        for (FakeFormat* format : {&jpeg, &tiff, &psd, &metaFile})
            format->writes = 0;
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        CLoadAny loadAny(registry);
        const QV::Image image;
        EXPECT_EQ(loadAny.Write(c.name, stream, image, status), c.result);
        // The sum over four formats also catches a write that went to the wrong one of them in the
        // refused cases, where it has to be zero.
        EXPECT_EQ(jpeg.writes + tiff.writes + psd.writes + metaFile.writes, c.loaderWrites);
        ULONGLONG size = 0;
        // The fakes write content of the same length, so the JPEG's size serves for the TIFF case
        // too. A refused write must leave the output empty.
        EXPECT_EQ(stream.GetSize(size), c.result ? jpeg.written.size() : 0u);
    }
}

// Lookups that find nothing answer with zero flags, a null loader or false instead of throwing, so
// callers can pass on whatever name the user gave.
TEST_F(CLoadAnyTest, AnswersFlagsAndLoadersByName)
{
    CLoadAny loadAny(registry);
    EXPECT_EQ(loadAny.GetFormatFlags(L".png"), kPngFormat.Flags);
    EXPECT_EQ(loadAny.GetFormatFlags(L"xyz"), 0u);
    EXPECT_EQ(loadAny.FindFactory(L"tif")->GetKey(), tiff.key);
    EXPECT_EQ(loadAny.GetLoader(L""), nullptr);
    EXPECT_EQ(loadAny.GetLoader(L"xyz"), nullptr);
    QV::IImageLoader* loader = loadAny.GetLoader(L"jpg");
    ASSERT_NE(loader, nullptr);
    // The cache goes by format and not by the name asked for: jpg, JPEG and the factory found
    // under jpe give the same pointer, and one loader is created for all three.
    EXPECT_EQ(loadAny.GetLoader(L"JPEG"), loader);
    EXPECT_EQ(loadAny.GetFactoryLoader(*registry.FindByKey(L"jpe")), loader);
    EXPECT_EQ(jpeg.created, 1);
    EXPECT_FALSE(loadAny.ShowLoaderOptions(L"", QV::Image()));
    EXPECT_FALSE(loadAny.ShowLoaderOptions(L"xyz", QV::Image()));
    // For a format that exists, the result is the loader's own answer passed through; true stands
    // for options the user confirmed.
    jpeg.optionsAnswer = false;
    EXPECT_FALSE(loadAny.ShowLoaderOptions(L"jpg", QV::Image()));
    jpeg.optionsAnswer = true;
    EXPECT_TRUE(loadAny.ShowLoaderOptions(L"jpg", QV::Image()));
}

// The front end owns the loaders that GetLoader hands out. They stay valid until it is destroyed
// and are then destroyed once each, so a caller must neither free them nor use them afterwards.
TEST_F(CLoadAnyTest, TheLoadersLiveAsLongAsTheFrontEnd)
{
    {
        CLoadAny loadAny(registry);
        loadAny.GetLoader(L"jpg");
        loadAny.GetLoader(L"png");
        EXPECT_EQ(jpeg.destroyed + png.destroyed, 0);
    }
    EXPECT_EQ(jpeg.destroyed, 1);
    EXPECT_EQ(png.destroyed, 1);
}

TEST_F(CLoadAnyTest, LoaderOptionsAreSavedUnderTheirFormatKeyAndReadBack)
{
    // Needed for the save: without the settings key the front end writes nothing, as a later test
    // shows.
    CreateSettingsKey();
    {
        CLoadAny loadAny(registry);
        // The value the fake's options dialog puts into its settings when it is confirmed, so all
        // four end up as 42.
        jpeg.optionsValue = 42;
        ASSERT_TRUE(loadAny.ShowLoaderOptions(L".jpg", QV::Image()));
        loadAny.GetLoader(L"png");  // a loader without settings
    }
    // Read after the block above has ended, since the front end writes changed options to disk as
    // it is destroyed.
    const RegistryKey saved = OnDisk(kSettingsKey + L"\\Loader\\JointPhotographicExpertsGroupJFIF");
    ASSERT_TRUE(saved.IsOpen());
    // The names come back in alphabetical order, not in the order Quality, Progressive,
    // Arithmetic, Optimize in which the fake lists them.
    EXPECT_EQ(saved.EnumValues(), (std::vector<std::wstring>{L"Arithmetic", L"Optimize", L"Progressive", L"Quality"}));
    EXPECT_EQ(saved.GetDword(L"Quality"), 42u);
    // The PNG loader was created as well but has no settings, so no values may appear under its
    // key.
    EXPECT_TRUE(OnDisk(kSettingsKey + L"\\Loader\\PortableNetworkGraphics").EnumValues().empty());

    // The next front end's loader starts with them.
    jpeg.settingsRead.clear();
    CLoadAny next(registry);
    next.GetLoader(L"jpg");
    // One 42 for each of the four setting names: the new loader was given the saved values and not
    // its default of 75.
    EXPECT_EQ(jpeg.settingsRead, (std::vector<DWORD>(4, 42)));
}

// A long-lived front end (the thumbnail worker's) saves only what changed
// through it: options another front end confirmed meanwhile stay.
TEST_F(CLoadAnyTest, OnlyTheOptionsThatChangedAreSaved)
{
    CreateSettingsKey();
    auto worker = std::make_unique<CLoadAny>(registry);
    // This loader is made before the dialog's change, so the worker goes on holding 75 while 30 is
    // being saved elsewhere.
    worker->GetLoader(L"jpg");  // made with the defaults, 75
    {
        CLoadAny dialog(registry);
        jpeg.optionsValue = 30;
        ASSERT_TRUE(dialog.ShowLoaderOptions(L".jpg", QV::Image()));
    }
    // The worker goes last on purpose. If it wrote back everything it holds, its stale 75 would
    // replace the 30 that the dialog saved a moment before.
    worker.reset();
    const RegistryKey saved = OnDisk(kSettingsKey + L"\\Loader\\JointPhotographicExpertsGroupJFIF");
    ASSERT_TRUE(saved.IsOpen());
    EXPECT_EQ(saved.GetDword(L"Quality"), 30u);
    EXPECT_EQ(saved.GetDword(L"Progressive"), 30u);
}

TEST_F(CLoadAnyTest, WithoutASettingsKeyLoadersKeepTheirDefaultsAndNothingIsCreated)
{
    {
        CLoadAny loadAny(registry);
        loadAny.ShowLoaderOptions(L"jpg", QV::Image());
    }
    // The loader was never handed stored settings, since there was no key to read them from.
    EXPECT_TRUE(jpeg.settingsRead.empty());
    // Even the outermost part of the path must be absent, which shows that confirmed options do
    // not create the key by themselves.
    EXPECT_FALSE(OnDisk(L"Software").IsOpen());
}

TEST_F(CLoadAnyTest, LoadFileReadsByTheExtensionAndFinishesTheSink)
{
    const Bytes pngFile = QV::Test::BuildPng({});
    QV::Test::WriteBytes(folder.path / "renamed.JPG", pngFile);
    CLoadAny loadAny(registry);
    EXPECT_TRUE(loadAny.LoadFile(folder.Wide("renamed.JPG"), sink, status));
    // Both loaders receive the extension as it is spelled in the file name, upper case included;
    // matching it without regard to case is left to the lookup.
    EXPECT_EQ(jpeg.readNames, std::vector<std::wstring>{L".JPG"});
    EXPECT_EQ(png.readNames, std::vector<std::wstring>{L".JPG"});
    EXPECT_EQ(sink.pages.size(), 1u);
    // Finish comes after the page and just once, although two loaders were tried: it belongs to
    // the file as a whole, not to an attempt.
    EXPECT_EQ(sink.calls.back(), L"Finish");
    EXPECT_EQ(sink.finishes, 1);

    // A file no format reads is still finished.
    QV::Test::WriteText(folder.path / "notes.txt", "hello");
    QV::Test::RecordingSink other;
    EXPECT_FALSE(loadAny.LoadFile(folder.Wide("notes.txt"), other, status));
    EXPECT_EQ(other.calls, std::vector<std::wstring>{L"Finish"});
}

// Finish marks a file that was opened, whatever became of it. For something that could not be
// opened the sink hears nothing at all, and no loader is asked.
TEST_F(CLoadAnyTest, LoadFileOfWhatCannotBeOpenedLeavesTheSinkAlone)
{
    // A plain blocking open of a pipe for reading waits until a writer turns up, so a LoadFile
    // that opened it like a file would hang here instead of failing.
    ASSERT_EQ(::mkfifo(folder.Native("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder.png");
    CLoadAny loadAny(registry);
    for (const char* name : {"missing.png", "pipe.png", "folder.png"}) {
        EXPECT_FALSE(loadAny.LoadFile(folder.Wide(name), sink, status)) << name;
    }
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(png.readNames.empty());
}

TEST_F(CLoadAnyTest, ImagesAreReadThroughASinkThatKeepsTheFile)
{
    // Makes the fake PNG loader offer the original file to the sink as metadata of this kind,
    // which is how the image comes to hold the whole file next to its pixels.
    png.originalStreamKind = QV::MetaDataPngFile;
    const Bytes pngFile = QV::Test::BuildPng({});
    QV::Test::WriteBytes(folder.path / "renamed.jpg", pngFile);
    CLoadAny loadAny(registry);
    {
        QV::Image image;
        EXPECT_TRUE(loadAny.LoadImageFile(folder.Wide("renamed.jpg"), image, status));
        ASSERT_EQ(image.Pages.size(), 1u);
        EXPECT_EQ(image.LoaderName, png.key);
        // The sizes agree although the file was first offered to the JPEG loader because of its
        // name, so the copy covers the file from its first byte.
        EXPECT_EQ(image.GetMetaData(QV::MetaDataPngFile).ReadBytes().Size(), pngFile.size());
        const QV::Page page = image.GetFirstPage();
        EXPECT_EQ(std::vector<uint8_t>(page.GetRow(0), page.GetRow(0) + 6),
                  (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    }
    {
        QV::Image image;
        EXPECT_FALSE(loadAny.LoadImageFile(folder.Wide("missing.png"), image, status));
        EXPECT_TRUE(image.Pages.empty());
    }
    {
        QV::Image image;
        const QV::Blob blob = QV::Test::ToBlob(pngFile);
        QV::StreamConstBlob stream(blob);
        // With an empty name the first bytes alone pick the loader, and the image still keeps the
        // file.
        EXPECT_TRUE(loadAny.ReadImage(L"", stream, image, status));
        EXPECT_EQ(image.Pages.size(), 1u);
        EXPECT_TRUE(image.HasMetaData(QV::MetaDataPngFile));
    }
}

// With the program's own formats: a damaged file of each fails with the text
// its loader gives; another format's file under a format's name is still
// read, by its first bytes.
TEST(CLoadAnyFormats, ADamagedFileGivesItsFormatsTextAndAMisnamedOneIsReadByItsBytes)
{
    // Built without the Empty argument, so it holds the program's real formats and the texts below
    // come from real decoders.
    const ImageLoaderRegistry registry;
    const Bytes jpeg = QV::Test::BuildJpeg({.width = 16, .height = 8});
    const Bytes png = QV::Test::BuildPng({});
    QV::Test::PsdFixture psdVersion2;
    // The one field that is wrong in an otherwise complete PSD, so the error has to be about the
    // version.
    psdVersion2.version = 2;
    // The files are cut or made so that each breaks in a known place. The PNG's 20 bytes are its
    // 8-byte signature, 8 bytes of chunk length and type, and the width, so the header chunk stops
    // before the height. The BMP has its 14-byte file header and 2 bytes of the next one. The TIFF
    // has 5 bytes where the header needs 8, and the GIF has 2 of the 7 bytes of its screen
    // descriptor.
    const struct {
        const wchar_t* name;
        Bytes file;
        const wchar_t* error;
    } damaged[] = {
        {L".jpg", Bytes(jpeg.begin(), jpeg.begin() + 40), L"Invalid File: JPEG: JPEG datastream contains no image"},
        {L".png", Bytes(png.begin(), png.begin() + 20), L"Invalid File: PNG: Failed to decode image file"},
        {L".tif", {'I', 'I', 42, 0, 'x'}, L"Invalid File: TIFF: Cannot read TIFF header"},
        {L".psd", QV::Test::BuildPsd(psdVersion2), L"Invalid File: PSD: a version other than 1"},
        {L".bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0}, L"Invalid File: BMP: the file ends inside its header"},
        {L".gif", {'G', 'I', 'F', '8', '9', 'a', 1, 2},
         L"could not be read: GIF: EOF reading Logical Screen Descriptor"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(c.name));
        CLoadAny loadAny(registry);
        QV::Test::RecordingStatus status;
        QV::Test::RecordingSink sink;
        const QV::Blob blob = QV::Test::ToBlob(c.file);
        QV::StreamConstBlob stream(blob);
        EXPECT_FALSE(loadAny.Read(c.name, stream, sink, status));
        // Exactly one error per file: a damaged file must not be reported a second time by a
        // further attempt.
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.error});
        EXPECT_TRUE(sink.pages.empty());
    }
    // The sound PNG is first given to a loader that cannot read it. That loader has to turn it
    // down without ending the search, so that the first bytes can lead to the PNG loader.
    for (const wchar_t* name : {L".jpg", L".tif", L".psd", L".bmp", L".gif", L".tga"}) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(name));
        CLoadAny loadAny(registry);
        QV::Test::RecordingStatus status;
        QV::Test::RecordingSink sink;
        const QV::Blob blob = QV::Test::ToBlob(png);
        QV::StreamConstBlob stream(blob);
        EXPECT_TRUE(loadAny.Read(name, stream, sink, status));
        EXPECT_EQ(sink.pages.size(), 1u);
        // The failed attempt by name must not leave an error behind once the picture has been
        // read.
        EXPECT_TRUE(status.Of(L"SetItemError").empty());
    }
}

TEST(ReadStreamSignature, TakesTheFirstTwoBytesLowFirstAndRewinds)
{
    // FF D8 gives 0xFF + (0xD8 << 8) = 0xD8FF. With one byte the high half stays zero, so 0x42
    // gives 0x0042, and an empty stream gives 0.
    const struct {
        Bytes bytes;
        uint16_t signature;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, 0xD8FF},
        {{'M', 'M', 0, '*'}, 0x4D4D},
        {{'B', 'M'}, 0x4D42},
        {{0x42}, 0x0042},
        {{}, 0},
    };
    for (const auto& c : cases) {
        const QV::Blob blob = QV::Test::ToBlob(c.bytes);
        QV::StreamConstBlob stream(blob);
        // Starts at the last byte, offset 3 for a file of four, so a function that read from the
        // current position would return the wrong pair.
        if (!c.bytes.empty())
            stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(c.bytes.size()) - 1);
        EXPECT_EQ(ReadStreamSignature(stream), c.signature) << c.bytes.size() << " bytes";
        uint8_t first = 0;
        DWORD read = 0;
        if (!c.bytes.empty()) {
            // Reading on from where the function left the stream must give the first byte again,
            // because the loader tried next relies on starting there.
            ASSERT_TRUE(stream.Read(&first, 1, &read));
            EXPECT_EQ(first, c.bytes[0]);
        }
    }
}

// The filter list over the built-in rows and FreeImage's formats, as the save
// dialog shows it.
class CLoadAnyFilterTest : public CLoadAnyTest {
protected:
    // Runs after the base fixture has registered its fakes, so the list mixes those with the real
    // FreeImage formats.
    CLoadAnyFilterTest() { registry.RegisterFreeImageFormats(); }

    // One line of the save dialog's list: the text the user sees and the file patterns that go
    // with it.
    struct Entry {
        std::wstring display;
        std::wstring patterns;
    };
    // The pairs of the filter text up to its closing empty text.
    static std::vector<Entry> Entries(const wchar_t* text)
    {
        // Each step skips a text and its terminating null. For "A", "*.a" and the closing empty
        // text, the pointer moves by 2, then by 4, and then stands on the null that ends the loop.
        // The walk relies on the texts coming in pairs.
        std::vector<Entry> entries;
        while (*text != L'\0') {
            Entry entry;
            entry.display = text;
            text += entry.display.size() + 1;
            entry.patterns = text;
            text += entry.patterns.size() + 1;
            entries.push_back(entry);
        }
        return entries;
    }
    // Returns the number of entries when the text is not found, so a result has to be compared
    // with size() before it is used as an index.
    static std::size_t Find(const std::vector<Entry>& entries, const std::wstring& display)
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].display == display)
                return i;
        return entries.size();
    }
};

TEST_F(CLoadAnyFilterTest, ListsTheWritableFormatsByDisplayText)
{
    CLoadAny loadAny(registry);
    const wchar_t* text = loadAny.GetFilterString();
    // The same pointer twice: the text is built once and kept by the front end, so a caller may
    // hold it as long as the front end lives.
    EXPECT_EQ(loadAny.GetFilterString(), text);
    const std::vector<Entry> entries = Entries(text);

    // Strictly ascending, which rules out two equal display texts as well as a wrong order.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].display, entries[i].display);

    const std::size_t bmp = Find(entries, L"BMP - Microsoft Windows bitmap ( *.bmp;*.dib)");
    const std::size_t jpg = Find(entries, L"JPG - " + kJpegTitle + L" ( *.jpg;*.jpeg;*.jpe)");
    const std::size_t png = Find(entries, L"PNG - " + kPngTitle + L" ( *.png)");
    const std::size_t tif = Find(entries, L"TIF - Tagged Image File ( *.tif;*.tiff)");
    ASSERT_LT(tif, entries.size());
    EXPECT_LT(bmp, jpg);
    EXPECT_LT(jpg, png);
    EXPECT_LT(png, tif);
    EXPECT_EQ(entries[jpg].patterns, L"*.jpg;*.jpeg;*.jpe");
    EXPECT_EQ(entries[bmp].patterns, L"*.bmp;*.dib");

    // The whole list, so that a format that wrongly appears is noticed as much as one that is
    // missing. The ASCII and RAW kinds of PBM, PGM and PPM share their patterns but differ in
    // display text, so both stay.
    std::vector<std::wstring> expected = {
        L"BMP - Microsoft Windows bitmap ( *.bmp;*.dib)",
        L"GIF - Graphics Interchange Format ( *.gif)",
        L"J2K - JPEG-2000 codestream ( *.j2k;*.j2c)",
        L"JNG - JPEG Network Graphics ( *.jng)",
        L"JP2 - JPEG-2000 File Format ( *.jp2)",
        L"JPG - " + kJpegTitle + L" ( *.jpg;*.jpeg;*.jpe)",
        L"PBM - Portable Bitmap (ASCII) ( *.pbm)",
        L"PBM - Portable Bitmap (RAW) ( *.pbm)",
        L"PGM - Portable Greymap (ASCII) ( *.pgm)",
        L"PGM - Portable Greymap (RAW) ( *.pgm)",
        L"PNG - " + kPngTitle + L" ( *.png)",
        L"PPM - Portable Pixelmap (ASCII) ( *.ppm)",
        L"PPM - Portable Pixelmap (RAW) ( *.ppm)",
        L"TARGA - Truevision Targa ( *.tga;*.targa)",
        L"TIF - Tagged Image File ( *.tif;*.tiff)",
        L"WBMP - Wireless Bitmap ( *.wap;*.wbmp;*.wbm)",
        L"XPM - X11 Pixmap Format ( *.xpm)",
    };
    std::vector<std::wstring> displays;
    for (const Entry& entry : entries)
        displays.push_back(entry.display);
    // No PSD, WPG, metafile or compound document; no HDR, EXR or PFM, which
    // FreeImage writes only from floating-point bitmaps.
    EXPECT_EQ(displays, expected);
}

TEST_F(CLoadAnyFilterTest, PositionsAreOneBasedAndFollowTheList)
{
    CLoadAny loadAny(registry);
    const std::vector<Entry> entries = Entries(loadAny.GetFilterString());
    const int jpg = loadAny.GetFilterIndex(L"JointPhotographicExpertsGroupJFIF");
    ASSERT_GT(jpg, 0);
    // Position n belongs to entry n - 1 of the list, hence the subtraction.
    EXPECT_EQ(entries[static_cast<std::size_t>(jpg) - 1].display.rfind(L"JPG - ", 0), 0u);
    EXPECT_EQ(loadAny.GetFilterIndex(L".jpeg"), jpg);
    EXPECT_EQ(loadAny.GetDefaultExtension(jpg), L"JPG");
    const int tif = loadAny.GetFilterIndex(L".tiff");
    EXPECT_EQ(loadAny.GetDefaultExtension(tif), L"TIF");
    // Looked up by format key, but the answer is the extension: the RAW kind of PBM is saved with
    // the plain PBM extension.
    EXPECT_EQ(loadAny.GetDefaultExtension(loadAny.GetFilterIndex(L"PBMRAW")), L"PBM");
    EXPECT_EQ(loadAny.GetDefaultExtension(1), L"BMP");
    // Formats that are known but not listed and names that are not known at all both give -1,
    // which no real position can be, since positions start at 1.
    EXPECT_EQ(loadAny.GetFilterIndex(L"PSD"), -1);
    EXPECT_EQ(loadAny.GetFilterIndex(L"hdr"), -1);
    EXPECT_EQ(loadAny.GetFilterIndex(L"xyz"), -1);
    // Positions just outside the list at either end give an empty text, not an error.
    EXPECT_EQ(loadAny.GetDefaultExtension(0), L"");
    EXPECT_EQ(loadAny.GetDefaultExtension(static_cast<int>(entries.size()) + 1), L"");
}

TEST_F(CLoadAnyFilterTest, TheTextIsCountedUntilTheFrontEndGoes)
{
    // Read before the front end exists, because the counter belongs to the whole process and only
    // the difference says something about this text.
    const int64_t before = QV::TempBufferBytes.load();
    {
        CLoadAny loadAny(registry);
        const wchar_t* text = loadAny.GetFilterString();
        // Counts the characters of the entries with one null after each text. "PNG - Portable
        // Network Graphics ( *.png)" has 40 and "*.png" has 5, so that entry adds 40 + 5 + 2 = 47.
        std::size_t length = 0;
        for (const Entry& entry : Entries(text))
            length += entry.display.size() + entry.patterns.size() + 2;
        // The buffer is 16 characters longer than the entries need, and the counter is in bytes,
        // hence the factor sizeof(wchar_t).
        EXPECT_EQ(QV::TempBufferBytes.load() - before,
                  static_cast<int64_t>((length + 16) * sizeof(wchar_t)));
    }
    EXPECT_EQ(QV::TempBufferBytes.load(), before);
}

TEST_F(CLoadAnyFilterTest, FormatsWithTheSameDisplayTextMakeOneEntry)
{
    // A copy of the JPEG format has the same title, and with the same extensions its display text
    // comes out identical; the key alone tells the two apart.
    FakeFormat twin = jpeg;
    twin.key = L"ZZJpegTwin";  // visited after the JPEG format
    twin.extensions = L"JPG,JPEG,JPE";
    registry.Register(std::make_unique<FakeLoaderFactory>(twin));
    CLoadAny loadAny(registry);
    const std::vector<Entry> entries = Entries(loadAny.GetFilterString());
    std::size_t jpegEntries = 0;
    for (const Entry& entry : entries)
        jpegEntries += entry.display.rfind(L"JPG - ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(jpegEntries, 1u);
    EXPECT_EQ(loadAny.GetFilterIndex(L"ZZJpegTwin"), loadAny.GetFilterIndex(L"JPG"));
    // The shared entry belongs to the format visited last. The earlier one gives up its position
    // and is answered like a format that is not listed.
    EXPECT_EQ(loadAny.GetFilterIndex(L"JointPhotographicExpertsGroupJFIF"), -1);
}

// An output that takes the first `limit` bytes and refuses the rest, as a full
// disk does.
class RefusingStream : public QV::StreamBlob {
public:
    RefusingStream(QV::Blob* blob, ULONGLONG limit) : StreamBlob(blob), m_limit(limit) {}

    // Passes on the part that still fits and reports failure if that is not all of it. With a
    // limit of 10, a write of 5 bytes at position 8 stores 2, sets the written count to 2 and
    // returns false.
    bool Write(const void* buffer, DWORD count, DWORD* written) override
    {
        // The limit applies to the position, not to the bytes written so far, so a format that
        // seeks back to fill in its header can still overwrite bytes below the limit.
        const ULONGLONG at = Seek(FILE_CURRENT, 0);
        // The comparison comes before the subtraction because both values are unsigned: past the
        // limit the difference would wrap round to a huge number.
        const auto part = static_cast<DWORD>(std::min<ULONGLONG>(count, at < m_limit ? m_limit - at : 0));
        DWORD done = 0;
        if (part > 0)
            StreamBlob::Write(buffer, part, &done);
        if (written != nullptr)
            *written = done;
        return part == count;
    }

private:
    ULONGLONG m_limit;
};

// A photo-like page with a description, as a user saves it.
QV::Image PictureToSave()
{
    QV::Image image;
    // 61 pixels of 3 bytes make 183 bytes a row, which is not a multiple of four, so formats that
    // pad their rows have to write padding as well.
    QV::Test::AddPatternPage(image, 61, 37, QV::PixelFormat24);
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    image.SetMetaData(QV::MetaData(xmp.size(), QV::MetaDataXmp, xmp.data()));
    return image;
}

// Every format the program writes fails a write the output cuts short,
// wherever it is cut, instead of calling a partial file saved; saved over an
// existing file under the file-size limit, the file stays byte for byte as it
// was.
// The JPEG writer reads the picture's XMP for the IPTC records it lacks.
class CLoadAnyWrite : public QV::Test::XmpToolkitTest {};

// Works in two halves: first every writable format writes into streams that refuse at chosen
// points, then each saves over an existing file while the system limits file sizes. The full size
// measured in the first half sets the cuts in both.
TEST_F(CLoadAnyWrite, EveryWritableFormatFailsAWriteCutShortAndLosesNothing)
{
    const ImageLoaderRegistry registry;
    const QV::Image image = PictureToSave();
    std::vector<std::pair<std::wstring, ULONGLONG>> formats;  // key, full size
    registry.ForEachFactory([&](IImageLoaderFactory* factory) {
        // The return leaves the visit of this one format and not the test; the ASSERT macros
        // inside the lambda likewise skip just the rest of the current format.
        if ((factory->GetFlags() & IImageLoaderFactory::FlagCanWrite) == 0)
            return;
        const std::wstring key = factory->GetKey();
        SCOPED_TRACE(QV::Platform::WideToUtf8(key));
        CLoadAny loadAny(registry);
        QV::Blob blob;
        QV::StreamBlob full(&blob);
        QV::Test::RecordingStatus status;
        ASSERT_TRUE(loadAny.Write(key, full, image, status));
        ULONGLONG size = 0;
        full.GetSize(size);
        ASSERT_GT(size, 1u);
        formats.emplace_back(key, size);
        // Nothing, one byte, half, and all but the last byte. The last cut catches a writer that
        // ignores the result of its final write. The size was checked to be above 1, so every
        // limit is below it.
        for (const ULONGLONG limit : {ULONGLONG{0}, ULONGLONG{1}, size / 2, size - 1}) {
            QV::Blob cut;
            RefusingStream stream(&cut, limit);
            QV::Test::RecordingStatus cutStatus;
            EXPECT_FALSE(loadAny.Write(key, stream, image, cutStatus)) << "cut after " << limit << " bytes";
        }
    });
    // Guards against an empty pass: without it the test would succeed if the registry reported no
    // writable format at all.
    EXPECT_GE(formats.size(), 10u);

    QV::Test::TempFolder folder;
    const std::string earlier = "the file as it was before the save";
    for (std::size_t i = 0; i < formats.size(); ++i)
        QV::Test::WriteText(folder.path / ("picture" + std::to_string(i)), earlier);
    // Changes a signal handler and a limit of the whole process, so it is run in the child that
    // EXPECT_EXIT starts and the other tests are not affected.
    const auto saveOverTheLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);  // the limit then fails the write instead of ending the process
        bool allFailed = true;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            // Half of the full size, so the save must run into the limit. The hard limit stays
            // unlimited because the soft one has to be raised again for a later format with a
            // larger file.
            const struct rlimit limit = {formats[i].second / 2, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            CLoadAny loadAny(registry);
            QV::Test::RecordingStatus status;
            const std::string target = folder.Native("picture" + std::to_string(i));
            QV::CFileTemp file;
            // In the lines that follow, the call stands to the left of && so that Write and Close
            // run even when a step before them failed, while one failure is enough to make the
            // result false.
            bool saved = file.OpenWrite(QV::Platform::FileNameToWide(target));
            saved = loadAny.Write(formats[i].first, file, image, status) && saved;
            saved = file.Close(&status) && saved;
            // A format passes when it reports the failure and the earlier text is still there;
            // either one alone is not enough.
            if (saved || QV::Test::ReadText(target) != earlier) {
                // Failed expectations in the child would not reach the parent's report, so the
                // format is named on stderr and the result travels in the exit code.
                std::fprintf(stderr, "%s was saved or changed\n", QV::Platform::WideToUtf8(formats[i].first).c_str());
                allFailed = false;
            }
        }
        return allFailed;
    };
    // _Exit ends the child without exit handlers or destructors, so it does no cleaning up in
    // place of the parent, which still owns the folder.
    EXPECT_EXIT(std::_Exit(saveOverTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A photo as a camera and an editor leave it: EXIF with the orientation, the
// date taken, the make, a GPS position and the interoperability index; IPTC keywords with a non-ASCII one and a headline;
// XMP with a property IPTC does not hold; a colour profile.
class CLoadAnyMetaData : public QV::Test::XmpToolkitTest {
protected:
    static constexpr const char* kProfilePath = "/usr/share/color/icc/sRGB.icc";

    void SetUp() override
    {
        // The base fixture's own set-up has to run first, since overriding SetUp replaces it.
        XmpToolkitTest::SetUp();
        // Read as raw bytes for exact comparison later. Tests that need the profile skip
        // themselves when it is empty.
        const std::string profileText = QV::Test::ReadText(kProfilePath);
        profile.assign(profileText.begin(), profileText.end());
    }

    // Builds the picture in memory, with the keywords and headline in IPTC alone and the caption
    // writer in XMP alone, so a save that drops or fails to carry over one of the blocks shows up.
    QV::Image Photo() const
    {
        QV::Image image;
        QV::Test::AddPatternPage(image, 40, 30, QV::PixelFormat24);
        // The block is in Motorola byte order, which the short texts below rely on when they place
        // their first character in the highest byte.
        QV::Test::ExifBlockBuilder exif(true);
        using QV::Test::ExifBlockBuilder;
        using QV::Test::ExifEntry;
        // Tags stand in ascending order, as TIFF directories require. The zeros are placeholders:
        // the data they point to is appended afterwards, and its offset is then put into the field
        // of entry 0, 2 or 3.
        const uint32_t ifd0 = exif.AppendDirectory({ExifEntry::At(271, 2, 10, 0), ExifEntry::Short(274, 6),
                                                    ExifEntry::Long(34665, 0), ExifEntry::Long(34853, 0)});
        exif.SetFirstDirectory(ifd0);
        // The length is given explicitly so that the closing null is stored too: 9 letters and the
        // null make the 10 that the entry declares.
        exif.Put32(ExifBlockBuilder::ValueField(ifd0, 0), exif.AppendBytes(std::string("QuorvaCam\0", 10)));
        // The EXIF directory, with the interoperability directory it names.
        const uint32_t sub = exif.AppendDirectory({ExifEntry::At(36867, 2, 20, 0), ExifEntry::Long(40965, 0)});
        exif.Put32(ExifBlockBuilder::ValueField(ifd0, 2), sub);
        // 19 characters of date and time and the null give the declared 20.
        exif.Put32(ExifBlockBuilder::ValueField(sub, 0), exif.AppendBytes(std::string("2021:05:06 07:08:09\0", 20)));
        const uint32_t interoperability = exif.AppendDirectory({ExifEntry::At(1, 2, 4, 0)});
        exif.Put32(ExifBlockBuilder::ValueField(sub, 1), interoperability);
        // "R98" and its null fill exactly the four bytes of the value field, and a value that
        // small stands in the field itself instead of an offset. The lowest byte stays zero as the
        // terminator.
        exif.Put32(ExifBlockBuilder::ValueField(interoperability, 0), 'R' << 24 | '9' << 16 | '8' << 8);
        // The GPS directory: north, 47° 22' 30".
        const uint32_t gps = exif.AppendDirectory({ExifEntry::At(1, 2, 2, 0), ExifEntry::At(2, 5, 3, 0)});
        exif.Put32(ExifBlockBuilder::ValueField(ifd0, 3), gps);
        exif.Put32(ExifBlockBuilder::ValueField(gps, 0), uint32_t{'N'} << 24);
        // The latitude is one value of three fractions, so they must be appended directly after
        // one another; the entry stores just the offset of the first.
        const uint32_t latitude = exif.AppendRational(47, 1);
        exif.AppendRational(22, 1);
        exif.AppendRational(30, 1);
        exif.Put32(ExifBlockBuilder::ValueField(gps, 1), latitude);
        const Bytes block = exif.Block();
        image.SetMetaData(QV::MetaData(block.size(), QV::MetaDataExif, block.data()));
        // Set by hand to the value in the EXIF block, because this picture was not loaded and no
        // loader has taken the orientation over from there.
        image.Properties.Orientation = 6;

        CPropertyServerIPTC iptc{QV::MetaData(QV::MetaDataIptc)};
        // The semicolon separates keywords, so this makes two, which exiftool later lists as
        // separate values.
        iptc.SetSubject(L"Z\u00FCrich; harbour");
        iptc.SetHeadline(L"Harbour");
        // A separate property server that knows nothing but the caption writer, so the XMP taken
        // from it does not contain the keywords set above.
        CPropertyServerIPTC xmp{QV::MetaData(QV::MetaDataIptc)};
        xmp.SetCaptionWriter(L"Editor");
        image.SetMetaData(iptc.GetIptcMetaData());
        image.SetMetaData(xmp.GetXmpMetaData());
        image.SetMetaData(QV::MetaData(profile.size(), QV::MetaDataIcc, profile.data()));
        return image;
    }

    Bytes Save(CLoadAny& loadAny, const std::wstring& key, const QV::Image& image)
    {
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        QV::Test::RecordingStatus status;
        EXPECT_TRUE(loadAny.Write(key, stream, image, status)) << QV::Platform::WideToUtf8(key);
        // Closed before the blob is copied, so that the bytes returned are those of the finished
        // file.
        stream.Close(nullptr);
        return Bytes(blob.Data(), blob.Data() + blob.Size());
    }

    QV::Image Load(CLoadAny& loadAny, const std::wstring& key, const Bytes& file)
    {
        QV::Image image;
        const QV::Blob blob = QV::Test::ToBlob(file);
        QV::StreamConstBlob stream(blob);
        QV::Test::RecordingStatus status;
        // Not a fatal check: after a failure the image is returned as it is, and the comparisons
        // in the calling test fail in turn.
        EXPECT_TRUE(loadAny.ReadImage(key, stream, image, status)) << QV::Platform::WideToUtf8(key);
        return image;
    }

    // exiftool's reading of the file: the tags asked for, or the ones the
    // metadata tests look at.
    std::map<std::string, std::string> Tags(const Bytes& file, const std::string& name,
                                            const std::vector<std::string>& asked = {})
    {
        const std::string path = folder.Native(name);
        QV::Test::WriteBytes(path, file);
        // With its own list of tags a test gets those alone and has to bring its own -sep option
        // if it expects several values.
        if (!asked.empty())
            return QV::Test::ExifToolTags(path, asked);
        // The separator joins the values of a list tag into one text, which is why the expected
        // keywords contain a bar.
        return QV::Test::ExifToolTags(path, {"-sep", "|", "-Orientation", "-ImageWidth", "-Make", "-DateTimeOriginal",
                                             "-IPTC:Keywords", "-IPTC:Headline", "-XMP-dc:Subject",
                                             "-XMP-photoshop:CaptionWriter", "-ProfileDescription", "-GPS:GPSLatitude",
                                             "-GPS:GPSLatitudeRef", "-InteropIndex"});
    }

    // The photograph's EXIF (its GPS and interoperability directories too),
    // its profile and its caption writer, as exiftool reads them.
    static void ExpectThePhotosTags(std::map<std::string, std::string>& tags)
    {
        // This is exiftool's wording for orientation 6. The map is passed as non-const because []
        // adds a missing tag as an empty text, which then fails the comparison instead of
        // throwing.
        EXPECT_EQ(tags["Orientation"], "Rotate 90 CW");
        EXPECT_EQ(tags["Make"], "QuorvaCam");
        EXPECT_EQ(tags["DateTimeOriginal"], "2021:05:06 07:08:09");
        EXPECT_EQ(tags["CaptionWriter"], "Editor");
        EXPECT_FALSE(tags["ProfileDescription"].empty());
        EXPECT_EQ(tags["GPSLatitude"], "47 deg 22' 30.00\"");
        EXPECT_EQ(tags["GPSLatitudeRef"], "North");
        EXPECT_EQ(tags["InteropIndex"], "R98 - DCF basic file (sRGB)");
    }

    const ImageLoaderRegistry registry;
    QV::Test::TempFolder folder;
    Bytes profile;
};

// What every format keeps: each block the format can hold, read back by
// exiftool, with the orientation that the written pixels have. PNG has no
// place for IPTC: its XMP takes the keywords.
TEST_F(CLoadAnyMetaData, EveryBlockSurvivesASaveInEachFormatThatHoldsIt)
{
    if (!QV::Test::ExifToolInstalled() || profile.empty())
        GTEST_SKIP() << "exiftool or the sRGB profile (icc-profiles-free) is not installed";
    // With automatic turning off, the program leaves pixels and orientation as they are; the
    // checks for width 40 and orientation 6 depend on it.
    const QV::Test::AutoRotateSetting off(false);
    const std::string keywords = "Z\xC3\xBCrich|harbour";
    const struct {
        const wchar_t* key;
        bool iptc;
    } cases[] = {{L"JPG", true}, {L"PNG", false}, {L"TIF", true}};
    std::string description;
    for (const auto& c : cases) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(c.key));
        CLoadAny loadAny(registry);
        const Bytes file = Save(loadAny, c.key, Photo());
        std::map<std::string, std::string> tags = Tags(file, "photo");
        ExpectThePhotosTags(tags);
        // A picture turned upright would be 30 wide, so 40 together with orientation 6 shows that
        // pixels and tag still agree.
        EXPECT_EQ(tags["ImageWidth"], "40");
        if (c.iptc) {
            EXPECT_EQ(tags["Keywords"], keywords);
            EXPECT_EQ(tags["Headline"], "Harbour");
        } else {
            EXPECT_EQ(tags["Subject"], keywords);
        }

        // Read back by the program: the same profile, the same EXIF values.
        const QV::Image back = Load(loadAny, c.key, file);
        EXPECT_EQ(BytesOf(back.GetMetaData(QV::MetaDataIcc)), profile);
        EXPECT_EQ(back.Properties.Orientation, 6);
        EXPECT_EQ(CPropertyServerIPTC(back).GetSubject(), L"Z\u00FCrich; harbour");
        // The two halves are joined with OR because a date that was read may have zero in one of
        // them, but not in both.
        EXPECT_NE(back.Properties.DateTaken.dwLowDateTime | back.Properties.DateTaken.dwHighDateTime, 0u);
    }
}

// A JPEG saved as TIFF or PNG and saved back as JPEG keeps its EXIF (with
// the GPS and interoperability directories), its profile and its description
// (as IPTC records too).
TEST_F(CLoadAnyMetaData, AJpegThroughTiffOrPngAndBackKeepsItsMetadata)
{
    if (!QV::Test::ExifToolInstalled() || profile.empty())
        GTEST_SKIP() << "exiftool or the sRGB profile (icc-profiles-free) is not installed";
    const QV::Test::AutoRotateSetting off(false);
    for (const wchar_t* between : {L"TIF", L"PNG"}) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(between));
        CLoadAny loadAny(registry);
        // Saved and loaded once as JPEG first, so the round trip starts from what the JPEG loader
        // delivers and not from the picture built by hand.
        const QV::Image jpeg = Load(loadAny, L"JPG", Save(loadAny, L"JPG", Photo()));
        const QV::Image middle = Load(loadAny, between, Save(loadAny, between, jpeg));
        const Bytes final = Save(loadAny, L"JPG", middle);
        std::map<std::string, std::string> tags = Tags(final, "final.jpg");
        ExpectThePhotosTags(tags);
        // The IPTC records come back as such, also from PNG, which keeps them
        // in XMP alone.
        EXPECT_EQ(tags["Keywords"], "Z\xC3\xBCrich|harbour");
        EXPECT_EQ(tags["Headline"], "Harbour");
        // Compared byte for byte after three saves, so a profile that was rebuilt or cut on the
        // way would be noticed.
        EXPECT_EQ(BytesOf(Load(loadAny, L"JPG", final).GetMetaData(QV::MetaDataIcc)), profile);
    }
}

// Files other programs wrote, with IPTC caption, headline and keywords (by
// exiftool), saved by the program as PNG and as TIFF: every record reads back
// unchanged, each format keeping IPTC where other programs look for it (PNG:
// the raw-profile text chunk; TIFF: the IPTC tag).
TEST_F(CLoadAnyMetaData, IptcOfAnotherProgramsFilesSurvivesPngAndTiff)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed";
    // The character set record declares the text as UTF-8; without it a reader could not tell how
    // the two bytes of the "ü" are meant.
    const std::vector<std::string> records = {"-IPTC:CodedCharacterSet=UTF8", "-IPTC:Caption-Abstract=A quiet harbour at dusk",
                                              "-IPTC:Headline=Harbour", "-IPTC:Keywords=boats",
                                              "-IPTC:Keywords=Z\xC3\xBCrich"};
    const std::vector<std::string> asked = {"-sep", "|", "-IPTC:Caption-Abstract", "-IPTC:Headline", "-IPTC:Keywords"};
    for (const char* source : {"source.jpg", "source.png", "source.tif"}) {
        const std::string path = folder.Native(source);
        ASSERT_TRUE(QV::Test::RunConvert({"-size", "8x6", "gradient:red-blue", path}));
        std::vector<std::string> write = {"-q", "-overwrite_original"};
        write.insert(write.end(), records.begin(), records.end());
        // Called here for its effect on the file: the arguments write the records, so there are no
        // tags to look at in the result.
        QV::Test::ExifToolTags(path, write);
        for (const wchar_t* target : {L"PNG", L"TIF"}) {
            SCOPED_TRACE(std::string(source) + " as " + QV::Platform::WideToUtf8(target));
            CLoadAny loadAny(registry);
            QV::Image image;
            QV::Test::RecordingStatus status;
            ASSERT_TRUE(loadAny.LoadImageFile(QV::Platform::FileNameToWide(path), image, status));
            // Reads the IPTC group by name, so text that survived in XMP alone would not pass, for
            // PNG either.
            std::map<std::string, std::string> tags = Tags(Save(loadAny, target, image), "saved", asked);
            EXPECT_EQ(tags["Caption-Abstract"], "A quiet harbour at dusk");
            EXPECT_EQ(tags["Headline"], "Harbour");
            EXPECT_EQ(tags["Keywords"], "boats|Z\xC3\xBCrich");
        }
    }
}

// A PNG whose IPTC caption and XMP description differ keeps both, each in its
// own record, through a save as JPEG.
TEST_F(CLoadAnyMetaData, EachRecordKeepsItsOwnTextThroughASave)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed";
    const std::string path = folder.Native("two.png");
    ASSERT_TRUE(QV::Test::RunConvert({"-size", "8x6", "xc:red", path}));
    // Two different texts for what many programs treat as the same field, so a save that fills one
    // from the other is caught.
    QV::Test::ExifToolTags(path, {"-q", "-overwrite_original", "-IPTC:Caption-Abstract=The IPTC caption",
                                  "-XMP-dc:Description=The XMP description"});
    CLoadAny loadAny(registry);
    QV::Image image;
    QV::Test::RecordingStatus status;
    ASSERT_TRUE(loadAny.LoadImageFile(QV::Platform::FileNameToWide(path), image, status));
    std::map<std::string, std::string> tags =
        Tags(Save(loadAny, L"JPG", image), "saved.jpg", {"-IPTC:Caption-Abstract", "-XMP-dc:Description"});
    // Existing IPTC text wins over the XMP description in its own record, and the other way round;
    // XMP serves to supply IPTC records where they are lacking.
    EXPECT_EQ(tags["Caption-Abstract"], "The IPTC caption");
    EXPECT_EQ(tags["Description"], "The XMP description");
}

} // namespace
