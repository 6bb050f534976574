#include "browser/image_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

class ImageStateTest : public Test::HeapBalanced {};

Image OnePage(uint8_t marker)
{
    Image image;
    image.CreatePage(RECT{0, 0, 2, 2}, PixelFormat8GrayScale).GetRow(0)[0] = marker;
    return image;
}

Blob MakeBlob(const std::string& text)
{
    Blob blob;
    blob.Assign(text.size(), text.data());
    return blob;
}

// Every field an undo snapshot must bring back.
Image MakeEditedImage()
{
    Image image;
    const Page paletted = image.CreatePage(RECT{-4, 7, 9, 12}, PixelFormat4);
    paletted.GetPalette()[5] = 0x00102030;
    for (std::size_t i = 0; i < paletted.GetBodySize(); ++i)
        paletted.GetBody()[i] ^= static_cast<uint8_t>(i * 13);
    paletted->Flags = PageFlagTransparentColor | PageFlagFrameDelay | (3u << PageFlagDisposalShift);
    paletted->FrameDelay = 250;
    paletted->BackgroundColor = 0x00FFEEDD;
    paletted->TransparentColor = 5;
    const Page direct = image.CreatePage(RECT{0, 0, 3, 3}, PixelFormat32Alpha);
    for (std::size_t i = 0; i < direct.GetBodySize(); ++i)
        direct.GetBody()[i] = static_cast<uint8_t>(255 - i);
    image.SetMetaData(MetaData(MetaDataIptc, MakeBlob("\x1C\x02\x78\x00\x03" "cap")));
    image.SetMetaData(MetaData(MetaDataJpegFile, MakeBlob("\xFF\xD8\xFF\xD9")));
    image.Title = L"Title";
    image.Tags = L"one; two";
    image.Description = L"Déjà vu";
    image.Flickr = L"99";
    image.ObjectName = L"Name";
    image.Statistics = L"13 x 5";
    image.LoaderName = L"JPEG";
    image.ExtraText1 = L"e1";
    image.ExtraText2 = L"e2";
    image.Flags = ImageFlagAnimated | ImageFlagIptc;
    image.Properties.Aperture = {56, 10};
    image.Properties.Orientation = 8;
    image.Properties.DateTaken = {123, 456};
    return image;
}

TEST_F(ImageStateTest, AnImageWithoutPagesGivesNoUndoRecord)
{
    ImageState state;
    state.SetImage(OnePage(1), L"Open");
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 1);
}

TEST_F(ImageStateTest, TwelveChangesKeepTheElevenNewestRecords)
{
    ImageState state;
    state.SetImage(OnePage(0), L"first");
    for (int i = 1; i <= 12; ++i)
        state.SetImage(OnePage(static_cast<uint8_t>(i)), L"change " + std::to_wstring(i));
    const auto& undo = state.GetUndoArray();
    ASSERT_EQ(undo.size(), 11u);
    EXPECT_EQ(undo.front()->GetDescription(), L"change 2");
    EXPECT_EQ(undo.back()->GetDescription(), L"change 12");
    // Each record holds the image that its change replaced.
    Image before;
    bool modified = false;
    ImageState::RestoreUndo(*undo.back(), before, modified);
    EXPECT_EQ(before.GetFirstPage().GetRow(0)[0], 11);
    EXPECT_TRUE(modified);
}

TEST_F(ImageStateTest, RestoringAnUndoRecordGivesBackTheImageExactly)
{
    const Image original = MakeEditedImage();
    ImageState state;
    state.SetImage(original, L"Open");
    state.SetImage(OnePage(7), L"Rotate");
    ASSERT_EQ(state.GetUndoArray().size(), 1u);

    Image restored = OnePage(9);
    bool modified = false;
    ImageState::RestoreUndo(*state.GetUndoArray()[0], restored, modified);
    EXPECT_TRUE(restored.IsEqual(original)) << testing::PrintToString(restored.FormatSummary());
    EXPECT_TRUE(modified);
}

TEST_F(ImageStateTest, UndoOfAnUneditedRecordLeavesTheDocumentUnedited)
{
    const RefPtr<CUndo> record = new RefObj<CUndo>(OnePage(3), L"Crop", false);
    Image image;
    bool modified = true;
    ImageState::RestoreUndo(*record, image, modified);
    EXPECT_FALSE(modified);
    EXPECT_EQ(image.GetFirstPage().GetRow(0)[0], 3);
}

TEST_F(ImageStateTest, ADamagedSnapshotLeavesTheImageAndTheFlagAlone)
{
    const RefPtr<CUndo> record = new RefObj<CUndo>(OnePage(3), L"Crop", false);
    const Blob& snapshot = record->GetSnapshot();
    snapshot.Data()[snapshot.Size() - 1] ^= 0x5A;  // the stream's checksum
    Image image = OnePage(8);
    bool modified = true;
    EXPECT_THROW(ImageState::RestoreUndo(*record, image, modified), invalid_file);
    EXPECT_EQ(image.GetFirstPage().GetRow(0)[0], 8);
    EXPECT_EQ(image.Pages.size(), 1u);
    EXPECT_TRUE(modified);
}

Image Frames(int count, bool animated)
{
    Image image;
    for (int i = 0; i < count; ++i) {
        const Page page = image.CreatePage(RECT{i * 10, 0, i * 10 + 200, 100}, PixelFormat8GrayScale);
        page->FrameDelay = 50;
        page->Flags = PageFlagFrameDelay;
    }
    if (animated)
        image.Flags |= ImageFlagAnimated;
    return image;
}

TEST_F(ImageStateTest, OnlyAnimationsOfTwoFramesOrMoreHaveACompositedImage)
{
    struct Case {
        const char* name;
        Image image;
        std::size_t compositePages;
    };
    const Case cases[] = {
        {"one frame, not animated", Frames(1, false), 0},
        {"one frame flagged as animated", Frames(1, true), 0},
        {"two pages, not animated", Frames(2, false), 0},
        {"two frames", Frames(2, true), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageState state;
        state.SetImage(c.image, L"Open");
        const Image& composite = state.GetCompositeImage();
        ASSERT_EQ(composite.Pages.size(), c.compositePages);
        // The preview comes from the full frames when there are some.
        const Image& preview = state.GetPreviewImage();
        ASSERT_FALSE(preview.Pages.empty());
        const RECT bounds = preview.GetBoundingRect();
        EXPECT_LE(bounds.right - bounds.left, ImageState::kPreviewSize);
        EXPECT_LE(bounds.bottom - bounds.top, ImageState::kPreviewSize);
        // Full frames all cover the union; frames of their own keep their offsets.
        ASSERT_EQ(preview.Pages.size(), std::max<std::size_t>(c.compositePages, c.image.Pages.size()));
        if (preview.Pages.size() == 2) {
            const bool sameRect = preview.Pages[0].GetRect().left == preview.Pages[1].GetRect().left &&
                                  preview.Pages[0].GetWidth() == preview.Pages[1].GetWidth();
            EXPECT_EQ(sameRect, c.compositePages > 0);
        }
        if (c.compositePages > 0) {
            EXPECT_EQ(composite.GetBoundingRect().right, 210);  // the frames' union
        }
    }
}

TEST_F(ImageStateTest, EachChangeRebuildsHistogramsAndPreview)
{
    ImageState state;
    Image grey;
    const Page page = grey.CreatePage(RECT{0, 0, 3, 2}, PixelFormat8GrayScale);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            page.GetRow(y)[x] = 7;
    state.SetImage(grey, L"Open");
    state.SetImage(grey, L"Again");  // counted afresh, not added to the last counts
    EXPECT_EQ(state.GetHistograms().Red[7], 6u);
    EXPECT_EQ(state.GetHistograms().Max, 6u);
    EXPECT_EQ(state.GetPreviewImage().Pages.size(), 1u);

    state.SetImage(Image(), L"Clear");
    EXPECT_TRUE(state.GetPreviewImage().Pages.empty());
    EXPECT_TRUE(state.GetCompositeImage().Pages.empty());
    EXPECT_EQ(state.GetHistograms().Max, 0u);
}

} // namespace
