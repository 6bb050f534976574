/*
 * Checks the shared parts behind the image loaders: the texts and flags a factory hands out for
 * its row, reference counting in loader slots, copying a decoded image into a sink, and writing an
 * image then reading it back. Fakes and recorders stand at both ends. A FakeFormat counts what its
 * loaders do, while RecordingSink and RecordingStatus keep calls as text, so most tests run one
 * operation and compare those logs with a table. The FakeFormat has to outlive its loaders,
 * because its counters are read after they are destroyed.
 */
#include "formats/image_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/heap_counters.h"
#include "formats/built_in_formats.h"
#include "formats/fake_loader.h"
#include "base/recording_status.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"

namespace {

using QV::IImageLoaderFactory;

// A loader over one built-in row, standing in for the loader the row belongs to.
template <const FormatRow& Row>
class RowLoader : public CLoad<RowLoader<Row>> {
public:
    // The only link between this class and its row. RowLoader defines no GetTitle of its own, so
    // the title checked below comes from the base class, which reaches the row through this type.
    static constexpr const FormatRow& kFormat = Row;
    // No test here calls Read or Write on a RowLoader; the bodies exist so that the class can be
    // instantiated, and they report failure.
    bool Read(const std::wstring&, QV::IStreamIn&, QV::IImageStream&, QV::IStatus&) override { return false; }
    bool Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) override { return false; }
};

// One expected row beside the factory under test. The unique_ptr member makes the struct
// move-only, so the cases are built in place and visited by reference.
struct RowCase {
    std::unique_ptr<IImageLoaderFactory> factory;
    const wchar_t* key;
    const wchar_t* title;
    const wchar_t* description;  // its first sentence for the long ones
    const wchar_t* extensions;
    const wchar_t* defaultExtension;
    const wchar_t* mimeType;
    uint32_t flags;
};

// Each factory is built directly from its row, with no registry involved, so a mismatch points at
// the row or at ImageLoaderFactory itself. A new built-in row needs its own case here, since the
// table is written out by hand.
TEST(ImageLoaderFactory, BuiltInRowsNameTheirFormats)
{
    constexpr uint32_t meta = IImageLoaderFactory::FlagMetaData, write = IImageLoaderFactory::FlagCanWrite,
                       options = IImageLoaderFactory::FlagOptions, web = IImageLoaderFactory::FlagWebFormat;
    RowCase cases[8] = {
        {std::make_unique<ImageLoaderFactory<RowLoader<kJpegFormat>>>(), L"JointPhotographicExpertsGroupJFIF",
         L"Joint Photographic Experts Group JFIF",
         L"JPEG (pronounced 'jay-peg') is a standardized image compression mechanism.", L"JPG,JPEG,JPE", L"JPG",
         L"image/jpeg", meta | write | options | web},
        {std::make_unique<ImageLoaderFactory<RowLoader<kBmpFormat>>>(), L"MicrosoftWindowsBitmap",
         L"Microsoft Windows bitmap",
         L"A BMP file is commonly referred to as a bitmap. This format is typically not compressed and is compatible "
         L"with many programs that run on Microsoft Windows.",
         L"BMP,DIB", L"BMP", L"image/bmp", write},
        {std::make_unique<ImageLoaderFactory<RowLoader<kPngFormat>>>(), L"PortableNetworkGraphics",
         L"Portable Network Graphics",
         L"The Portable Network Graphics (PNG) format was designed to replace the older and simpler GIF format and, "
         L"to some extent, the much more complex TIFF format.",
         L"PNG", L"PNG", L"image/png", meta | write | web},
        {std::make_unique<ImageLoaderFactory<RowLoader<kTiffFormat>>>(), L"TaggedImageFile", L"Tagged Image File",
         L"TIFF's are one of the most widely supported file formats for storing bit-mapped images on personal "
         L"computers (both PCs and Macintosh computers).",
         L"TIF,TIFF", L"TIF", L"image/tiff", meta | write},
        {std::make_unique<ImageLoaderFactory<RowLoader<kPsdFormat>>>(), L"PhotoShop", L"Adobe Photoshop image",
         L"Adobe Photoshop image", L"PSD", L"PSD", L"image/psd", meta},
        {std::make_unique<ImageLoaderFactory<RowLoader<kWpgFormat>>>(), L"WordPerfectGraphic", L"Word Perfect Graphic",
         L"Word Perfect Graphic", L"WPG", L"WPG", L"image/wpg", 0},
        {std::make_unique<ImageLoaderFactory<RowLoader<kMetaFileFormat>>>(), L"WindowsMetaFile", L"Windows Meta File",
         L"This is a Vector Graphic often used for storing clip art images in Word Processing documents.",
         L"WMF,EMF", L"EMF", L"image/emf", 0},
        {std::make_unique<ImageLoaderFactory<RowLoader<kCompoundDocFormat>>>(), L"CompoundDocFile",
         L"Compound Doc File", L"Compound Doc File such as Word or Excel", L"PPS,PPT,VSD", L"PPS", L"image/bmp",
         IImageLoaderFactory::FlagNoAssociation},
    };
    for (const RowCase& c : cases) {
        const IImageLoaderFactory& factory = *c.factory;
        SCOPED_TRACE(c.key);
        EXPECT_EQ(factory.GetKey(), c.key);
        EXPECT_EQ(factory.GetTitle(), c.title);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test. It lets the table hold just the opening of a long description, and the full text
        // is printed when the prefix differs.
        EXPECT_EQ(factory.GetDescription().rfind(c.description, 0), 0u) << factory.GetDescription();
        EXPECT_EQ(factory.GetExtensions(), c.extensions);
        EXPECT_EQ(factory.GetDefaultExtension(), c.defaultExtension);
        EXPECT_EQ(factory.GetMimeType(), c.mimeType);
        EXPECT_EQ(factory.GetFlags(), c.flags);
        EXPECT_EQ(factory.GetSection(), L"Image Loader");
        EXPECT_EQ(factory.GetFreeImageFormat(), -1);
        // The loader names itself from the same row.
        QV::RefPtr<QV::IImageLoader> loader(factory.CreateLoader());
        EXPECT_EQ(loader->GetTitle(), c.title);
    }
}

// The prefix comparison in the rows test never sees past the opening text. This one looks for an
// empty line further on, which would be lost if the paragraphs were joined or cut off after the
// first.
TEST(ImageLoaderFactory, LongDescriptionsAreParagraphs)
{
    for (const FormatRow* row : {&kJpegFormat, &kPngFormat, &kTiffFormat}) {
        const std::wstring description = LoadFormatString(row->DescriptionId);
        EXPECT_NE(description.find(L"\n\n"), std::wstring::npos) << row->Key;
    }
}

// Follows the destroyed counter through the life of a slot. It reads 1 after the first release,
// stays 1 when the slot is assigned the loader it already holds, becomes 2 when another loader
// replaces that one, and 3 when null is assigned.
TEST(LoaderRef, TheLastReleaseDeletesAHeapLoader)
{
    QV::Test::FakeFormat format;
    QV::Test::FakeLoaderFactory factory(format);

    QV::IImageLoader* slot = nullptr;
    // The slot must start out as null, because assigning also lets go of whatever the slot held
    // before. Afterwards the slot is the sole owner, which is why a single release destroys the
    // loader.
    AssignLoaderRef(slot, factory.CreateLoader());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(format.destroyed, 0);
    ReleaseLoaderRef(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(format.destroyed, 1);
    ReleaseLoaderRef(slot);  // an empty slot is left alone

    // Assigning another loader drops the old one; assigning the held one keeps it.
    AssignLoaderRef(slot, factory.CreateLoader());
    // A plain pointer that takes no reference, so the slot still holds the only one. If the
    // self-assignment below released the old loader before taking the new one, the loader would be
    // destroyed while being assigned, and the counter would move.
    QV::IImageLoader* first = slot;
    AssignLoaderRef(slot, first);
    EXPECT_EQ(format.destroyed, 1);
    AssignLoaderRef(slot, factory.CreateLoader());
    EXPECT_EQ(format.destroyed, 2);
    AssignLoaderRef(slot, nullptr);
    EXPECT_EQ(format.destroyed, 3);
    EXPECT_EQ(slot, nullptr);
}

// A ScopeObj lives as long as its block, whatever the slots do. The counter is 0 after the slot
// lets go and exactly 1 after the block, so the loader is destroyed once, by its scope and not by
// the release.
TEST(LoaderRef, AScopeLoaderOutlivesEveryRelease)
{
    QV::Test::FakeFormat format;
    {
        QV::ScopeObj<QV::Test::FakeLoader> loader(format);
        QV::IImageLoader* slot = nullptr;
        AssignLoaderRef(slot, &loader);
        ReleaseLoaderRef(slot);
        EXPECT_EQ(format.destroyed, 0);
    }
    EXPECT_EQ(format.destroyed, 1);
}

TEST(CLoadBase, WithoutOptionsTheDialogIsConfirmedAtOnce)
{
    // RowLoader keeps CLoadBase's options.
    QV::ScopeObj<RowLoader<kPngFormat>> loader;
    EXPECT_TRUE(loader.ShowOptionsDialog(QV::Image()));
}

using CopyImageToSinkTest = QV::Test::HeapBalanced;

// An empty image is valid input: the sink sees no call at all, not even a Finish.
TEST_F(CopyImageToSinkTest, AnImageWithoutPagesMakesNoCall)
{
    QV::Test::RecordingSink sink;
    CopyImageToSink(QV::Image(), sink, QV::g_NullStatus);
    EXPECT_TRUE(sink.calls.empty());
}

// One pixel format and flag combination, with the calls the sink should log, in order and with
// their arguments.
struct CopyCase {
    const char* name;
    QV::PixelFormat format;
    uint32_t flags;
    std::vector<std::wstring> calls;  // all but the rows
};

// The flags decide which optional calls are made. Bit 4 alone brings SetTransparentColor, and the
// disposal method sits in the bits of 0x700: 0x300 gives 3 and 0x700 gives 7. SetDisposalMethod is
// called even when those bits are 0. The palette depends on the pixel format instead, with 2
// entries for 1-bit, 256 for 8-bit and no call for 24-bit or 555.
TEST_F(CopyImageToSinkTest, DeliversEachPageWithItsPaletteColoursAndRows)
{
    const CopyCase cases[] = {
        {"1-bit, no flags", QV::PixelFormat1, 0,
         {L"CreatePage: 0,0,5,3 format 0", L"SetPalette: 2", L"SetDisposalMethod: 0", L"Finish"}},
        {"24-bit, disposal only", QV::PixelFormat24, 0x300,
         {L"CreatePage: 0,0,5,3 format 8", L"SetDisposalMethod: 3", L"Finish"}},
        {"8-bit with every colour", QV::PixelFormat8, 0x700 | 2 | 4 | 8,
         {L"CreatePage: 0,0,5,3 format 3", L"SetPalette: 256", L"SetTransparentColor: 0x30201",
          L"SetBackgroundColor: 0x60504", L"SetFrameDelay: 70", L"SetDisposalMethod: 7", L"Finish"}},
        {"16-bit 555, transparent only", QV::PixelFormat555, 4,
         {L"CreatePage: 0,0,5,3 format 6", L"SetTransparentColor: 0x30201", L"SetDisposalMethod: 0", L"Finish"}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Image image;
        QV::Page page = image.Create(5, 3, c.format);
        // Both colours and the delay are filled in for every case, whatever the flags say. A call
        // that shows up without its flag would therefore carry a real value and break the
        // comparison.
        page->Flags = c.flags;
        page->TransparentColor = 0x030201;
        page->BackgroundColor = 0x060504;
        page->FrameDelay = 70;
        // Rows get the bytes 0x11, 0x22 and 0x33, so swapped or repeated rows show up. The whole
        // stride is filled because the comparison below covers the whole stride, including any
        // padding after the five pixels.
        for (int y = 0; y < 3; ++y)
            std::memset(page.GetRow(y), 0x11 * (y + 1), static_cast<std::size_t>(page.GetStride()));

        QV::Test::RecordingSink sink;
        CopyImageToSink(image, sink, QV::g_NullStatus);

        std::vector<std::wstring> withoutRows;
        // Row calls are left out of the ordered list and checked on their own below, by number and
        // by content.
        for (const auto& call : sink.calls)
            if (call.rfind(L"SetLine", 0) != 0)
                withoutRows.push_back(call);
        EXPECT_EQ(withoutRows, c.calls);
        EXPECT_EQ(sink.Of(L"SetLine"), (std::vector<std::wstring>{L"0", L"1", L"2"}));
        // Fatal on purpose: the lines below index the first page.
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_TRUE(sink.pages[0].rowsInOrder);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(sink.pages[0].rows[y], std::vector<uint8_t>(page.GetRow(y), page.GetRow(y) + page.GetStride()))
                << "row " << y;
        if (QV::IsPalettedFormat(c.format)) {
            EXPECT_EQ(sink.pages[0].palette,
                      std::vector<uint32_t>(page.GetPalette(), page.GetPalette() + page.GetPaletteSize()));
        }
    }
}

// The second page has a non-zero origin, so its position has to be passed on along with its
// format. Two Finish calls, one of them last, show that the final page is closed too.
TEST_F(CopyImageToSinkTest, PagesArriveInListOrderEachFinished)
{
    QV::Image image;
    image.CreatePage({0, 0, 2, 2}, QV::PixelFormat32);
    image.CreatePage({3, 4, 7, 5}, QV::PixelFormat4);
    QV::Test::RecordingSink sink;
    CopyImageToSink(image, sink, QV::g_NullStatus);
    EXPECT_EQ(sink.Of(L"CreatePage"), (std::vector<std::wstring>{L"0,0,2,2 format 9", L"3,4,7,5 format 2"}));
    EXPECT_EQ(sink.finishes, 2);
    EXPECT_EQ(sink.calls.back(), L"Finish");
}

// A writable fake format whose reader takes back what its writer wrote.
class RoundTripTest : public QV::Test::HeapBalanced {
protected:
    // The flag lets the fake writer succeed, and setting magic to the bytes it writes makes the
    // fake reader accept them. A test may change format afterwards, but should do so before it
    // runs the loader.
    RoundTripTest()
    {
        format.key = L"Fake";
        format.flags = IImageLoaderFactory::FlagCanWrite;
        format.magic = format.written;
    }

    // Four pixels wide on purpose: the fake reader produces a page two pixels wide, so a width of
    // 2 in the target proves that it came from the reader and is not a copy of this image.
    static QV::Image Source()
    {
        QV::Image source;
        source.Create(4, 4, QV::PixelFormat24);
        return source;
    }

    QV::Test::FakeFormat format;
    QV::Test::RecordingStatus status;
};

TEST_F(RoundTripTest, ReadsBackWhatTheLoaderWrote)
{
    QV::ScopeObj<QV::Test::FakeLoader> loader(format);
    QV::Image target;
    EXPECT_TRUE(loader.RoundTrip(Source(), target, status));
    EXPECT_EQ(format.writes, 1);
    EXPECT_EQ(format.readNames, std::vector<std::wstring>{L""});
    ASSERT_EQ(target.Pages.size(), 1u);
    EXPECT_EQ(target.GetFirstPage().GetWidth(), 2);
    EXPECT_EQ(target.LoaderName, L"Fake");
    EXPECT_TRUE(status.calls.empty());
}

// Clearing the flags takes FlagCanWrite away, so the fake's write fails. RoundTrip must then stop
// before reading and leave the target without pages.
TEST_F(RoundTripTest, AWriteThatFailsReadsNothing)
{
    format.flags = 0;
    QV::ScopeObj<QV::Test::FakeLoader> loader(format);
    QV::Image target;
    EXPECT_FALSE(loader.RoundTrip(Source(), target, status));
    EXPECT_TRUE(format.readNames.empty());
    EXPECT_TRUE(target.Pages.empty());
}

// The write still succeeds here and the exception comes from the read. RoundTrip catches it,
// reports its text through the status and returns false, so callers need no handler for a damaged
// file.
TEST_F(RoundTripTest, AnExceptionBecomesAnItemError)
{
    format.throwOnRead = true;
    QV::ScopeObj<QV::Test::FakeLoader> loader(format);
    QV::Image target;
    EXPECT_FALSE(loader.RoundTrip(Source(), target, status));
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Invalid File"});
}

using ByteBufferTest = QV::Test::HeapBalanced;

TEST_F(ByteBufferTest, IsCountedUntilFreed)
{
    // The counter is global, so the test compares differences and does not depend on what was
    // counted earlier.
    const int64_t before = QV::TempBufferBytes.load();
    uint8_t* buffer = QV::AllocByteBuffer(1000);
    EXPECT_EQ(QV::TempBufferBytes.load() - before, 1000);
    // Takes the pointer by reference and sets it to null, which keeps the caller from using or
    // freeing the buffer again.
    QV::FreeCounted(buffer);
    EXPECT_EQ(buffer, nullptr);
}

using MetaDataTest = QV::Test::HeapBalanced;

TEST_F(MetaDataTest, EntryFromBytesHoldsItsOwnCopy)
{
    uint8_t bytes[] = {'E', 'x', 'i', 'f', 0, 0};
    const QV::MetaData entry(sizeof bytes, QV::MetaDataExif, bytes);
    // Changing the source after construction tells a copy from a borrowed pointer: the entry must
    // still begin with 'E'.
    bytes[0] = 'X';
    EXPECT_EQ(entry.Kind, QV::MetaDataExif);
    ASSERT_EQ(entry.Data.Size(), sizeof bytes);
    EXPECT_EQ(entry.Data.Data()[0], 'E');
    // A length of zero yields an empty blob even though the pointer is valid.
    EXPECT_TRUE(QV::MetaData(0, QV::MetaDataIcc, bytes).Data.IsEmpty());
}

} // namespace
