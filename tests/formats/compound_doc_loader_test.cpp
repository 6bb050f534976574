#include "formats/compound_doc/load_compound_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "formats/compound_doc_fixture.h"
#include "formats/metafile/metafile_player.h"
#include "formats/metafile_fixture.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "imaging/render.h"

namespace {

using QV::Test::Bytes;
using QV::Test::RecordingSink;
using QV::Test::RecordingStatus;
using QV::Test::WmfWriter;

constexpr uint32_t kRedRef = 0x0000FF;  // as GDI's COLORREF
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The right half of the 640 × 480 picture red.
Bytes Thumbnail()
{
    return WmfWriter().SetWindowExt(64, 48).NullPen().SolidBrush(kRedRef).Rectangle(32, 0, 64, 48).Build();
}

Bytes DocumentWith(const std::vector<QV::Test::StoredProperty>& properties)
{
    return QV::Test::CompoundDocument(
        {{"PowerPoint Document", Bytes(600, 0x11)},
         {QV::Test::kSummaryInformationStream, QV::Test::SummaryInformation(properties)}});
}

Bytes DocumentWithThumbnail(const Bytes& clipboardData)
{
    return DocumentWith({{17, QV::Test::ClipboardDataValue(clipboardData)}});
}

// Counts what the loader reads of the stream.
class CountingStream : public QV::StreamConstBlob {
public:
    using StreamConstBlob::StreamConstBlob;
    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        DWORD got = 0;
        const bool ok = StreamConstBlob::Read(buffer, count, &got);
        bytesRead += got;
        if (read != nullptr)
            *read = got;
        return ok;
    }
    uint64_t bytesRead = 0;
};

// A stream that cannot tell where it stands.
class LostStream : public QV::StreamConstBlob {
public:
    using StreamConstBlob::StreamConstBlob;
    ULONGLONG Seek(int, LONGLONG) override { return INVALID_SET_FILE_POINTER; }
};

class CLoadCompoundDocTest : public QV::Test::HeapBalanced {
protected:
    void SetUp() override
    {
        HeapBalanced::SetUp();
        QV::CRender::SetMetaFilePlayer(&m_player);
    }
    void TearDown() override
    {
        QV::CRender::SetMetaFilePlayer(nullptr);
        HeapBalanced::TearDown();
    }

    bool Read(const Bytes& bytes)
    {
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        return loader.Read(L"slides.ppt", stream, sink, status);
    }

    QV::ScopeObj<CLoadCompoundDoc> loader;
    RecordingSink sink;
    RecordingStatus status;

private:
    QV::CMetaFilePlayer m_player;
};

TEST_F(CLoadCompoundDocTest, TheThumbnailIsPlayedAsAMetaFile)
{
    ASSERT_TRUE(Read(DocumentWithThumbnail(QV::Test::MetaFilePictureData(Thumbnail()))));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].Width(), 640);
    EXPECT_EQ(sink.pages[0].Height(), 480);
    EXPECT_EQ(QV::Test::PageRgb(sink.pages[0], 480, 240), kRed);
    EXPECT_EQ(QV::Test::PageRgb(sink.pages[0], 160, 240), kWhite);
    // Whatever the document and whichever kind of metafile: the document's account.
    EXPECT_EQ(sink.statistics, L"Compound Doc File");
    EXPECT_EQ(sink.loaderName, L"CompoundDocFile");
    EXPECT_TRUE(status.calls.empty());
}

TEST_F(CLoadCompoundDocTest, AnyKindOfMetaFileIsPlayedWhateverTheClipboardFormatSays)
{
    const Bytes emf = QV::Test::EmfWriter(RECT{0, 0, 1000, 1000}, SIZE{100, 100}, SIZE{10, 10})
                          .NullPen()
                          .SolidBrush(kRedRef)
                          .Rectangle(0, 0, 49, 99)
                          .Build();
    ASSERT_TRUE(Read(DocumentWithThumbnail(QV::Test::MetaFilePictureData(emf, 3))));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.statistics, L"Compound Doc File");
    EXPECT_EQ(QV::Test::PageRgb(sink.pages[0], 5, sink.pages[0].Height() / 2), kRed);
}

// Clipboard data counts its 4-byte format field: 44 bytes hold no picture
// worth playing, 46 do (a plain metafile is a whole number of words, and these
// lack their end record, which the player adds).
TEST_F(CLoadCompoundDocTest, ClipboardDataOfFewerThan45BytesIsNotPlayed)
{
    const struct {
        const char* name;
        Bytes metafile;
        bool played;
    } cases[] = {
        {"44 bytes", WmfWriter().SetWindowExt(10, 10).Build(), false},                 // 4 + 12 + 18 + 10
        {"46 bytes", WmfWriter().Record(0x001E, {}).Record(0x001E, {}).Build(), true},  // 4 + 12 + 18 + 6 + 6
    };
    for (const auto& c : cases) {
        Bytes metafile = c.metafile;
        metafile.resize(metafile.size() - 6);  // without its end record
        RecordingSink fresh;
        sink = fresh;
        EXPECT_EQ(Read(DocumentWithThumbnail(QV::Test::MetaFilePictureData(metafile))), c.played) << c.name;
        EXPECT_EQ(sink.pages.size(), c.played ? 1u : 0u) << c.name;
        EXPECT_TRUE(status.calls.empty()) << c.name;
    }
}

// No text for what a document may lack; the reason where the storage or its
// summary cannot be read.
TEST_F(CLoadCompoundDocTest, WhatIsMissingOrUnreadableGivesFalse)
{
    const Bytes document = DocumentWith({});
    Bytes brokenSummary = QV::Test::SummaryInformation({});
    QV::Test::Detail::Set32(brokenSummary, 48, 0x7FFFFFF0);  // the section's size
    brokenSummary.resize(60);
    const struct {
        const char* name;
        Bytes document;
        std::vector<std::wstring> errors;
    } cases[] = {
        {"no thumbnail", DocumentWith({}), {}},
        {"a thumbnail of another type", DocumentWith({{17, QV::Test::StringValue("not a picture")}}), {}},
        {"a thumbnail that is no metafile", DocumentWithThumbnail(Bytes(100, 0xEE)), {}},
        {"not a compound document", QV::Test::EmfWriter(RECT{0, 0, 100, 100}, SIZE{10, 10}, SIZE{1, 1}).Build(),
         {L"Failed to open storage"}},
        {"an empty file", Bytes(), {L"Failed to open storage"}},
        {"a cut compound document", Bytes(document.begin(), document.begin() + 1000),
         {L"Failed to open storage"}},
        {"no summary information", QV::Test::CompoundDocument({{"WordDocument", Bytes(100, 1)}}),
         {L"No Summary-Information"}},
        {"an unreadable summary information",
         QV::Test::CompoundDocument({{QV::Test::kSummaryInformationStream, brokenSummary}}),
         {L"IPropertyStg::ReadMultiple() failed"}},
    };
    for (const auto& c : cases) {
        RecordingStatus fresh;
        status = fresh;
        RecordingSink freshSink;
        sink = freshSink;
        EXPECT_FALSE(Read(c.document)) << c.name;
        EXPECT_TRUE(sink.pages.empty()) << c.name;
        EXPECT_EQ(status.Of(L"SetItemError"), c.errors) << c.name;
    }
}

// libgsf reads the document from the stream as it needs it: a thumbnail is
// found without reading the rest of a large document, and the document may
// begin where the stream stands.
TEST_F(CLoadCompoundDocTest, TheDocumentIsReadFromTheStreamAsFarAsNeeded)
{
    const Bytes picture = QV::Test::MetaFilePictureData(Thumbnail());
    const Bytes document = QV::Test::CompoundDocument(
        {{"PowerPoint Document", Bytes(4 << 20, 0x22)},
         {QV::Test::kSummaryInformationStream,
          QV::Test::SummaryInformation({{17, QV::Test::ClipboardDataValue(picture)}})}});
    Bytes prefixed(1000, 0x55);
    prefixed.insert(prefixed.end(), document.begin(), document.end());
    const QV::Blob blob = QV::Test::ToBlob(prefixed);
    CountingStream stream(blob);
    stream.Seek(FILE_BEGIN, 1000);
    ASSERT_TRUE(loader.Read(L"", stream, sink, status));
    EXPECT_EQ(sink.pages.size(), 1u);
    EXPECT_LT(stream.bytesRead, 64u * 1024) << "of " << prefixed.size();

    LostStream lost(blob);
    RecordingStatus lostStatus;
    EXPECT_FALSE(loader.Read(L"", lost, sink, lostStatus));
    EXPECT_EQ(lostStatus.Of(L"SetItemError"), (std::vector<std::wstring>{L"Failed to retrieve LockBytes"}));
}

} // namespace
