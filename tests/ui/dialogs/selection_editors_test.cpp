#include "ui/dialogs/selection_editors.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "base/full_file_system.h"
#include "folder/folder_stream.h"
#include "folder/item_walk.h"
#include "formats/bmp_fixture.h"
#include "formats/damaged_jpeg.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_coefficients.h"
#include "formats/jpeg_fixture.h"
#include "formats/large_jpeg.h"
#include "formats/metafile_fixture.h"
#include "formats/pattern_page.h"
#include "formats/png_fixture.h"
#include "formats/property_server_iptc.h"
#include "formats/tiff_fixture.h"
#include "imaging/image.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "support/before_open.h"
#include "support/other_account.h"
#include "tests/base/tool_output.h"
#include "tests/ui/selected_folder_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Bytes;

// Records the errors and the progress of a walk, and is cancelled from the
// `cancelAt`th row of blocks reported on (0: never).
class RowStatus : public IStatus {
public:
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring& text) override { errors.push_back(text); }
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring& name) override { items.push_back(name); }
    void Progress(int position, int total) override
    {
        lastRow = position;
        rows = total;
        if (cancelAt > 0 && position >= cancelAt)
            cancelled = true;
    }
    bool IsCancelled() override { return cancelled; }
    void ItemProgress(int, int total) override { itemTotal = total; }
    void SetMessageText(const std::wstring&) override {}

    std::vector<std::wstring> errors;
    std::vector<std::wstring> items;
    int cancelAt = 0;
    int lastRow = 0;
    int rows = 0;
    int itemTotal = 0;
    bool cancelled = false;
};

// The segments before the first scan, each as its marker and how it begins:
// "APP1 Exif", "COM", "APP13 Photoshop", "APP1 http://ns.adobe.com/xap/1.0/".
std::vector<std::string> Segments(const Bytes& file)
{
    std::vector<std::string> found;
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA;) {
        const int marker = file[at + 1];
        const std::size_t length = (file[at + 2] << 8) | file[at + 3];
        if (marker == JPEG_COM) {
            found.push_back("COM");
        } else if (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15) {
            std::string head;
            for (std::size_t i = at + 4; i < at + 2 + length && file[i] >= 0x20 && file[i] < 0x7F; ++i)
                head.push_back(static_cast<char>(file[i]));
            found.push_back("APP" + std::to_string(marker - JPEG_APP0) + " " + head.substr(0, 32));
        }
        at += 2 + length;
    }
    return found;
}

// A minimal EXIF block: an empty first directory.
const Bytes kExif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};

Bytes ColourJpeg(int width, int height)
{
    fx::JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.markers = {{JPEG_APP0 + 1, kExif}, {JPEG_COM, {'n', 'o', 't', 'e'}}};
    return fx::BuildJpeg(fixture);
}

// Pixels no encoder can squeeze much: a JPEG of them is large, and one of a
// lower quality far smaller.
Bytes NoisePixels(int width, int height)
{
    Bytes pixels(static_cast<std::size_t>(width) * height * 3);
    uint32_t state = 12345;
    for (uint8_t& value : pixels) {
        state = state * 1103515245u + 12345u;
        value = static_cast<uint8_t>(state >> 16);
    }
    return pixels;
}

class CImageFileEditorTest : public fx::SelectedFolderFixture {
protected:
    static void SetUpTestSuite() { Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }

    void Write(const std::string& name, const Bytes& bytes)
    {
        std::filesystem::create_directories((files.path / name).parent_path());
        fx::WriteBytes(files.path / name, bytes);
    }
    Bytes Read(const std::string& name) const { return fx::ReadBytes(files.path / name); }

    // The editor's job over the selection.
    bool Walk(CImageFileEditor& editor, const std::vector<std::string>& selected)
    {
        const RefPtr<Folder> folder = Open(selected);
        return ProcessSelectedItems(*folder, editor, status);
    }

    // The file read back through the formats.
    Image Load(const std::string& name)
    {
        CLoadAny loader(registry);
        Image image;
        loader.LoadImageFile(files.Wide(name), image, status);
        return image;
    }
    std::wstring Keywords(const std::string& name) { return CPropertyServerIPTC(Load(name)).GetSubject(); }

    // jpegtran's turn of the file with its edge trimmed.
    std::optional<Bytes> Jpegtran(const Bytes& file, const std::string& angle)
    {
        const auto run = fx::RunJpegTool("jpegtran", files, file, {"-rotate", angle, "-trim"});
        if (!run || !run->succeeded)
            return std::nullopt;
        return Bytes(run->output.begin(), run->output.end());
    }

    // A JPEG with a second name is changed by a copy into it: a rename would
    // part the names. Its name swapped for a link to a file of the user's
    // just before the copy opens it, by the user's own program or by another
    // account that shares the folder, the editor's job writes neither through
    // the link nor into the picture, tells the system's reason, and leaves no
    // temporary file.
    void ExpectNothingWrittenWhenTheNameIsSwappedForALinkBeforeTheCopy(
        const std::function<std::unique_ptr<CImageFileEditor>()>& makeEditor)
    {
        namespace fs = std::filesystem;
        const fx::TempFolder home;
        const fs::path notes = home.path / "notes.txt";
        const Bytes jpeg = ColourJpeg(32, 16);
        const std::string whyNoOtherAccount = fx::WhyNoOtherAccount();
        for (const bool byOtherAccount : {false, true}) {
            SCOPED_TRACE(byOtherAccount ? "swapped by another account" : "swapped by the user's own program");
            if (byOtherAccount && !whyNoOtherAccount.empty())
                continue;
            fx::WriteText(notes, "notes");
            const fx::TempFolder temporary;
            const fx::TempPathOverride tmpdir(temporary.path);
            const fs::path shared = files.path / (byOtherAccount ? "group" : "mine");
            if (byOtherAccount) {
                ASSERT_EQ(fx::ShareWithOtherAccount(shared, 02775), "");
            } else {
                fs::create_directory(shared);
                ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
            }
            fx::WriteBytes(shared / "photo.jpg", jpeg);
            fs::create_hard_link(shared / "photo.jpg", shared / "also.jpg");
            RefPtr<Folder> folder(new RefObj<Folder>());
            ASSERT_TRUE(folder->OpenPath(Platform::FileNameToWide(shared.string() + "/")));
            const int index = folder->FindItem(L"photo.jpg");
            ASSERT_GE(index, 0);
            folder->SetItemFlags(index, 0, FolderItem::Selected);

            const auto swap = [&] {
                return ::symlink(notes.c_str(), (shared / ".swap").c_str()) == 0 &&
                       ::rename((shared / ".swap").c_str(), (shared / "photo.jpg").c_str()) == 0;
            };
            const std::unique_ptr<CImageFileEditor> editor = makeEditor();
            bool swapped = false;
            {
                const fx::BeforeOpenForWriting racer("photo.jpg", [&] {
                    swapped = byOtherAccount ? fx::AsOtherAccount(swap) : swap();
                });
                EXPECT_TRUE(ProcessSelectedItems(*folder, *editor, status));
                ASSERT_TRUE(racer.Ran()) << "the copy opened the name";
            }
            ASSERT_TRUE(swapped);
            EXPECT_EQ(editor->GetFailureText(), L"1 of 1 files could not be changed and are as they were:\n\n"
                                                L"Could not save 'photo.jpg' as an image. The picture's name "
                                                L"was changed by another program during the save.");
            EXPECT_EQ(fx::ReadText(notes), "notes");
            EXPECT_EQ(fx::ReadBytes(shared / "also.jpg"), jpeg) << "the picture itself is not written either";
            EXPECT_TRUE(fs::is_symlink(shared / "photo.jpg")) << "the name holds what it was swapped for";
            for (const auto& entry : fs::directory_iterator(shared)) {
                EXPECT_TRUE(entry.path().filename() == "photo.jpg" || entry.path().filename() == "also.jpg")
                    << "no temporary file is left: " << entry.path();
            }
            EXPECT_TRUE(fs::is_empty(temporary.path)) << "no temporary file is left";
        }
        if (!whyNoOtherAccount.empty())
            GTEST_SKIP() << "the other account's case: " << whyNoOtherAccount;
    }

    const ImageLoaderRegistry registry;
    RowStatus status;
};

class TagEditorTest : public CImageFileEditorTest {};

TEST_F(TagEditorTest, HolidayGoesIntoAJpegWithoutRecompressionAndIntoAPngThroughItsLoader)
{
    const Bytes jpeg = ColourJpeg(40, 24);
    Write("a.jpg", jpeg);
    Write("b.png", fx::BuildPng({}));
    TagEditor editor(registry, L"Holiday", TagEditor::Mode::Add);
    EXPECT_TRUE(Walk(editor, {"a.jpg", "b.png"}));

    const Bytes tagged = Read("a.jpg");
    fx::ExpectSameCoefficients(tagged, jpeg);
    const std::vector<std::string> segments = Segments(tagged);
    ASSERT_EQ(segments.size(), 5u) << testing::PrintToString(segments);
    EXPECT_EQ(segments[0].substr(0, 9), "APP0 JFIF");
    EXPECT_EQ(segments[1].substr(0, 9), "APP1 Exif");
    EXPECT_EQ(segments[2], "COM");
    EXPECT_EQ(segments[3].substr(0, 15), "APP13 Photoshop") << "IPTC after the file's other segments";
    EXPECT_EQ(segments[4].substr(0, 29), "APP1 http://ns.adobe.com/xap/") << "XMP last";
    EXPECT_EQ(Keywords("a.jpg"), L"Holiday");
    if (fx::ExifToolInstalled()) {
        const auto tags = fx::ExifToolTags(files.Native("a.jpg"), {"-Keywords", "-Subject"});
        EXPECT_EQ(tags.count("Keywords") ? tags.at("Keywords") : "", "Holiday");
        EXPECT_EQ(tags.count("Subject") ? tags.at("Subject") : "", "Holiday");
    }

    const Bytes png = Read("b.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P') << "still a PNG";
    EXPECT_EQ(Load("b.png").LoaderName, L"PortableNetworkGraphics");
    EXPECT_EQ(Keywords("b.png"), L"Holiday");
}

// A job tells at its end which files it left and why, in one text: a format
// without metadata, a file that is no picture, a read-only file (left before
// anything is written), each once, in the walk's order.
TEST_F(TagEditorTest, TheFilesItCouldNotChangeAreToldWithTheirReasonsInOneText)
{
    Write("a.jpg", ColourJpeg(16, 16));
    Write("b.bmp", fx::BuildBmp({}));
    Write("c.jpg", Bytes{'n', 'o', 't'});
    const Bytes readOnly = ColourJpeg(16, 16);
    Write("d.jpg", readOnly);
    ::chmod(files.Native("d.jpg").c_str(), 0444);
    {
        // Root, too, is refused the read-only file.
        fx::PermissionsApply permissions;
        TagEditor editor(registry, L"Sea", TagEditor::Mode::Add);
        EXPECT_TRUE(Walk(editor, {"a.jpg", "b.bmp", "c.jpg", "d.jpg"}));
        EXPECT_EQ(editor.GetFailureText(), L"3 of 4 files could not be changed and are as they were:\n\n"
                                           L"Image 'b.bmp' does not support meta-data.\n"
                                           L"Could not open 'c.jpg' as an image.\n"
                                           L"'d.jpg' is read-only.");
    }
    EXPECT_EQ(Keywords("a.jpg"), L"Sea");
    EXPECT_EQ(Read("d.jpg"), readOnly);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.bmp", "c.jpg", "d.jpg"})) << "no copy left beside";

    TagEditor clean(registry, L"Sky", TagEditor::Mode::Add);
    EXPECT_TRUE(Walk(clean, {"a.jpg"}));
    EXPECT_EQ(clean.GetFailureText(), L"") << "nothing to tell";

    // One box lists twenty files and counts the rest.
    for (int i = 0; i < 22; ++i)
        Write("broken" + std::to_string(100 + i) + ".jpg", Bytes{'n', 'o'});
    std::vector<std::string> broken;
    for (int i = 0; i < 22; ++i)
        broken.push_back("broken" + std::to_string(100 + i) + ".jpg");
    TagEditor many(registry, L"Sky", TagEditor::Mode::Add);
    EXPECT_TRUE(Walk(many, broken));
    const std::wstring text = many.GetFailureText();
    EXPECT_EQ(text.substr(0, 13), L"22 of 22 file");
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 1 + 20 + 1) << "the count, a blank line, twenty names, the rest";
    EXPECT_EQ(text.substr(text.rfind(L'\n') + 1), L"... and 2 more.");
}

// A file made read-only after the folder was listed fails only when the new
// file is put in its place: the system's reason follows the editor's text.
TEST_F(TagEditorTest, AFileMadeReadOnlyAfterTheListingIsToldWithTheSystemsReason)
{
    fx::TempFolder temporary;
    const fx::TempPathOverride tmpdir(temporary.path);
    const Bytes jpeg = ColourJpeg(16, 16);
    Write("d.jpg", jpeg);
    const RefPtr<Folder> folder = Open({"d.jpg"});
    ::chmod(files.Native("d.jpg").c_str(), 0444);
    TagEditor editor(registry, L"Sea", TagEditor::Mode::Add);
    {
        fx::PermissionsApply permissions;
        EXPECT_TRUE(ProcessSelectedItems(*folder, editor, status));
    }
    EXPECT_EQ(editor.GetFailureText(), L"1 of 1 files could not be changed and are as they were:\n\n"
                                       L"Could not save 'd.jpg' as an image. Permission denied");
    EXPECT_EQ(Read("d.jpg"), jpeg);
}

// In a folder everyone may write, a picture that is another account's link
// to a file of the user's is not changed through the link: the job says why,
// once, and the file stays as it was.
TEST_F(TagEditorTest, ALinkAnotherAccountMadeIsNotWrittenThroughAndIsToldWhy)
{
    if (const std::string why = fx::ShareWithOtherAccount(files.path, 01777); !why.empty())
        GTEST_SKIP() << why;
    const fx::TempFolder home;
    const Bytes jpeg = ColourJpeg(16, 16);
    fx::WriteBytes(home.path / "mine.jpg", jpeg);
    ASSERT_TRUE(fx::AsOtherAccount(
        [&] { return ::symlink((home.path / "mine.jpg").c_str(), files.Native("d.jpg").c_str()) == 0; }));
    TagEditor editor(registry, L"Sea", TagEditor::Mode::Add);
    EXPECT_TRUE(Walk(editor, {"d.jpg"}));
    EXPECT_EQ(editor.GetFailureText(),
              L"1 of 1 files could not be changed and are as they were:\n\n"
              L"Could not save 'd.jpg' as an image. It is a link that another account made, in a folder others may "
              L"write to: it is not followed, so that the file it leads to is not written over.");
    EXPECT_EQ(fx::ReadBytes(home.path / "mine.jpg"), jpeg);
    EXPECT_TRUE(std::filesystem::is_symlink(files.path / "d.jpg"));
    EXPECT_EQ(Names(), std::vector<std::string>{"d.jpg"}) << "no copy left beside";
}

TEST_F(TagEditorTest, ATagWritesNothingWhenThePicturesNameIsSwappedForALinkBeforeTheCopy)
{
    ExpectNothingWrittenWhenTheNameIsSwappedForALinkBeforeTheCopy(
        [this] { return std::make_unique<TagEditor>(registry, L"Sea", TagEditor::Mode::Add); });
}

TEST_F(TagEditorTest, AddsAsATagSetAndRemovesWithoutRegardToCase)
{
    const struct {
        const wchar_t* keywords;
        TagEditor::Mode mode;
        const wchar_t* tag;
        const wchar_t* expected;
    } cases[] = {
        {L"Holiday", TagEditor::Mode::Add, L"Holiday", L"Holiday"},
        {L"Holiday", TagEditor::Mode::Add, L"holiday", L"Holiday; holiday"},
        {L"", TagEditor::Mode::Add, L"Sea", L"Sea"},
        {L"Sea; Holiday; HOLIDAY; holiday", TagEditor::Mode::Remove, L"holiday", L"Sea"},
        {L"Sea", TagEditor::Mode::Remove, L"Sky", L"Sea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "keywords=" << testing::PrintToString(std::wstring(c.keywords))
                                        << " tag=" << testing::PrintToString(std::wstring(c.tag)));
        CPropertyServerIPTC server{MetaData(MetaDataIptc)};
        server.SetSubject(c.keywords);
        TagEditor(registry, c.tag, c.mode).EditMetadata(server);
        EXPECT_EQ(server.GetSubject(), c.expected);
    }
}

class CopyrightEditorTest : public CImageFileEditorTest {};

TEST_F(CopyrightEditorTest, WritesTheGivenTextsAndRefusesFormatsWithoutMetadataOrWriter)
{
    Write("a.jpg", ColourJpeg(16, 16));
    const Bytes bmp = fx::BuildBmp({});
    Write("b.bmp", bmp);
    const Bytes wmf = fx::WmfWriter().SetWindowExt(100, 100).Build();
    Write("c.wmf", wmf);
    {
        CopyrightEditor first(registry, L"Ann", L"", L"(c) Ann");
        EXPECT_TRUE(Walk(first, {"a.jpg"}));
        CopyrightEditor second(registry, L"", L"Archive", L"");
        EXPECT_TRUE(Walk(second, {"a.jpg", "b.bmp", "c.wmf"}));
    }
    const CPropertyServerIPTC written(Load("a.jpg"));
    EXPECT_EQ(written.GetCredit(), L"Ann");
    EXPECT_EQ(written.GetSource(), L"Archive");
    EXPECT_EQ(written.GetRights(), L"(c) Ann") << "an empty text leaves the field";

    EXPECT_EQ(Read("b.bmp"), bmp);
    EXPECT_EQ(Read("c.wmf"), wmf);
    std::vector<std::wstring> reported;
    for (const std::wstring& error : status.errors)
        if (error.find(L"'") != std::wstring::npos)
            reported.push_back(error);
    EXPECT_EQ(reported, (std::vector<std::wstring>{L"Image 'b.bmp' does not support meta-data.",
                                                   L"Saving is not supported for 'c.wmf' and images of its type."}));
}

class RotateEditorTest : public CImageFileEditorTest {};

TEST_F(RotateEditorTest, TurnsAJpegAsJpegtranDoesTrimmingItsEdgeAndAPngByPixels)
{
    // 4:2:0 blocks of 16 x 16: neither side is a whole number of them.
    const Bytes jpeg = ColourJpeg(40, 24);
    Write("a.jpg", jpeg);
    Write("b.jpg", jpeg);
    fx::PngFixture png;
    png.width = 3;
    png.height = 2;
    Write("c.png", fx::BuildPng(png));
    Write("sub/d.jpg", jpeg);
    {
        RotateEditor right(registry, RotateEditor::Right);
        EXPECT_TRUE(Walk(right, {"a.jpg", "c.png", "sub"}));
        RotateEditor left(registry, RotateEditor::Left);
        EXPECT_TRUE(Walk(left, {"b.jpg"}));
    }
    EXPECT_EQ(status.itemTotal, 1) << "the last walk's one item";
    const fx::Coefficients turned = fx::ReadCoefficients(Read("a.jpg"));
    EXPECT_EQ(turned.width, 16) << "the partial blocks at the edge are dropped";
    EXPECT_EQ(turned.height, 40);
    EXPECT_EQ(Segments(Read("a.jpg")), Segments(jpeg)) << "a turn adds no empty IPTC or XMP";
    if (const auto theirs = Jpegtran(jpeg, "90"))
        fx::ExpectSameCoefficients(Read("a.jpg"), *theirs);
    if (const auto theirs = Jpegtran(jpeg, "270"))
        fx::ExpectSameCoefficients(Read("b.jpg"), *theirs);

    const Image image = Load("c.png");
    ASSERT_FALSE(image.Pages.empty());
    EXPECT_EQ(image.LoaderName, L"PortableNetworkGraphics");
    const RECT bounds = image.GetBoundingRect();
    EXPECT_EQ(bounds.right - bounds.left, 2);
    EXPECT_EQ(bounds.bottom - bounds.top, 3);
    EXPECT_EQ(Read("sub/d.jpg"), jpeg) << "a sub-folder is passed over";
}

// The width and height a JPEG's baseline frame header gives.
std::pair<int, int> JpegFrameSize(const Bytes& file)
{
    constexpr uint8_t kBaselineFrame = 0xC0;
    for (std::size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == kBaselineFrame)
            return {file[i + 7] << 8 | file[i + 8], file[i + 5] << 8 | file[i + 6]};
    return {0, 0};
}

// A lossless turn decodes no pixel: a panorama with more pixels than the
// program decodes whole is turned all the same, and a header that claims
// more than its few bytes can hold is left as it was, its row giving its size
// and why.
TEST_F(RotateEditorTest, APanoramaBeyondThePixelBudgetTurnsWithoutLossAndAnEmptyClaimIsToldWithItsSize)
{
    fx::WriteLargeGreyJpeg(files.path / "panorama.jpg", fx::kPanoramaWidth, fx::kPanoramaHeight);
    const Bytes claiming = fx::JpegClaiming(30000, 30000);
    Write("huge.jpg", claiming);
    RotateEditor right(registry, RotateEditor::Right);
    EXPECT_TRUE(Walk(right, {"panorama.jpg", "huge.jpg"}));
    EXPECT_EQ(JpegFrameSize(Read("panorama.jpg")), std::make_pair(fx::kPanoramaHeight, fx::kPanoramaWidth));
    EXPECT_EQ(Read("huge.jpg"), claiming);
    EXPECT_EQ(right.GetFailureText(), L"1 of 2 files could not be changed and are as they were:\n\n"
                                      L"Could not open 'huge.jpg' as an image: 30000x30000 pixels declared in " +
                                          std::to_wstring(claiming.size()) +
                                          L" bytes: too little data for that size, the file is damaged");
}

// A turn through the picture's writer on a disk with room for only part of
// it: the file is as it was, and the box gives the system's reason rather
// than what the codec made of the refused write.
TEST_F(RotateEditorTest, ATurnOnAFullDiskLeavesTheFileAndGivesTheSystemsReason)
{
    Image noise;
    fx::AddNoisePage(noise, 256, 256);
    const fx::FullFileSystem full(
        512 * 1024,
        [&](const std::filesystem::path& folder) {
            CLoadAny loader(registry);
            SaveImageFile(L"PortableNetworkGraphics", loader, Platform::FileNameToWide((folder / "c.png").string()),
                          noise, g_NullStatus);
        },
        8192);
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const Bytes original = fx::ReadBytes(full.folder.path / "c.png");
    ASSERT_GT(original.size(), 2 * 8192u);
    RefPtr<Folder> folder(new RefObj<Folder>());
    ASSERT_TRUE(folder->OpenPath(full.folder.Wide("")));
    const int index = folder->FindItem(L"c.png");
    ASSERT_GE(index, 0);
    folder->SetItemFlags(index, 0, FolderItem::Selected);
    RotateEditor right(registry, RotateEditor::Right);
    EXPECT_TRUE(ProcessSelectedItems(*folder, right, status));
    EXPECT_EQ(right.GetFailureText(), L"1 of 1 files could not be changed and are as they were:\n\n"
                                      L"Could not save 'c.png' as an image. No space left on device");
    EXPECT_EQ(fx::ReadBytes(full.folder.path / "c.png"), original);
    EXPECT_EQ(full.Names(), (std::vector<std::string>{"c.png", "filler"}));
}

TEST_F(RotateEditorTest, ALosslessTurnWritesNothingWhenThePicturesNameIsSwappedForALinkBeforeTheCopy)
{
    ExpectNothingWrittenWhenTheNameIsSwappedForALinkBeforeTheCopy(
        [this] { return std::make_unique<RotateEditor>(registry, RotateEditor::Right); });
}

TEST_F(RotateEditorTest, ACancelMidTurnLeavesTheFileAndOneAfterTheLastRowLeavesItTurnedOnce)
{
    const Bytes jpeg = ColourJpeg(64, 48);
    Write("a.jpg", jpeg);
    Write("b.jpg", jpeg);

    status.cancelAt = 3;
    RotateEditor editor(registry, RotateEditor::Right);
    EXPECT_FALSE(Walk(editor, {"a.jpg", "b.jpg"}));
    EXPECT_EQ(Read("a.jpg"), jpeg) << "stopped at a row: wholly old";
    EXPECT_EQ(Read("b.jpg"), jpeg) << "the walk stopped after the item";
    EXPECT_EQ(status.items, std::vector<std::wstring>{L"a.jpg"});
    ASSERT_GT(status.rows, 3);

    // Cancelled as the last row is reported: the file was finished and stays
    // turned once, not sent through the general path a second time.
    const int rows = status.rows;
    status = RowStatus();
    status.cancelAt = rows;
    RotateEditor again(registry, RotateEditor::Right);
    EXPECT_FALSE(Walk(again, {"a.jpg", "b.jpg"}));
    EXPECT_EQ(status.lastRow, rows);
    const fx::Coefficients turned = fx::ReadCoefficients(Read("a.jpg"));
    EXPECT_EQ(turned.width, 48);
    EXPECT_EQ(turned.height, 64);
    if (const auto theirs = Jpegtran(jpeg, "90"))
        fx::ExpectSameCoefficients(Read("a.jpg"), *theirs);
    EXPECT_EQ(Read("b.jpg"), jpeg);
}

// A file the lossless turn could change but not write (a full disk: room
// for a smaller recompressed copy, none for the lossless one) stays exactly
// as it was, with the system's reason, and is not recompressed instead.
TEST_F(RotateEditorTest, AJpegWhoseLosslessWriteFailsStaysAsItWasWithTheSystemsReason)
{
    if (::mount("tmpfs", files.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
        GTEST_SKIP() << "no right to mount a small file system here";
    struct Unmount {
        const std::filesystem::path& path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{files.path};

    // A comment segment the lossless turn carries over and a recompressed
    // picture goes without: room is left for the recompressed file but not
    // for the lossless one, so a failed turn that fell through to
    // recompression would change the file.
    fx::JpegFixture fixture;
    fixture.width = 192;
    fixture.height = 192;
    fixture.quality = 95;
    fixture.fullChroma = true;
    fixture.pixels = NoisePixels(fixture.width, fixture.height);
    const std::size_t recompressed = fx::BuildJpeg(fixture).size();
    fixture.markers.push_back({JPEG_COM, Bytes(60000, 'c')});
    const Bytes jpeg = fx::BuildJpeg(fixture);
    ASSERT_LT(recompressed + 6 * 4096, jpeg.size()) << "the fixture shows the difference";
    Write("a.jpg", jpeg);
    struct statvfs room {};
    ASSERT_EQ(::statvfs(files.path.c_str(), &room), 0);
    const std::size_t free = static_cast<std::size_t>(room.f_bavail) * room.f_bsize;
    const std::size_t left = (recompressed + jpeg.size()) / 2 / 4096 * 4096;
    ASSERT_GT(free, left);
    Write("filler", Bytes(free - left, 'f'));

    RotateEditor editor(registry, RotateEditor::Right);
    EXPECT_TRUE(Walk(editor, {"a.jpg"}));
    EXPECT_EQ(Read("a.jpg"), jpeg) << "byte for byte";
    EXPECT_EQ(editor.GetFailureText(), L"1 of 1 files could not be changed and are as they were:\n\n"
                                       L"Could not save 'a.jpg' as an image. No space left on device");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "filler"})) << "no copy left beside";
}

// A picture the general path turns is written back as its file was: a 16-bit
// PNG and a 16-bit LZW TIFF stay so, read by other programs; that the
// picture was held at 8 bits a channel on the way is told.
TEST_F(RotateEditorTest, APictureTurnedByPixelsKeepsItsDepthAndCompressionAndSaysWhatIsLost)
{
    for (const char* tool : {"identify", "tiffinfo"})
        if (!fx::ToolInstalled(tool))
            GTEST_SKIP() << tool << " (imagemagick, libtiff-tools) is not installed: the written files cannot be read back";
    fx::PngFixture png;
    png.width = 6;
    png.height = 4;
    png.bitDepth = 16;
    Write("a.png", fx::BuildPng(png));
    fx::TiffPage tiff;
    tiff.width = 6;
    tiff.height = 4;
    tiff.bitsPerSample = 16;
    tiff.compression = COMPRESSION_LZW;
    Write("b.tif", fx::BuildTiff(tiff));

    RotateEditor editor(registry, RotateEditor::Right);
    EXPECT_TRUE(Walk(editor, {"a.png", "b.tif"}));
    EXPECT_EQ(editor.GetFailureText(),
              L"2 of 2 files were changed but lost something:\n\n"
              L"'a.png' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.\n"
              L"'b.tif' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.");

    const struct {
        std::string name;
        std::string command;
        std::vector<std::string> expected;
    } cases[] = {
        {"a.png", "identify -format '%z %wx%h' '" + files.Native("a.png") + "'", {"16 4x6"}},
        {"b.tif", "tiffinfo '" + files.Native("b.tif") + "'",
         {"Image Width: 4 Image Length: 6", "Bits/Sample: 16", "Compression Scheme: LZW"}},
    };
    for (const auto& test : cases) {
        const std::optional<std::string> report = fx::ToolOutput(test.command);
        ASSERT_TRUE(report) << test.command;
        for (const std::string& line : test.expected)
            EXPECT_NE(report->find(line), std::string::npos) << test.name << ": " << line << " in\n" << *report;
    }
}

// Written back after a turn by pixels, a grey file stays grey at its depth
// (with its alpha), a paletted TIFF keeps its palette and compression, and a
// grey TIFF its predictor, as other programs read them.
TEST_F(RotateEditorTest, APictureTurnedByPixelsStaysGreyOrPalettedAsItsFileWas)
{
    for (const char* tool : {"identify", "tiffinfo"})
        if (!fx::ToolInstalled(tool))
            GTEST_SKIP() << tool << " (imagemagick, libtiff-tools) is not installed: the written files cannot be read back";
    const auto png = [](int colorType, int bitDepth) {
        fx::PngFixture fixture;
        fixture.width = 6;
        fixture.height = 4;
        fixture.colorType = colorType;
        fixture.bitDepth = bitDepth;
        return fx::BuildPng(fixture);
    };
    fx::TiffPage palette;
    palette.width = 6;
    palette.height = 4;
    palette.samplesPerPixel = 1;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.compression = COMPRESSION_LZW;
    palette.red = palette.green = palette.blue = std::vector<uint16_t>(256, 0);
    for (int i = 0; i < 256; ++i)
        palette.red[i] = static_cast<uint16_t>(257 * i);  // reds, no grey but black
    fx::TiffPage grey = palette;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    grey.bitsPerSample = 16;
    grey.predictor = PREDICTOR_HORIZONTAL;
    const auto identify = [this](const char* name) {
        return "identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig] %wx%h' '" +
               files.Native(name) + "'";
    };
    const auto tiffinfo = [this](const char* name) { return "tiffinfo '" + files.Native(name) + "'"; };
    const struct {
        const char* name;
        Bytes file;
        std::string command;
        std::vector<std::string> expected;
    } cases[] = {
        {"grey16.png", png(PNG_COLOR_TYPE_GRAY, 16), identify("grey16.png"), {"0 16 4x6"}},
        {"grey4.png", png(PNG_COLOR_TYPE_GRAY, 4), identify("grey4.png"), {"0 4 4x6"}},
        {"greyalpha.png", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8), identify("greyalpha.png"), {"4 8 4x6"}},
        {"palette.tif", fx::BuildTiff(palette), tiffinfo("palette.tif"),
         {"Image Width: 4 Image Length: 6", "Bits/Sample: 8", "Photometric Interpretation: palette color",
          "Compression Scheme: LZW"}},
        {"grey16.tif", fx::BuildTiff(grey), tiffinfo("grey16.tif"),
         {"Image Width: 4 Image Length: 6", "Bits/Sample: 16", "Samples/Pixel: 1",
          "Photometric Interpretation: min-is-black", "Compression Scheme: LZW", "Predictor: horizontal differencing"}},
    };
    std::vector<std::string> names;
    for (const auto& test : cases) {
        Write(test.name, test.file);
        names.push_back(test.name);
    }
    RotateEditor editor(registry, RotateEditor::Right);
    EXPECT_TRUE(Walk(editor, names));
    for (const auto& test : cases) {
        const std::optional<std::string> report = fx::ToolOutput(test.command);
        ASSERT_TRUE(report) << test.command;
        for (const std::string& line : test.expected)
            EXPECT_NE(report->find(line), std::string::npos) << test.name << ": " << line << " in\n" << *report;
    }
    EXPECT_EQ(editor.GetFailureText(),
              L"2 of 5 files were changed but lost something:\n\n"
              L"'grey16.png' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.\n"
              L"'grey16.tif' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.");
}

// A JPEG cut short turns and takes a tag without loss of what can be read of
// it, but its new file looks whole, its missing rows grey: the job says that
// it was damaged. One with other bytes inside its data cannot be changed
// without loss and only what could be read would be written over it: it is
// kept, and the job says why.
TEST_F(RotateEditorTest, ADamagedJpegIsChangedOnlyWithoutLossAndTheJobSaysItIsDamaged)
{
    const std::optional<fx::DamagedJpegs> jpegs = fx::MakeDamagedJpegs(files);
    if (!jpegs)
        GTEST_SKIP() << "cjpeg is not installed";
    const std::wstring told =
        L"1 of 2 files could not be changed and are as they were:\n\n"
        L"junk.jpg: The picture is damaged (Unsupported marker type 0x04), so it is kept as it is: a new version "
        L"would hold only what could be read of it.\n\n"
        L"1 of 2 files were damaged, and were changed all the same:\n\n"
        L"cut.jpg: The picture is damaged (Premature end of JPEG file): the new file holds what could be read of "
        L"it, the rest grey.";
    for (const bool turn : {true, false}) {
        SCOPED_TRACE(turn ? "turned" : "tagged");
        Write("junk.jpg", jpegs->junkInside);
        Write("cut.jpg", jpegs->cut);
        RotateEditor right(registry, RotateEditor::Right);
        TagEditor tag(registry, L"Holiday", TagEditor::Mode::Add);
        CImageFileEditor& editor = turn ? static_cast<CImageFileEditor&>(right) : tag;
        EXPECT_TRUE(Walk(editor, {"junk.jpg", "cut.jpg"}));
        EXPECT_EQ(editor.GetFailureText(), told);
        EXPECT_EQ(Read("junk.jpg"), jpegs->junkInside);
        const Image changed = Load("cut.jpg");
        ASSERT_FALSE(changed.Pages.empty());
        EXPECT_EQ(changed.GetFirstPage().GetWidth(), turn ? jpegs->height : jpegs->width);
        if (!turn) {
            EXPECT_EQ(Keywords("cut.jpg"), L"Holiday");
        }
    }
}

} // namespace
