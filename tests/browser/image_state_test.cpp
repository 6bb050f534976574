#include "browser/image_state.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/full_file_system.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_coefficients.h"
#include "formats/jpeg_fixture.h"
#include "formats/load_any.h"
#include "formats/pattern_page.h"
#include "formats/png_fixture.h"
#include "formats/tiff_fixture.h"
#include "folder/folder_stream.h"
#include "imaging/filters/simple_filters.h"
#include "imaging/image_stream.h"
#include "platform/file_handle.h"
#include "platform/freeimage.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "tests/base/tool_output.h"
#include "imaging/reduced_decode.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/imaging/heap_balance.h"
#include "support/before_open.h"
#include "support/other_account.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// The state is made inside each test, so that the heap is balanced again when the test ends.
class ImageStateTest : public Test::HeapBalanced {
protected:
    QV::Test::ImageStateCoupling coupling;
    std::unique_ptr<ImageLoaderRegistry> registry = QV::Test::MakeSteerableRegistry();
    QV::Test::FakeImageStateWindows windows;
};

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
    ImageState state(coupling, coupling, coupling, coupling, *registry);
    state.SetImage(OnePage(1), L"Open");
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 1);
}

TEST_F(ImageStateTest, TwelveChangesKeepTheElevenNewestRecords)
{
    ImageState state(coupling, coupling, coupling, coupling, *registry);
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
    ImageState state(coupling, coupling, coupling, coupling, *registry);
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
        ImageState state(coupling, coupling, coupling, coupling, *registry);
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
    ImageState state(coupling, coupling, coupling, coupling, *registry);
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

// ------------------------------------------------------------ stepping

class ImageStateStepTest : public QV::Test::ImageStateFixture {
protected:
    // A folder a.jpg, b.jpg, ... of `count` pictures that load.
    std::vector<std::wstring> Pictures(int count)
    {
        std::vector<std::wstring> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(AddPicture(std::string(1, static_cast<char>('a' + i)) + ".jpg", 0x10 * (i + 1)));
        return paths;
    }
    static std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'/') + 1); }
    std::vector<std::wstring> ShowListNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& entry : state.GetShowList())
            names.push_back(NameOf(entry->m_path));
        return names;
    }
    std::vector<std::wstring> RequestedNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& request : coupling.requests)
            names.push_back(NameOf(request->m_path));
        return names;
    }
};

TEST_F(ImageStateStepTest, FolderStepsWrapAtBothEndsAndStartWithoutAFocus)
{
    SetFolder(Pictures(3));
    struct Case {
        int focus;
        int step;
        int target;
    };
    const Case cases[] = {{2, +1, 0}, {0, -1, 2}, {-1, +1, 0}, {-1, -1, 2}, {1, +1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << " step " << c.step);
        coupling.focusItem = c.focus;
        state.Step(c.step, true);
        const CImageLoad& request = *coupling.requests.back();
        EXPECT_EQ(request.m_path, coupling.itemPaths[c.target]);
        EXPECT_EQ(request.m_index, c.target);
        EXPECT_EQ(request.m_startIndex, c.target);
        EXPECT_EQ(request.m_step, c.step);
        EXPECT_TRUE(request.m_select);
        EXPECT_FALSE(request.m_listRequest);
        EXPECT_FALSE(request.m_wait) << "folder steps never wait";
    }
}

TEST_F(ImageStateStepTest, ALoadedResultIsShownSelectedAndDescribed)
{
    SetFolder(Pictures(2));
    coupling.focusItem = 0;
    state.ShowNext();
    ASSERT_EQ(RunChain(), 1);
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[1]);
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 0x20);
    EXPECT_FALSE(state.IsEdited());
    EXPECT_EQ(coupling.CallsStartingWith("SelectItem"), (std::vector<std::string>{"SelectItemByName b.jpg"}));
    EXPECT_EQ(coupling.CallsStartingWith("SetStatusText").back(), "SetStatusText Viewing b.jpg (40x30x24)");
    EXPECT_EQ(state.GetFileSize(), QV::Test::ReadText(temp.path / "b.jpg").size());
    EXPECT_EQ(windows.fades, (std::vector<bool>{true})) << "the new image fades in";

    // A single load selects nothing.
    state.LoadItem(0);
    ASSERT_EQ(RunChain(), 1);
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[0]);
    EXPECT_EQ(coupling.CallsStartingWith("SelectItem").size(), 1u);
}

TEST_F(ImageStateStepTest, AFolderWithoutImagesIsTriedOnceRoundAndTheImageStays)
{
    std::filesystem::create_directory(temp.path / "sub");
    QV::Test::WriteText(temp.path / "notes.txt", "not a picture");
    SetFolder({temp.Wide("sub"), temp.Wide("notes.txt"), AddPicture("broken.jpg", 0x40, 0)});
    const std::wstring shown = AddPicture("shown.jpg");
    state.OpenImage(QV::Image(), shown);
    coupling.focusItem = 0;
    state.ShowNext();
    EXPECT_EQ(RunChain(), 3) << "each item once, ending where the chain began";
    EXPECT_EQ(RequestedNames(), (std::vector<std::wstring>{L"notes.txt", L"broken.jpg", L"sub"}));
    EXPECT_EQ(state.GetFilePath(), shown);
    EXPECT_TRUE(coupling.CallsStartingWith("SelectItem").empty());
}

TEST_F(ImageStateStepTest, AnEmptyFolderRequestsNothing)
{
    state.ShowNext();
    state.OnHomeKey();
    state.StartSlideShow();
    EXPECT_TRUE(coupling.requests.empty());
    EXPECT_TRUE(coupling.CallsStartingWith("SetFocusItem").empty());
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, EndAndHomeShowTheLastAndFirstInBothModesAndStopTheShow);

TEST_F(ImageStateStepTest, EndAndHomeShowTheLastAndFirstInBothModesAndStopTheShow)
{
    SetFolder(Pictures(4));
    coupling.focusItem = 1;
    state.OnEndKey();
    EXPECT_EQ(coupling.CallsStartingWith("SetFocusItem"), (std::vector<std::string>{"SetFocusItem 0 1"}));
    EXPECT_EQ(NewestPath(), coupling.itemPaths[3]);
    state.OnHomeKey();
    EXPECT_EQ(coupling.CallsStartingWith("SetFocusItem").back(), "SetFocusItem 3 1");
    EXPECT_EQ(NewestPath(), coupling.itemPaths[0]);

    state.StartSlideShow();
    ASSERT_TRUE(state.IsPlaying());
    state.OnEndKey();
    EXPECT_FALSE(state.IsPlaying());
    EXPECT_EQ(coupling.CallsStartingWith("UpdateViewOverlays"),
              (std::vector<std::string>{"UpdateViewOverlays 1", "UpdateViewOverlays 0"}));
    EXPECT_EQ(NewestPath(), coupling.itemPaths[3]);
    EXPECT_TRUE(coupling.requests.back()->m_listRequest);
    state.OnHomeKey();
    EXPECT_EQ(NewestPath(), coupling.itemPaths[0]);
    EXPECT_TRUE(state.IsListMode()) << "the keys keep the mode";
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, ShuffleKeepsTwoInOrderAndNeverMovesTheFirstEntry);

TEST_F(ImageStateStepTest, ShuffleKeepsTwoInOrderAndNeverMovesTheFirstEntry)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Shuffle = true; });
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.RecursSubFolders = false; });
    state.SetRandomSource([] { return ImageState::kRandomMax; });
    SetFolder(Pictures(2));
    state.EnsureShowList();
    EXPECT_EQ(ShowListNames(), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));

    // The top of the range places each new entry at the end but one; the
    // bottom places it at 1.
    SetFolder(Pictures(5));
    state.RebuildShowList();
    EXPECT_EQ(ShowListNames(), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"d.jpg", L"e.jpg", L"c.jpg"}));
    state.SetRandomSource([] { return 0; });
    state.RebuildShowList();
    EXPECT_EQ(ShowListNames(), (std::vector<std::wstring>{L"a.jpg", L"e.jpg", L"c.jpg", L"b.jpg", L"d.jpg"}));
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, SubFoldersJoinTheListWhenAskedAndLinksAreNotFollowed);

TEST_F(ImageStateStepTest, SubFoldersJoinTheListWhenAskedAndLinksAreNotFollowed)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.RecursSubFolders = true; });
    std::filesystem::create_directories(temp.path / "sub" / "deeper");
    AddPicture("sub/x.jpg");
    AddPicture("sub/deeper/y.jpg");
    std::filesystem::create_directory_symlink(temp.path, temp.path / "sub" / "loop");
    SetFolder({AddPicture("a.jpg"), temp.Wide("sub")});
    state.EnsureShowList();
    EXPECT_EQ(ShowListNames(), (std::vector<std::wstring>{L"a.jpg", L"y.jpg", L"x.jpg"}));
    ASSERT_EQ(state.GetShowList().size(), 3u);
    EXPECT_TRUE(state.GetShowList()[0]->m_inFolder);
    EXPECT_FALSE(state.GetShowList()[1]->m_inFolder);
    EXPECT_EQ(windows.progressTitles, (std::vector<unsigned>{120}));

    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.RecursSubFolders = false; });
    state.RebuildShowList();
    EXPECT_EQ(ShowListNames(), (std::vector<std::wstring>{L"a.jpg"}));
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, TheFirstShowImageWaitsOnlyWhenAnImageIsOnScreen);

TEST_F(ImageStateStepTest, TheFirstShowImageWaitsOnlyWhenAnImageIsOnScreen)
{
    SetFolder(Pictures(3));
    coupling.focusItem = 0;
    state.StartSlideShow();
    EXPECT_EQ(coupling.CallsStartingWith("ShowSlideShowView").size(), 1u);
    ASSERT_EQ(coupling.requests.size(), 1u);
    EXPECT_EQ(NewestPath(), coupling.itemPaths[1]) << "the entry after the focused item";
    EXPECT_FALSE(coupling.requests.back()->m_wait);
    state.StopSlideShow();

    QV::Image shown;
    shown.CreatePage(RECT{0, 0, 2, 2}, QV::PixelFormat24);
    state.OpenImage(shown, coupling.itemPaths[0]);
    state.StartSlideShow();
    EXPECT_TRUE(coupling.requests.back()->m_wait);
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, AShowEndsBeforeItsFirstEntryUnlessItRepeats);

TEST_F(ImageStateStepTest, AShowEndsBeforeItsFirstEntryUnlessItRepeats)
{
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat" : "no repeat");
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Repeat = repeat; });
        SetFolder(Pictures(3));
        coupling.focusItem = 0;
        const std::size_t before = coupling.requests.size();
        state.StartSlideShow();
        const int completed = RunChain(6);
        EXPECT_EQ(completed, repeat ? 6 : 3);
        EXPECT_EQ(state.IsPlaying(), repeat);
        const std::vector<std::wstring> names = RequestedNames();
        const std::vector<std::wstring> run(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
        if (repeat) {
            EXPECT_EQ(run, (std::vector<std::wstring>{L"b.jpg", L"c.jpg", L"a.jpg", L"b.jpg", L"c.jpg", L"a.jpg", L"b.jpg"}));
        } else {
            EXPECT_EQ(run, (std::vector<std::wstring>{L"b.jpg", L"c.jpg", L"a.jpg"}));
            EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[0]) << "the last image shown stays";
        }
        // Every request after a shown image waits for the delay.
        EXPECT_TRUE(coupling.requests.back()->m_wait);
        state.StopSlideShow();
    }
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, AListOfFilesThatDoNotLoadEndsBackAtItsStart);

TEST_F(ImageStateStepTest, AListOfFilesThatDoNotLoadEndsBackAtItsStart)
{
    SetFolder({AddPicture("x.jpg", 0, 0), AddPicture("y.jpg", 0, 0), AddPicture("z.jpg", 0, 0)});
    coupling.focusItem = 0;
    state.StartSlideShow();
    EXPECT_EQ(RunChain(50), 3) << "each entry tried once";
    EXPECT_FALSE(state.IsPlaying());
    EXPECT_TRUE(state.GetImage().Pages.empty());
    EXPECT_FALSE(coupling.requests.back()->m_wait) << "a failed entry is skipped without waiting";

    // By hand too: one round, then the chain ends.
    state.ShowNext();
    EXPECT_EQ(RunChain(50), 3);
}

QV_TEST_STARTS_THREADS(ImageStateStepTest, AResultAfterTheShowStoppedIsDropped);

TEST_F(ImageStateStepTest, AResultAfterTheShowStoppedIsDropped)
{
    SetFolder(Pictures(3));
    coupling.focusItem = 0;
    state.StartSlideShow();
    const QV::RefPtr<CImageLoad> underWay = coupling.requests.back();
    state.StopSlideShow();
    EXPECT_FALSE(coupling.CallsStartingWith("SetPendingFlag").empty());
    Complete(*underWay);
    EXPECT_TRUE(state.GetImage().Pages.empty());
    EXPECT_TRUE(state.GetShowList().empty());
    EXPECT_EQ(state.GetListPosition(), -1);
    EXPECT_FALSE(state.IsListMode());
    EXPECT_EQ(coupling.requests.size(), 1u) << "no step follows";
}

TEST_F(ImageStateStepTest, ASynchronousStepAndReloadDecodeOnTheCallingThread)
{
    SetFolder(Pictures(3));
    coupling.focusItem = 1;
    state.StepNow(+1);
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[2]);
    EXPECT_TRUE(coupling.requests.empty());
    QV::Test::TestPicture changed;
    changed.shade = 0x77;
    changed.WriteTo(temp.path / "c.jpg");
    state.Reload();
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 0x77);
}

// ------------------------------------------------------------ the document

TEST_F(ImageStateStepTest, TheEditedFlagIsSetEvenWhenTheViewsFailToLayOut)
{
    state.SetImage(OnePage(1), L"Open");
    coupling.failScaling = true;
    EXPECT_THROW(state.SetImage(OnePage(2), L"Rotate"), std::runtime_error);
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetUndoArray().size(), 1u);
}

TEST_F(ImageStateStepTest, UndoAsksAndOnOkRestoresTheNewestRecord)
{
    state.OpenImage(OnePage(1), AddPicture("a.jpg"));
    state.SetImage(OnePage(2), L"Negate");
    state.SetImage(OnePage(3), L"Rotate");

    boxes.answer = IDCANCEL;
    state.Undo();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Undo Rotate?");
    EXPECT_EQ(boxes.shown[0].style, 0x4021u);
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 3);
    EXPECT_EQ(state.GetUndoArray().size(), 2u);

    boxes.answer = IDOK;
    state.Undo();
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 2);
    EXPECT_TRUE(state.IsEdited()) << "the record was made while edited";
    state.Undo();
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 1);
    EXPECT_FALSE(state.IsEdited()) << "back to the image as opened";
    EXPECT_TRUE(state.GetUndoArray().empty());
    state.Undo();
    EXPECT_EQ(boxes.shown.size(), 3u) << "nothing to undo asks nothing";
}

TEST_F(ImageStateStepTest, StatusTextTellsViewingOrEditingWithLosslessAndPages)
{
    QV::Image gif;
    for (int i = 0; i < 3; ++i)
        gif.CreatePage(RECT{0, 0, 12, 7}, QV::PixelFormat8);
    gif.Statistics = L"12x7x8 GIF";
    state.OpenImage(gif, L"/pictures/anim.gif");
    state.UpdateStatusText();
    EXPECT_EQ(coupling.CallsStartingWith("SetStatusText").back(), "SetStatusText Viewing anim.gif (12x7x8 GIF) 3 Pages");
    state.SetImage(gif, L"Negate");
    state.UpdateStatusText();
    EXPECT_EQ(coupling.CallsStartingWith("SetStatusText").back(), "SetStatusText Editing anim.gif (12x7x8) 3 Pages");

    QV::Image jpeg = OnePage(1);
    jpeg.SetMetaData(QV::MetaData(QV::MetaDataJpegFile, MakeBlob("\xFF\xD8\xFF\xD9")));
    jpeg.Statistics = L"2x2";
    state.OpenImage(jpeg, L"/pictures/p.jpg");
    state.UpdateStatusText();
    EXPECT_EQ(coupling.CallsStartingWith("SetStatusText").back(), "SetStatusText Viewing p.jpg (2x2) No-Loss");

    const std::size_t calls = coupling.Calls().size();
    state.ClearImage();
    const std::size_t afterClear = coupling.Calls().size();
    state.UpdateStatusText();
    EXPECT_EQ(coupling.Calls().size(), afterClear) << "nothing shown, nothing said";
    EXPECT_GT(afterClear, calls);
}

TEST_F(ImageStateStepTest, TitleDescriptionAndClipboard)
{
    QV::Image image = OnePage(4);
    image.Description = L"one\ntwo\r\nthree\rfour";
    state.OpenImage(image, L"/pictures/holiday.photo.jpg");
    EXPECT_EQ(state.GetTitle(), L"holiday.photo");
    EXPECT_EQ(state.GetDescription(), L"one\r\ntwo\r\nthree\r\nfour");
    image.Title = L"Beach";
    image.Flickr = L"123";
    state.OpenImage(image, L"/pictures/holiday.jpg");
    EXPECT_EQ(state.GetTitle(), L"Beach");
    EXPECT_TRUE(state.HasFlickrId());
    EXPECT_EQ(state.GetFlickrId(), L"123");
    state.CopyToClipboard();
    EXPECT_TRUE(windows.clipboard.IsEqual(image));
}

// ------------------------------------------------------------ saving and the save question

class ImageStateSaveTest : public ImageStateStepTest {
protected:
    // a.jpg shown and edited three times, b.jpg next in the folder.
    void EditFirstOfTwo()
    {
        SetFolder(Pictures(2));
        state.LoadItem(0);
        ASSERT_EQ(RunChain(), 1);
        // An edit keeps the format the image was read with.
        QV::Image edited = OnePage(9);
        edited.LoaderName = QV::Test::TestPictureLoader::kKey;
        for (const wchar_t* description : {L"Negate", L"Rotate", L"Resize"})
            state.SetImage(edited, description);
        coupling.focusItem = 0;
    }
    std::string SavedA() const { return QV::Test::ReadText(temp.path / "a.jpg"); }
};

TEST_F(ImageStateSaveTest, TheQuestionListsTheChangesAndCancelKeepsTheEditedImage)
{
    EditFirstOfTwo();
    windows.answer = IDCANCEL;
    state.ShowNext();
    RunChain();
    ASSERT_EQ(windows.questions.size(), 1u);
    EXPECT_EQ(windows.questions[0], L"Save changes to 'a.jpg'?\n\nChanges: Negate, Rotate, Resize.");
    EXPECT_EQ(state.GetChangeList(), L"Negate, Rotate, Resize");
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[0]);
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 9);
    EXPECT_EQ(coupling.requests.size(), 2u) << "the chain ends";
    EXPECT_EQ(windows.focusKept, 2) << "each loaded result, the first included";
}

TEST_F(ImageStateSaveTest, NoDiscardsAndYesSavesBeforeTheNextImage)
{
    struct Case {
        int answer;
        bool saved;
    };
    for (const Case c : {Case{IDNO, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        EditFirstOfTwo();
        const std::string before = SavedA();
        windows.answer = c.answer;
        state.ShowNext();
        RunChain();
        EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[1]);
        EXPECT_FALSE(state.IsEdited());
        EXPECT_TRUE(state.GetUndoArray().empty());
        // The saved file holds the edited 2 x 2 picture, read back by the format's own reader.
        EXPECT_EQ(SavedA() != before, c.saved);
        if (c.saved) {
            EXPECT_EQ(SavedA(), "QVPIC 2 2 1 0 64");
        }
    }
}

// Yes to the question, and the save fails (a folder has taken the file's
// name): the box says why, and the other image does not half come. The edited
// image stays with its edits, the status names it instead of the load, and a
// click that had moved the folder's focus gives it back to the shown image.
TEST_F(ImageStateSaveTest, AFailedSaveFromTheQuestionStaysOnTheEditedImage)
{
    namespace fs = std::filesystem;
    EditFirstOfTwo();
    fs::remove(temp.path / "a.jpg");
    fs::create_directory(temp.path / "a.jpg");
    QV::Test::WriteText(temp.path / "a.jpg" / "kept", "k");
    windows.answer = IDYES;
    coupling.focusItem = 1;  // b.jpg clicked
    state.LoadItem(1);
    RunChain();
    ASSERT_EQ(windows.questions.size(), 1u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind(L"The destination file '" + coupling.itemPaths[0], 0), 0u);
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[0]);
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetUndoArray().size(), 3u);
    EXPECT_EQ(state.GetImage().GetFirstPage().GetRow(0)[0], 9);
    const auto texts = coupling.CallsStartingWith("SetStatusText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("SetStatusText Editing a.jpg", 0), 0u) << texts.back();
    const auto selected = coupling.CallsStartingWith("SelectItemByName");
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), "SelectItemByName a.jpg");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "a.jpg" / "kept"), "k");
}

TEST_F(ImageStateSaveTest, AutoSaveSavesWithoutAsking)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.AutoSave = true; });
    EditFirstOfTwo();
    state.ShowNext();
    RunChain();
    EXPECT_TRUE(windows.questions.empty());
    EXPECT_EQ(SavedA(), "QVPIC 2 2 1 0 64");
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[1]);
    const auto texts = coupling.CallsStartingWith("SetStatusText");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SetStatusText Saving Image File..."), texts.end());
}

TEST_F(ImageStateSaveTest, AnImageWithoutAWritableFormatAsksForAnotherFormat)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.AutoSave = true; });
    EditFirstOfTwo();
    for (const wchar_t* loaderName : {L"", L"NoSuchFormat"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(loaderName)));
        QV::Image unwritable = OnePage(5);
        unwritable.LoaderName = loaderName;
        state.SetImage(unwritable, L"Crop");
        boxes.shown.clear();
        windows.saveDialogs = 0;
        state.ShowNext();
        RunChain();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QV::Platform::LoadString(197));
        EXPECT_EQ(windows.saveDialogs, 1);
        // The dialog was cancelled: the edited image stays.
        EXPECT_TRUE(state.IsEdited());
        EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[0]);
    }
    // Chosen a file and a format: saved there, then the next image comes.
    windows.chosenPath = temp.Wide("copy.jpg");
    windows.chosenKey = QV::Test::TestPictureLoader::kKey;
    state.ShowNext();
    RunChain();
    EXPECT_EQ(QV::Test::ReadText(temp.path / "copy.jpg"), "QVPIC 2 2 1 0 64");
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[1]);
}

TEST_F(ImageStateSaveTest, AnUneditedImageIsReplacedWithoutAQuestion)
{
    SetFolder(Pictures(2));
    state.LoadItem(0);
    RunChain();
    coupling.focusItem = 0;
    state.ShowNext();
    RunChain();
    EXPECT_TRUE(windows.questions.empty());
    EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[1]);
    EXPECT_TRUE(state.QuerySaveChanges());
}

// Saves of JPEG images read as the program reads them (the file kept by
// reference), with the lossless rewriter in place.
class ImageStateKeptJpegSaveTest : public ImageStateSaveTest {
protected:
    void SetUp() override { InstallKeptJpegRewriter(RewriteKeptJpeg); }
    void TearDown() override { InstallKeptJpegRewriter(nullptr); }

    Image Load(const char* name)
    {
        Image image;
        CLoadAny loadAny(formats);
        EXPECT_TRUE(loadAny.LoadImageFile(temp.Wide(name), image, g_NullStatus));
        return image;
    }

    const ImageLoaderRegistry formats;
};

// The image keeps the JPEG it was read from by reference. A save over that
// file replaces it: the image takes the file's bytes first, so that a second
// save and a lossless turn still start from the file as it was read.
TEST_F(ImageStateKeptJpegSaveTest, SavedOverItsOwnFileItStaysLosslessForTheNextSaveAndTurn)
{
    ImageState jpegState(coupling, coupling, coupling, coupling, formats);
    const QV::Test::Bytes file = QV::Test::BuildJpeg({.width = 64, .height = 48});
    QV::Test::WriteBytes(temp.path / "photo.jpg", file);
    const Image image = Load("photo.jpg");
    ASSERT_FALSE(image.GetMetaData(MetaDataJpegFile).File.IsNull());
    jpegState.OpenImage(image, temp.Wide("photo.jpg"));

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(jpegState.SaveTo(temp.Wide("photo.jpg"), L"JointPhotographicExpertsGroupJFIF"));
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(jpegState.GetImage().HasMetaData(MetaDataJpegFile));
    }
    Image turned;
    {
        ImageStream<IImageStream, 1> sink(turned);
        EXPECT_TRUE(TransformKeptJpeg(jpegState.GetImage(), JpegTransformRotate90, sink, g_NullStatus));
    }
    ASSERT_EQ(turned.Pages.size(), 1u);
    EXPECT_EQ(turned.GetFirstPage().GetWidth(), 48);
}

// Saved in another format, the image stands for the saved file: the status
// names it as its loader reads it (no longer "Jpeg" nor "No-Loss"), and the
// next Save writes that format, which another reader confirms.
TEST_F(ImageStateKeptJpegSaveTest, SavedInAnotherFormatTheStatusAndTheNextSaveFollowTheFile)
{
    const struct {
        const char* target;
        const wchar_t* key;
        const char* statistics;  // the saved format's loader's words
        const char* identified;
    } cases[] = {
        {"photo.png", L"PortableNetworkGraphics", " PNG Image)", "PNG"},
        {"photo.tif", L"TaggedImageFile", " Tiff ", "TIFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg({.width = 64, .height = 48}));
        ImageState jpegState(coupling, coupling, coupling, coupling, formats);
        jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
        ASSERT_TRUE(jpegState.GetImage().HasMetaData(MetaDataJpegFile));

        ASSERT_TRUE(jpegState.SaveTo(temp.Wide(c.target), c.key));
        const std::string status = coupling.CallsStartingWith("SetStatusText").back();
        EXPECT_EQ(status.rfind(std::string("SetStatusText Viewing ") + c.target + " (64x48x", 0), 0u) << status;
        EXPECT_NE(status.find(c.statistics), std::string::npos) << status;
        EXPECT_EQ(status.find("No-Loss"), std::string::npos) << status;
        EXPECT_FALSE(jpegState.GetImage().HasMetaData(MetaDataJpegFile));

        jpegState.SetImage(jpegState.GetImage(), L"Negate");
        ASSERT_TRUE(jpegState.Save());
        EXPECT_EQ(QV::Test::ToolOutput("identify -format '%m' '" + temp.Native(c.target) + "'"), c.identified);
    }
}

// A JPEG whose file was replaced or removed since it was read has no lossless
// source left: the save still goes through, with the image's own pixels, over
// its path and elsewhere.
TEST_F(ImageStateKeptJpegSaveTest, AFileChangedSinceItWasReadGivesASaveOfThePixels)
{
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"replaced", [&] { QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg({.width = 16, .height = 8})); }},
        {"removed", [&] { std::filesystem::remove(temp.path / "photo.jpg"); }},
    };
    for (const auto& c : changes) {
        for (const char* target : {"photo.jpg", "copy.jpg"}) {
            SCOPED_TRACE(std::string(c.name) + " " + target);
            QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg({.width = 64, .height = 48}));
            ImageState jpegState(coupling, coupling, coupling, coupling, formats);
            jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
            c.change();

            EXPECT_TRUE(jpegState.SaveTo(temp.Wide(target), L"JointPhotographicExpertsGroupJFIF"));
            EXPECT_TRUE(boxes.shown.empty());
            const Image saved = Load(target);
            ASSERT_EQ(saved.Pages.size(), 1u);
            EXPECT_EQ(saved.GetFirstPage().GetWidth(), 64);
            EXPECT_EQ(saved.GetFirstPage().GetHeight(), 48);
        }
    }
}

// A picture whose metadata was edited, while another program changed its
// file, saved over that file once the user chose to keep what is on screen:
// where only the file's metadata changed, its coded picture is the image's
// and is written again without loss, with the image's metadata; where the
// picture changed, the pixels are encoded as the file was (its quality and
// sampling), not by the settings for new files.
TEST_F(ImageStateKeptJpegSaveTest, AnEditSavedOverAFileChangedElsewhereLosesNoMoreThanItMust)
{
    const QV::Test::Bytes comment = {'o', 'w', 'n'};
    const QV::Test::JpegFixture original{.width = 64, .height = 48, .quality = 90, .fullChroma = true,
                                         .markers = {{JPEG_COM, comment}}};
    QV::Test::JpegFixture otherMarkers = original;
    otherMarkers.markers = {{JPEG_COM, {'c', 'h', 'a', 'n', 'g', 'e', 'd'}}};
    QV::Test::JpegFixture otherPicture = original;
    otherPicture.pixels = QV::Test::Bytes(64 * 48 * 3, 0x80);
    const std::string keyword = {0x1C, 0x02, 0x19, 0x00, 0x03, 'S', 'e', 'a'};

    const struct {
        const char* change;
        QV::Test::JpegFixture now;
        bool lossless;
    } cases[] = {
        {"only the metadata", otherMarkers, true},
        {"the picture", otherPicture, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const QV::Test::Bytes file = QV::Test::BuildJpeg(original);
        QV::Test::WriteBytes(temp.path / "photo.jpg", file);
        ImageState jpegState(coupling, coupling, coupling, coupling, formats);
        jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
        Image tagged = jpegState.GetImage();
        tagged.SetMetaData(MetaData(keyword.size(), MetaDataIptc, keyword.data()));
        jpegState.SetImage(tagged, L"Tag");
        // Written beside and renamed over, as editors of metadata do.
        QV::Test::WriteBytes(temp.path / "photo.new", QV::Test::BuildJpeg(c.now));
        std::filesystem::rename(temp.path / "photo.new", temp.path / "photo.jpg");

        ASSERT_TRUE(jpegState.SaveTo(temp.Wide("photo.jpg"), L"JointPhotographicExpertsGroupJFIF"));
        const QV::Test::Bytes saved = QV::Test::ReadBytes(temp.path / "photo.jpg");
        const std::string text(saved.begin(), saved.end());
        EXPECT_NE(text.find(keyword), std::string::npos) << "the edit is saved";
        if (c.lossless)
            QV::Test::ExpectSameCoefficients(saved, file);
        EXPECT_EQ(QV::Test::ToolOutput("identify -format '%Q %[jpeg:sampling-factor]' '" +
                                       temp.Native("photo.jpg") + "'"),
                  "90 1x1,1x1,1x1");
    }
}

// A picture whose IPTC was edited while another program changed its file's
// descriptions (the user answered No to reloading it): the save keeps what the
// other program changed where the edit left the description as read (its
// XMP); where both changed the same one (the IPTC), the edit's is saved and
// the user is told so.
TEST_F(ImageStateKeptJpegSaveTest, ASaveKeepsTheDescriptionsAnotherProgramChangedAndTheEditDidNot)
{
    const auto xmp = [](const std::string& source) {
        const std::string packet = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                   "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:source>" +
                                   source + "</dc:source></rdf:Description></rdf:RDF></x:xmpmeta>";
        return QV::Test::JpegMarker{JPEG_APP0 + 1, QV::Test::Bytes(packet.begin(), packet.end())};
    };
    const auto iptc = [](const std::string& keyword) {
        std::string record = {0x1C, 0x02, 0x19, 0x00, static_cast<char>(keyword.size())};
        return record + keyword;
    };
    const std::string ours = iptc("Sea");
    QV::Test::JpegFixture original{.width = 64, .height = 48, .markers = {xmp("as read")}};

    const struct {
        const char* name;
        bool theirIptc;  // the other program wrote a keyword too
    } cases[] = {{"XMP changed elsewhere", false}, {"XMP and IPTC changed elsewhere", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg(original));
        ImageState jpegState(coupling, coupling, coupling, coupling, formats);
        jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
        ASSERT_TRUE(jpegState.GetImage().HasMetaData(MetaDataXmp));
        Image tagged = jpegState.GetImage();
        tagged.SetMetaData(MetaData(ours.size(), MetaDataIptc, ours.data()));
        jpegState.SetImage(tagged, L"MetaData Change");

        // The other program's file: the same picture, its XMP changed (and
        // its IPTC), written beside and renamed over.
        QV::Test::JpegFixture other = original;
        other.markers = {xmp("changed elsewhere")};
        Image theirs;
        QV::Test::WriteBytes(temp.path / "photo.new", QV::Test::BuildJpeg(other));
        if (c.theirIptc) {
            // Their keyword put in by the program's own writer, as another
            // editor of metadata would.
            theirs = Load("photo.new");
            const std::string keyword = iptc("Land");
            theirs.SetMetaData(MetaData(keyword.size(), MetaDataIptc, keyword.data()));
            ImageState writer(coupling, coupling, coupling, coupling, formats);
            writer.OpenImage(theirs, temp.Wide("photo.new"));
            writer.SetImage(theirs, L"MetaData Change");
            ASSERT_TRUE(writer.SaveTo(temp.Wide("photo.new"), L"JointPhotographicExpertsGroupJFIF"));
        }
        std::filesystem::rename(temp.path / "photo.new", temp.path / "photo.jpg");

        ASSERT_TRUE(jpegState.Save());
        const QV::Test::Bytes saved = QV::Test::ReadBytes(temp.path / "photo.jpg");
        const std::string text(saved.begin(), saved.end());
        EXPECT_NE(text.find(ours), std::string::npos) << "the edit is saved";
        EXPECT_NE(text.find("changed elsewhere"), std::string::npos) << "the other program's XMP is kept";
        EXPECT_EQ(text.find("as read"), std::string::npos);
        EXPECT_EQ(text.find("Land"), std::string::npos);
        if (!c.theirIptc) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  L"Another program changed the IPTC of 'photo.jpg' while it was open here, and so did the changes "
                  L"saved: the file now holds the changes saved. What the other program changed in its other "
                  L"descriptions is kept.");
    }
}

// Another program wrote zeros over the picture's JPEG in place and put its
// write time back, so that the file still looks as read: the save, which
// writes the picture again from that file, fails, and the box says that the
// file was damaged, not that the disk may be read-only, a network drive or
// full. Nothing is written.
TEST_F(ImageStateKeptJpegSaveTest, AFileDamagedElsewhereIsToldAsDamagedNotAsTheDisksFault)
{
    QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg({.width = 64, .height = 48}));
    ImageState jpegState(coupling, coupling, coupling, coupling, formats);
    jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
    const std::string keyword = {0x1C, 0x02, 0x19, 0x00, 0x03, 'S', 'e', 'a'};
    Image tagged = jpegState.GetImage();
    tagged.SetMetaData(MetaData(keyword.size(), MetaDataIptc, keyword.data()));
    jpegState.SetImage(tagged, L"MetaData Change");

    const auto file = temp.path / "photo.jpg";
    const auto written = std::filesystem::last_write_time(file);
    const QV::Test::Bytes zeros(std::filesystem::file_size(file), 0);
    {
        std::FILE* out = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), out), zeros.size());
        std::fclose(out);
    }
    std::filesystem::last_write_time(file, written);

    EXPECT_FALSE(jpegState.Save());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"'photo.jpg' was damaged after it was read here (Not a JPEG file: starts with 0x00 "
                                   L"0x00). Nothing was written: the picture shown keeps its changes, and Save As can "
                                   L"write it to another file in another format.");
    EXPECT_TRUE(jpegState.IsEdited());
    EXPECT_EQ(QV::Test::ReadBytes(file), zeros);
}

// A JPEG cut short, its description edited and saved over its file: the
// kept file is written again with grey where its data ended, and the user is
// told so, as the turns of the selected files tell it; a sound file's save
// says nothing.
TEST_F(ImageStateKeptJpegSaveTest, ADamagedJpegWrittenAgainIsToldAsDamaged)
{
    const std::string keyword = {0x1C, 0x02, 0x19, 0x00, 0x03, 'S', 'e', 'a'};
    const QV::Test::Bytes whole = QV::Test::BuildJpeg({.width = 64, .height = 48});
    const struct {
        const char* name;
        QV::Test::Bytes file;
        bool damaged;
    } cases[] = {
        {"sound", whole, false},
        {"cut short", QV::Test::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3)),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        QV::Test::WriteBytes(temp.path / "photo.jpg", c.file);
        ImageState jpegState(coupling, coupling, coupling, coupling, formats);
        jpegState.OpenImage(Load("photo.jpg"), temp.Wide("photo.jpg"));
        ASSERT_TRUE(jpegState.GetImage().HasMetaData(MetaDataJpegFile));
        Image tagged = jpegState.GetImage();
        tagged.SetMetaData(MetaData(keyword.size(), MetaDataIptc, keyword.data()));
        jpegState.SetImage(tagged, L"MetaData Change");

        ASSERT_TRUE(jpegState.Save());
        const QV::Test::Bytes saved = QV::Test::ReadBytes(temp.path / "photo.jpg");
        ASSERT_GE(saved.size(), 2u);
        EXPECT_EQ(saved[saved.size() - 2], 0xFF);
        EXPECT_EQ(saved[saved.size() - 1], 0xD9) << "a whole file";
        if (!c.damaged) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::wstring& note = boxes.shown[0].text;
        EXPECT_EQ(note.rfind(L"The picture is damaged (", 0), 0u) << Platform::WideToUtf8(note);
        EXPECT_NE(note.find(L"): the new file holds what could be read of it, the rest grey."), std::wstring::npos)
            << Platform::WideToUtf8(note);
        EXPECT_EQ(boxes.shown[0].style & MB_ICONHAND, 0u) << "a note: the file was saved";

        // Saved again, the file is whole: nothing more to tell.
        jpegState.SetImage(jpegState.GetImage(), L"MetaData Change");
        boxes.shown.clear();
        ASSERT_TRUE(jpegState.Save());
        EXPECT_TRUE(boxes.shown.empty());
    }
}

// PNG and TIFF files read as the program reads them, edited by pixels.
class ImageStateWriteBackTest : public ImageStateKeptJpegSaveTest {
protected:
    static Image Edited(const Image& image, bool (*edit)(const Image&, Image&))
    {
        Image edited;
        EXPECT_TRUE(edit(image, edited));
        return edited;
    }
    static bool Turn(const Image& source, Image& result) { return Image::RotateRight(source, result, g_NullStatus); }
    static bool Negate(const Image& source, Image& result) { return CFilterNegate().Apply(source, result, nullptr); }
    static bool Dither(const Image& source, Image& result) { return CFilterDither().Apply(source, result, nullptr); }

    std::string Identify(const char* name) const
    {
        return QV::Test::ToolOutput("identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' '" +
                                    temp.Native(name) + "'")
            .value_or("");
    }
    std::string TiffInfo(const char* name) const
    {
        return QV::Test::ToolOutput("tiffinfo '" + temp.Native(name) + "'").value_or("");
    }
};

// Save, "Save changes?" and AutoSave over the picture's own file keep what
// the format can keep of how the file was encoded, as other programs read
// it, and say once for the picture read what they cannot keep; a save to
// another file, or another type, is written by the user's settings.
TEST_F(ImageStateWriteBackTest, ASaveOverItsOwnFileKeepsItsEncodingAndSaysOnceWhatIsLost)
{
    for (const char* tool : {"identify", "tiffinfo"})
        if (!QV::Test::ToolInstalled(tool))
            GTEST_SKIP() << tool << " (imagemagick, libtiff-tools) is not installed: the saved files cannot be read back";
    const std::wstring png = L"PortableNetworkGraphics";
    const std::wstring tiff = L"TaggedImageFile";
    const auto lost = [](const char* name) {
        return Platform::Utf8ToWide(std::string("'") + name +
                                    "' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.");
    };
    QV::Test::PngFixture colour16;
    colour16.width = 6;
    colour16.height = 4;
    colour16.bitDepth = 16;
    QV::Test::PngFixture grey16 = colour16;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    QV::Test::TiffPage lzw16;
    lzw16.width = 6;
    lzw16.height = 4;
    lzw16.bitsPerSample = 16;
    lzw16.compression = COMPRESSION_LZW;
    lzw16.predictor = PREDICTOR_HORIZONTAL;
    QV::Test::TiffPage greyLzw = lzw16;
    greyLzw.samplesPerPixel = 1;
    greyLzw.bitsPerSample = 8;
    greyLzw.photometric = PHOTOMETRIC_MINISBLACK;

    const struct {
        const char* name;
        QV::Test::Bytes file;
        std::wstring key;
        bool (*edit)(const Image&, Image&);
        std::vector<std::string> expected;  // in what identify or tiffinfo say
        std::wstring lost;
    } cases[] = {
        {"colour16.png", QV::Test::BuildPng(colour16), png, Turn, {"2 16"}, lost("colour16.png")},
        {"grey16.png", QV::Test::BuildPng(grey16), png, Negate, {"0 16"}, lost("grey16.png")},
        {"lzw16.tif", QV::Test::BuildTiff(lzw16), tiff, Negate,
         {"Bits/Sample: 16", "Samples/Pixel: 3", "Compression Scheme: LZW", "Predictor: horizontal differencing"},
         lost("lzw16.tif")},
        // One bit a sample takes no predictor.
        {"grey.tif", QV::Test::BuildTiff(greyLzw), tiff, Dither, {"Bits/Sample: 1", "Compression Scheme: LZW"}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Test::WriteBytes(temp.path / c.name, c.file);
        ImageState own(coupling, coupling, coupling, coupling, formats);
        own.OpenImage(Load(c.name), temp.Wide(c.name));
        boxes.shown.clear();
        own.SetImage(Edited(own.GetImage(), c.edit), L"Edit");
        ASSERT_TRUE(own.Save());
        const std::string said = c.key == png ? Identify(c.name) : TiffInfo(c.name);
        for (const std::string& line : c.expected)
            EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
        std::vector<std::wstring> shown;
        for (const MessageBoxParams& box : boxes.shown)
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.lost.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.lost});

        // Saved again from the question, then without asking: the file
        // keeps its encoding, and what was lost is not told again.
        own.SetImage(Edited(own.GetImage(), c.edit), L"Edit");
        windows.answer = IDYES;
        EXPECT_TRUE(own.QuerySaveChanges());
        g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.AutoSave = true; });
        own.SetImage(Edited(own.GetImage(), c.edit), L"Edit");
        EXPECT_TRUE(own.PromptSaveChanges());
        g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.AutoSave = false; });
        EXPECT_FALSE(own.IsEdited());
        EXPECT_EQ(boxes.shown.size(), shown.size());
        const std::string again = c.key == png ? Identify(c.name) : TiffInfo(c.name);
        for (const std::string& line : c.expected)
            EXPECT_NE(again.find(line), std::string::npos) << line << " in\n" << again;
    }

    ImageState other(coupling, coupling, coupling, coupling, formats);
    other.OpenImage(Load("colour16.png"), temp.Wide("colour16.png"));
    other.SetImage(Edited(other.GetImage(), Turn), L"Rotate");
    ASSERT_TRUE(other.SaveTo(temp.Wide("copy.png"), png));
    EXPECT_EQ(Identify("copy.png"), "2 8") << "another file: the user's settings";
    other.SetImage(Edited(other.GetImage(), Turn), L"Rotate");
    ASSERT_TRUE(other.SaveTo(temp.Wide("copy.tif"), tiff));
    const std::string info = TiffInfo("copy.tif");
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: PackBits"), std::string::npos) << info;
}

TEST_F(ImageStateSaveTest, SaveToRefusesBadNamesAsksBeforeLosingMetadataAndReportsFailures)
{
    EditFirstOfTwo();
    const std::wstring key = QV::Test::TestPictureLoader::kKey;
    EXPECT_FALSE(state.SaveTo(temp.Wide("bad?name.jpg"), key));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind(L"The file name you have chosen '" + temp.Wide("bad?name.jpg") + L"' is invalid.", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(temp.path / "bad?name.jpg"));

    QV::Image withExif = OnePage(5);
    withExif.SetMetaData(QV::MetaData(QV::MetaDataExif, MakeBlob(std::string("Exif\0\0", 6))));
    state.SetImage(withExif, L"Tag");
    boxes.answer = IDCANCEL;
    EXPECT_FALSE(state.SaveTo(temp.Wide("meta.jpg"), key));
    EXPECT_EQ(boxes.shown.back().text, QV::Platform::LoadString(169));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "meta.jpg")) << "Cancel writes nothing";
    boxes.answer = IDOK;
    EXPECT_TRUE(state.SaveTo(temp.Wide("meta.jpg"), key));
    EXPECT_FALSE(state.IsEdited());
    EXPECT_EQ(state.GetFilePath(), temp.Wide("meta.jpg"));

    state.SetImage(OnePage(6), L"Negate");
    const std::size_t shown = boxes.shown.size();
    EXPECT_FALSE(state.SaveTo(temp.Wide("missing/folder/x.jpg"), key));
    ASSERT_EQ(boxes.shown.size(), shown + 1);
    EXPECT_EQ(boxes.shown.back().text.rfind(L"The destination file '" + temp.Wide("missing/folder/x.jpg"), 0), 0u);
    EXPECT_TRUE(state.IsEdited()) << "the document stays as it was";
    EXPECT_EQ(state.GetFilePath(), temp.Wide("meta.jpg"));
}

// The box gives the reason the save failed where it failed, the first time
// as every time: the temporary file cannot be made (no such folder), or the
// written file cannot take the name (a folder has it).
TEST_F(ImageStateSaveTest, AFailedSaveGivesItsOwnReason)
{
    EditFirstOfTwo();
    std::filesystem::create_directories(temp.path / "taken.jpg" / "inside");
    const std::wstring key = QV::Test::TestPictureLoader::kKey;
    const struct {
        const char* name;
        int error;
    } cases[] = {{"missing/x.jpg", ENOENT}, {"taken.jpg", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::size_t shown = boxes.shown.size();
            EXPECT_FALSE(state.SaveTo(temp.Wide(c.name), key));
            ASSERT_EQ(boxes.shown.size(), shown + 1);
            const std::wstring& text = boxes.shown.back().text;
            EXPECT_NE(text.find(QV::Platform::SystemErrorText(c.error)), std::wstring::npos) << QV::Platform::WideToUtf8(text);
            EXPECT_EQ(state.GetSaveFailure(), QV::Platform::SystemErrorText(c.error));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "taken.jpg" / "inside"));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "missing"));
}

// A save onto a link another account made in a folder everyone may write is
// refused: the box says that the link is another account's (the system's
// text alone, "Permission denied", would not tell the user why), the file
// the link leads to stays as it was, and the picture stays edited.
TEST_F(ImageStateSaveTest, ASaveOntoALinkAnotherAccountMadeIsRefusedWithItsReason)
{
    namespace fs = std::filesystem;
    const fs::path shared = temp.path / "share";
    if (const std::string why = QV::Test::ShareWithOtherAccount(shared, 01777); !why.empty())
        GTEST_SKIP() << why;
    EditFirstOfTwo();
    QV::Test::WriteText(temp.path / "notes.txt", "notes");
    const fs::path link = shared / "photo.jpg";
    ASSERT_TRUE(QV::Test::AsOtherAccount([&] { return ::symlink((temp.path / "notes.txt").c_str(), link.c_str()) == 0; }));
    EXPECT_FALSE(state.SaveTo(link.wstring(), QV::Test::TestPictureLoader::kKey));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"It is a link that another account made"), std::wstring::npos)
        << QV::Platform::WideToUtf8(boxes.shown[0].text);
    EXPECT_EQ(state.GetSaveFailure().rfind(L"It is a link that another account made", 0), 0u)
        << QV::Platform::WideToUtf8(state.GetSaveFailure());
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(QV::Test::ReadText(temp.path / "notes.txt"), "notes");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1) << "no temporary file is left";
}

// A picture with a second name is saved by a copy into it: a rename would
// part the names. Its name swapped for a link to a file of the user's just
// before the copy opens it, by the user's own program or by another account
// that shares the folder, the save writes neither through the link nor into
// the picture: the box gives the system's reason, the picture stays edited,
// and no temporary file is left.
TEST_F(ImageStateSaveTest, ASaveByCopyWritesNothingWhenThePicturesNameIsSwappedForALinkBeforeTheCopy)
{
    namespace fs = std::filesystem;
    const fs::path notes = temp.path / "notes.txt";
    const std::string whyNoOtherAccount = QV::Test::WhyNoOtherAccount();
    for (const bool byOtherAccount : {false, true}) {
        SCOPED_TRACE(byOtherAccount ? "swapped by another account" : "swapped by the user's own program");
        if (byOtherAccount && !whyNoOtherAccount.empty())
            continue;
        QV::Test::WriteText(notes, "notes");
        const QV::Test::TempFolder temporary;
        const QV::Test::TempPathOverride tmpdir(temporary.path);
        const std::string folderName = byOtherAccount ? "group" : "mine";
        const fs::path shared = temp.path / folderName;
        if (byOtherAccount) {
            ASSERT_EQ(QV::Test::ShareWithOtherAccount(shared, 02775), "");
        } else {
            fs::create_directory(shared);
            ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
        }
        const std::wstring path = AddPicture(folderName + "/photo.jpg");
        fs::create_hard_link(shared / "photo.jpg", shared / "also.jpg");
        const std::string picture = QV::Test::ReadText(shared / "also.jpg");
        QV::Image edited = OnePage(9);
        edited.LoaderName = QV::Test::TestPictureLoader::kKey;
        state.OpenImage(edited, path);
        state.SetImage(edited, L"Negate");
        boxes.shown.clear();

        const auto swap = [&] {
            return ::symlink(notes.c_str(), (shared / ".swap").c_str()) == 0 &&
                   ::rename((shared / ".swap").c_str(), (shared / "photo.jpg").c_str()) == 0;
        };
        bool swapped = false;
        {
            const QV::Test::BeforeOpenForWriting racer("photo.jpg", [&] {
                swapped = byOtherAccount ? QV::Test::AsOtherAccount(swap) : swap();
            });
            EXPECT_FALSE(state.Save());
            ASSERT_TRUE(racer.Ran()) << "the copy opened the name";
        }
        ASSERT_TRUE(swapped);
        EXPECT_EQ(QV::Test::ReadText(notes), "notes");
        EXPECT_EQ(QV::Test::ReadText(shared / "also.jpg"), picture) << "the picture itself is not written either";
        EXPECT_TRUE(fs::is_symlink(shared / "photo.jpg")) << "the name holds what it was swapped for";
        for (const auto& entry : fs::directory_iterator(shared)) {
            EXPECT_TRUE(entry.path().filename() == "photo.jpg" || entry.path().filename() == "also.jpg")
                << "no temporary file is left: " << entry.path();
        }
        EXPECT_TRUE(fs::is_empty(temporary.path)) << "no temporary file is left";
        EXPECT_TRUE(state.IsEdited());
        EXPECT_EQ(state.GetSaveFailure(), L"The picture's name was changed by another program during the save.");
        EXPECT_EQ(boxes.shown.size(), 1u);
        for (const auto& box : boxes.shown) {
            EXPECT_EQ(box.text.rfind(L"The destination file '" + path, 0), 0u) << QV::Platform::WideToUtf8(box.text);
            EXPECT_NE(box.text.find(L"The picture's name was changed by another program during the save."),
                      std::wstring::npos)
                << QV::Platform::WideToUtf8(box.text);
        }
    }
    if (!whyNoOtherAccount.empty())
        GTEST_SKIP() << "the other account's case: " << whyNoOtherAccount;
}

// A picture read reduced (more pixels than the program edits whole) and then
// changed in its pixels is not written over its file, which would keep only
// the reduced picture; Save As puts it elsewhere, and that file, which holds
// what is shown, then takes S.
TEST_F(ImageStateSaveTest, AnEditOfAPictureReadReducedIsNotWrittenOverItsFile)
{
    const std::wstring path = AddPicture("panorama.jpg");
    const std::string before = QV::Test::ReadText(temp.path / "panorama.jpg");
    QV::Image reduced = OnePage(9);
    reduced.LoaderName = QV::Test::TestPictureLoader::kKey;
    reduced.Flags |= QV::ImageFlagReduced;
    reduced.Properties.OriginalImageSize = SIZE{4, 4};
    state.OpenImage(reduced, path);
    QV::Image edited = reduced;
    edited.Flags &= ~QV::ImageFlagReduced;  // a filter's result carries no flags
    state.SetImage(edited, L"Negate");

    EXPECT_FALSE(state.Save());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"shown at 2x2 pixels, reduced from its file's 4x4"), std::wstring::npos)
        << QV::Platform::WideToUtf8(boxes.shown[0].text);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "panorama.jpg"), before);
    EXPECT_TRUE(state.IsEdited());

    ASSERT_TRUE(state.SaveTo(temp.Wide("smaller.jpg"), QV::Test::TestPictureLoader::kKey));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "smaller.jpg"), "QVPIC 2 2 1 0 64");
    state.SetImage(edited, L"Negate");
    EXPECT_TRUE(state.Save()) << "the new file holds the picture as shown";
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The picture was read from a medium that is then removed (unmounted while
// the save question is open, say): its name leads into the bare folder the
// medium leaves at its mount point, on the disk below. Saved by S or by Yes
// to the question, the edit is refused with its reason instead of being
// written where no one would find it (hidden again once the medium is back);
// the picture keeps its edits. While the medium is there, it takes the save.
TEST_F(ImageStateSaveTest, AnEditIsNotSavedIntoTheBareFolderARemovedMediumLeaves)
{
    namespace fs = std::filesystem;
    const fs::path medium = temp.path / "medium";
    fs::create_directory(medium);
    const auto mount = [&] {
        return ::mount("tmpfs", medium.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    };
    if (!mount())
        GTEST_SKIP() << "no right to mount a file system (the tests do not run as root): " << std::strerror(errno);
    SetFolder({AddPicture("medium/a.jpg"), AddPicture("medium/b.jpg")});
    state.LoadItem(0);
    ASSERT_EQ(RunChain(), 1);
    QV::Image edited = OnePage(9);
    edited.LoaderName = QV::Test::TestPictureLoader::kKey;
    state.SetImage(edited, L"Negate");
    ASSERT_TRUE(state.Save());
    EXPECT_EQ(QV::Test::ReadText(medium / "a.jpg"), "QVPIC 2 2 1 0 64");
    state.SetImage(edited, L"Negate");
    ASSERT_EQ(::umount2(medium.c_str(), MNT_DETACH), 0) << std::strerror(errno);

    windows.answer = IDYES;
    EXPECT_FALSE(state.QuerySaveChanges()) << "Yes to the question";
    EXPECT_FALSE(state.Save()) << "S";
    EXPECT_EQ(windows.questions.size(), 1u);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text.rfind(L"The destination file '" + temp.Wide("medium/a.jpg"), 0), 0u);
        EXPECT_NE(box.text.find(L"no longer on the disk the picture was read from"), std::wstring::npos)
            << QV::Platform::WideToUtf8(box.text);
    }
    EXPECT_EQ(state.GetSaveFailure().find(L"The folder '" + temp.Wide("medium") + L"'"), 0u);
    EXPECT_TRUE(fs::is_empty(medium)) << "nothing is written into the bare folder";
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetFilePath(), temp.Wide("medium/a.jpg"));
}

// The picture's folder comes back under another device number with the
// same folder in it (an NFS or automounted share mounted again; here a file
// system mounted over it, whose root has the inode number of the one below):
// it is the folder the picture was read from, and S, and Save As to the same
// name, save there. Each save meets a mount of its own, as each follows a
// remount the picture was read before.
TEST_F(ImageStateSaveTest, AnEditIsSavedIntoItsFolderMountedAgainUnderAnotherDeviceNumber)
{
    namespace fs = std::filesystem;
    const fs::path share = temp.path / "share";
    fs::create_directory(share);
    int mounts = 0;
    const auto mount = [&] {
        const bool done = ::mount("tmpfs", share.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
        mounts += done ? 1 : 0;
        return done;
    };
    const struct Unmount {
        const fs::path& share;
        int& mounts;
        ~Unmount()
        {
            for (; mounts > 0; --mounts)
                ::umount2(share.c_str(), MNT_DETACH);
        }
    } unmount{share, mounts};
    if (!mount())
        GTEST_SKIP() << "no right to mount a file system (the tests do not run as root): " << std::strerror(errno);
    const struct {
        const char* name;
        std::function<bool()> save;
    } cases[] = {
        {"S", [&] { return state.Save(); }},
        {"Save As to the same name", [&] { return state.SaveAs(); }},
    };
    const std::wstring path = AddPicture("share/a.jpg");
    SetFolder({path});
    state.LoadItem(0);
    ASSERT_EQ(RunChain(), 1);
    windows.chosenPath = path;
    windows.chosenKey = QV::Test::TestPictureLoader::kKey;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Platform::FileInformation was;
        ASSERT_TRUE(QV::Platform::GetFileInformation(temp.Wide("share"), was));
        ASSERT_TRUE(mount()) << std::strerror(errno);
        AddPicture("share/a.jpg");
        QV::Platform::FileInformation now;
        ASSERT_TRUE(QV::Platform::GetFileInformation(temp.Wide("share"), now));
        ASSERT_NE(now.device, was.device);
        ASSERT_EQ(now.inode, was.inode) << "the stand-in for a share mounted again";

        QV::Image edited = OnePage(9);
        edited.LoaderName = QV::Test::TestPictureLoader::kKey;
        state.SetImage(edited, L"Negate");
        const std::size_t shown = boxes.shown.size();
        EXPECT_TRUE(c.save()) << QV::Platform::WideToUtf8(state.GetSaveFailure());
        EXPECT_EQ(boxes.shown.size(), shown);
        EXPECT_FALSE(state.IsEdited());
        EXPECT_EQ(QV::Test::ReadText(share / "a.jpg"), "QVPIC 2 2 1 0 64") << "saved into the folder as mounted now";
    }
}

// A save onto a named pipe, at the name or where a link leads: the box says
// that it is no file (the system's texts would read "Invalid argument" or
// "No such device or address"); nothing is written, the pipe stays and the
// picture stays edited.
TEST_F(ImageStateSaveTest, ASaveOntoANamedPipeSaysItIsNoFile)
{
    namespace fs = std::filesystem;
    EditFirstOfTwo();
    ASSERT_EQ(::mkfifo((temp.path / "pipe.jpg").c_str(), 0644), 0);
    fs::create_symlink(temp.path / "pipe.jpg", temp.path / "to-pipe.jpg");
    for (const char* name : {"pipe.jpg", "to-pipe.jpg"}) {
        SCOPED_TRACE(name);
        const std::size_t shown = boxes.shown.size();
        EXPECT_FALSE(state.SaveTo(temp.Wide(name), QV::Test::TestPictureLoader::kKey));
        ASSERT_EQ(boxes.shown.size(), shown + 1);
        EXPECT_NE(boxes.shown.back().text.find(L"It is not a file but a named pipe"), std::wstring::npos)
            << QV::Platform::WideToUtf8(boxes.shown.back().text);
        EXPECT_TRUE(state.IsEdited());
    }
    EXPECT_TRUE(fs::is_fifo(temp.path / "pipe.jpg"));
    EXPECT_TRUE(fs::is_symlink(temp.path / "to-pipe.jpg"));
    EXPECT_TRUE(temp.TempFiles().empty());
}

// The program's own writers on a disk with room for only part of the edited
// picture, which is saved by Save, by Yes to the question before the next
// picture, and by AutoSave: each save fails part-way, and the box says why in
// the system's words, whatever the codec threw. Nothing passes to the caller
// (the main loop, in the program); the edited picture stays on screen with its
// edits, the user's file keeps every byte, and no temporary file is left.
class ImageStateFullDiskSaveTest : public ImageStateStepTest {
protected:
    ImageStateFullDiskSaveTest() { FreeImage_Initialise(FALSE); }
    ~ImageStateFullDiskSaveTest() override { FreeImage_DeInitialise(); }

    const ImageLoaderRegistry formats;
};

TEST_F(ImageStateFullDiskSaveTest, AFailedWriteKeepsTheEditedPictureAndSaysWhy)
{
    namespace fs = std::filesystem;
    constexpr std::size_t kRoom = 8192;
    Image small;
    QV::Test::AddNoisePage(small, 8, 8);
    Image edited;
    QV::Test::AddNoisePage(edited, 256, 256);
    const struct {
        const wchar_t* key;
        const char* extension;
    } writers[] = {
        {L"JointPhotographicExpertsGroupJFIF", ".jpg"}, {L"PortableNetworkGraphics", ".png"},
        {L"TaggedImageFile", ".tif"}, {L"MicrosoftWindowsBitmap", ".bmp"}, {L"GIF", ".gif"},
    };
    enum class Path { Save, QuestionAnsweredYes, AutoSave };
    for (const auto& w : writers) {
        for (const Path path : {Path::Save, Path::QuestionAnsweredYes, Path::AutoSave}) {
            SCOPED_TRACE(testing::Message() << w.extension << " path " << static_cast<int>(path));
            const std::string a = std::string("a") + w.extension;
            const std::string b = std::string("b") + w.extension;
            // Two pictures of the format, written while there is room.
            const QV::Test::FullFileSystem full(
                256 * 1024,
                [&](const fs::path& folder) {
                    CLoadAny loader(formats);
                    for (const std::string& name : {a, b})
                        SaveImageFile(w.key, loader, Platform::FileNameToWide((folder / name).string()), small,
                                      g_NullStatus);
                },
                kRoom);
            if (!full.Mounted())
                GTEST_SKIP() << "no right to mount a small file system";
            const std::string original = QV::Test::ReadText(full.folder.path / a);
            ASSERT_FALSE(original.empty());
            ASSERT_TRUE(fs::exists(full.folder.path / b));
            g_Application.ChangeSettings(
                [&](ApplicationSettings& settings) { settings.AutoSave = path == Path::AutoSave; });
            windows.questions.clear();
            windows.answer = IDYES;
            boxes.shown.clear();

            ImageState diskState(coupling, coupling, coupling, coupling, formats);
            SetFolder({full.folder.Wide(a), full.folder.Wide(b)});
            coupling.focusItem = -1;
            diskState.StepNow(1);
            ASSERT_EQ(diskState.GetFilePath(), full.folder.Wide(a));
            coupling.focusItem = 0;
            Image resized = edited;
            resized.LoaderName = diskState.GetImage().LoaderName;
            diskState.SetImage(resized, L"Resize");

            EXPECT_NO_THROW({
                if (path == Path::Save)
                    EXPECT_FALSE(diskState.Save());
                else
                    diskState.StepNow(1);
            });
            EXPECT_EQ(windows.questions.size(), path == Path::QuestionAnsweredYes ? 1u : 0u);
            ASSERT_EQ(boxes.shown.size(), 1u);
            const std::wstring& text = boxes.shown[0].text;
            EXPECT_NE(text.find(Platform::SystemErrorText(ENOSPC)), std::wstring::npos) << Platform::WideToUtf8(text);
            EXPECT_EQ(diskState.GetSaveFailure(), Platform::SystemErrorText(ENOSPC));
            EXPECT_EQ(diskState.GetFilePath(), full.folder.Wide(a));
            EXPECT_TRUE(diskState.IsEdited());
            EXPECT_EQ(diskState.GetUndoArray().size(), 1u);
            ASSERT_EQ(diskState.GetImage().Pages.size(), 1u);
            EXPECT_EQ(diskState.GetImage().GetFirstPage().GetWidth(), 256);
            EXPECT_TRUE(std::equal(edited.GetFirstPage().GetRow(0), edited.GetFirstPage().GetRow(0) + 3 * 256,
                                   diskState.GetImage().GetFirstPage().GetRow(0)));
            EXPECT_EQ(QV::Test::ReadText(full.folder.path / a), original);
            EXPECT_EQ(full.Names(), (std::vector<std::string>{a, b, "filler"}));
        }
    }
}

// The check of the shown file after the folder is read again, with the
// checksum worker running and its answers taken when the test lets them.
class ImageStateChangeOnDiskTest : public QV::Test::ImageStateFixture {
protected:
    static struct timespec AccessTimeOf(const std::filesystem::path& path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_atim;
    }
    // The access time a day back, the write time kept: any read moves it
    // again where the file system records reads (relatime or stricter).
    static void SetAccessTimeBack(const std::filesystem::path& path)
    {
        struct timespec times[2] = {AccessTimeOf(path), {0, UTIME_OMIT}};
        times[0].tv_sec -= 86400 * 2;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
    }
    static bool Same(const struct timespec& a, const struct timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
    // The file system's clock runs in coarse steps: a change in the same step
    // as the file's last one would leave its change time as it was. Waits
    // for the clock's next step.
    static void LetTheChangeClockTick(const std::filesystem::path& file)
    {
        struct stat then {};
        ASSERT_EQ(::stat(file.c_str(), &then), 0);
        const std::filesystem::path probe = file.parent_path() / ".clock-probe";
        QV::Test::WriteText(probe, "p");
        for (struct stat now {}; ::chmod(probe.c_str(), 0644) == 0 && ::stat(probe.c_str(), &now) == 0;)
            if (!Same(now.st_ctim, then.st_ctim))
                break;
        std::filesystem::remove(probe);
    }

    QV::Test::WindowThreadPosts::Install installed{posts};
};

QV_SUITE_STARTS_THREADS(ImageStateChangeOnDiskTest);

// Another file at the name, another size or another write time tells the
// change by itself: it is told at once, and the file is not read for it,
// neither then nor by the worker afterwards (a read would move its access
// time, as it did after a refused copy put the write time back).
TEST_F(ImageStateChangeOnDiskTest, AChangeOfFileSizeOrWriteTimeIsToldWithoutReadingTheFile)
{
    namespace fs = std::filesystem;
    {
        const fs::path probe = temp.path / "probe";
        QV::Test::WriteText(probe, "p");
        SetAccessTimeBack(probe);
        const struct timespec before = AccessTimeOf(probe);
        ASSERT_EQ(QV::Test::ReadText(probe), "p");
        if (Same(AccessTimeOf(probe), before))
            GTEST_SKIP() << "this file system does not record reads (noatime)";
    }
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"appended", [](const fs::path& file) { std::ofstream(file, std::ios::app) << ' '; }},
        {"the write time moved",
         [](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10)); }},
        {"another file put at the name",
         [](const fs::path& file) {
             const fs::path incoming = file.parent_path() / ".incoming";
             QV::Test::WriteText(incoming, QV::Test::ReadText(file));
             fs::rename(incoming, file);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = AddPicture("p" + std::to_string(++n) + ".jpg");
        const fs::path file(path);
        state.OpenImage(OnePage(1), path);
        ASSERT_TRUE(posts.WaitForChecksums(state));
        c.change(file);
        SetAccessTimeBack(file);
        const struct timespec before = AccessTimeOf(file);

        EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Other);
        EXPECT_FALSE(state.IsReadingChecksum());
        ASSERT_TRUE(posts.WaitForChecksums(state));
        EXPECT_TRUE(Same(AccessTimeOf(file), before)) << "the file was read";
        EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Unchanged) << "told once";
    }
}

// Only the change time moved: the content read by the worker decides, and
// the state answers Unchanged until its answer is in. A change found is
// told once, to whichever window looks first after ChangeOnDiskFound; the
// same content is no change.
TEST_F(ImageStateChangeOnDiskTest, AChangeOfTheChangeTimeAloneIsDecidedByTheContentReadOffTheWindowsThread)
{
    namespace fs = std::filesystem;
    const std::wstring path = AddPicture("a.jpg");
    const fs::path file(path);
    int found = 0;
    struct Counter {
        int* count;
        void On() { ++*count; }
    } counter{&found};
    state.ChangeOnDiskFound.Add(&counter, &Counter::On);
    state.OpenImage(OnePage(1), path);
    EXPECT_TRUE(state.IsReadingChecksum()) << "the file as read is read off the window's thread";
    ASSERT_TRUE(posts.WaitForChecksums(state));

    const auto keepingSizeAndTimes = [&](const std::string& text) {
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        QV::Test::WriteText(file, text);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const std::string same = QV::Test::ReadText(file);
    std::string other = same;
    other.back() = other.back() == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::function<void()> change;
        ImageState::DiskChange told;
    } cases[] = {
        {"chmod", [&] { ASSERT_EQ(::chmod(file.c_str(), 0600), 0); }, ImageState::DiskChange::Unchanged},
        {"the same bytes written again", [&] { keepingSizeAndTimes(same); }, ImageState::DiskChange::Unchanged},
        {"other bytes of the same size", [&] { keepingSizeAndTimes(other); }, ImageState::DiskChange::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int foundBefore = found;
        LetTheChangeClockTick(file);
        c.change();
        EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Unchanged);
        EXPECT_TRUE(state.IsReadingChecksum());
        EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Unchanged) << "asked once while it reads";
        ASSERT_TRUE(posts.WaitForChecksums(state));
        const bool changed = c.told != ImageState::DiskChange::Unchanged;
        EXPECT_EQ(found - foundBefore, changed ? 1 : 0);
        EXPECT_EQ(state.TakeChangeOnDisk(), c.told);
        EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Unchanged) << "told once";
        EXPECT_FALSE(state.IsReadingChecksum());
    }
    state.ChangeOnDiskFound.Remove(&counter);
}

} // namespace
