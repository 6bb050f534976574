#include "browser/image_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/process_globals.h"
#include "browser/image_state.h"
#include "folder/folder_state.h"
#include "folder/folder_stream.h"
#include "formats/load_any.h"
#include "imaging/draw_target.h"
#include "imaging/render.h"
#include "platform/text.h"
#include "support/test_labels.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/image_window_fixture.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "ui/frames/frame_visitor.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/virtual_keys.h"

namespace {

using namespace QV;

using QV::Test::FakeImageWindowHost;
using QV::Test::TestImageWindow;

using PaneWindow = TestImageWindow<false>;
using ShowWindow = TestImageWindow<true>;

Image Solid(int width, int height, int frames = 1)
{
    Image image;
    for (int i = 0; i < frames; ++i) {
        const Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat24);
        page->FrameDelay = 150;
        page->Flags = PageFlagFrameDelay;
    }
    if (frames > 1)
        image.Flags |= ImageFlagAnimated;
    return image;
}

class ImageWindowTest : public ::testing::Test {
protected:
    ImageWindowTest() { g_ImageWindowFlags = ImageWindowFlags{}; }
    ~ImageWindowTest() override { g_ImageWindowFlags = ImageWindowFlags{}; }

    // The window over a client area of 1000 x 800 showing the image.
    template <class W = PaneWindow>
    std::unique_ptr<W> Show(const Image& image, const std::wstring& path = L"/tmp/x.pic")
    {
        if (!image.Pages.empty())
            state.OpenImage(image, path);
        auto window = std::make_unique<W>(host, state);
        window->OnSize(host.client.right, host.client.bottom);
        return window;
    }

    QV::Test::ImageDocument document;
    ImageState& state = document.state;
    FakeImageWindowHost host;
};

TEST_F(ImageWindowTest, ASmallImageIsCentredAndALargeOneScrolledToItsMiddle)
{
    auto window = Show(Solid(400, 300));
    EXPECT_EQ(window->origin.x, 300);
    EXPECT_EQ(window->origin.y, 250);
    EXPECT_EQ(window->scroll.x, 0);
    EXPECT_FALSE(window->CanScroll());
    EXPECT_FALSE(window->CanPan());

    window->SetScalePercent(400);
    EXPECT_EQ(window->displayed.cx, 1600);
    EXPECT_EQ(window->origin.x, 0);
    EXPECT_EQ(window->origin.y, 0);
    EXPECT_EQ(window->scroll.x, 300);
    EXPECT_EQ(window->scroll.y, 200);
    EXPECT_TRUE(window->CanScroll());
    EXPECT_TRUE(window->CanPan());
    EXPECT_TRUE(QV::Test::SameRect(window->GetDisplayedRect(), RECT{-300, -200, 1300, 1000}));
}

TEST_F(ImageWindowTest, WithoutAnImageTheWindowShowsAOnePixelPointAtItsCentre)
{
    auto window = Show(Image());
    EXPECT_EQ(window->displayed.cx, 1);
    EXPECT_EQ(window->displayed.cy, 1);
    EXPECT_EQ(window->origin.x, 499);
    EXPECT_EQ(window->HitTestTool(POINT{10, 10}), nullptr);
    EXPECT_TRUE(QV::Test::SameRect(window->GetActionRect(), RECT{0, 0, 0, 0}));
    EXPECT_FALSE(window->CanScroll());
}

TEST_F(ImageWindowTest, ScrollToClampsToTheExtent)
{
    auto window = Show(Solid(400, 300));
    window->SetScalePercent(400);  // 1600 x 1200 in 1000 x 800
    struct Case {
        POINT to;
        POINT expected;
    };
    const Case cases[] = {
        {{-5, -1}, {0, 0}},
        {{100, 50}, {100, 50}},
        {{5000, 5000}, {600, 400}},
        {{600, 400}, {600, 400}},
    };
    for (const auto& c : cases) {
        window->ScrollTo(c.to.x, c.to.y);
        EXPECT_EQ(window->scroll.x, c.expected.x);
        EXPECT_EQ(window->scroll.y, c.expected.y);
    }
    // Every scroll repaints the whole client area.
    EXPECT_EQ(host.invalidated.back().left, -1);
}

TEST_F(ImageWindowTest, ControlWheelZoomsBySixPercentANotchUpToTheLimit)
{
    auto window = Show(Solid(400, 300));
    g_ImageWindowFlags.controlDown = true;
    window->OnMouseWheel(120);
    EXPECT_EQ(window->GetScale().GetPercent(), 106);
    EXPECT_EQ(window->GetScale().GetMode(), ImageScale::Percent);
    EXPECT_EQ(window->GetScaleText(), L"106%");
    window->SetScalePercent(1000);
    window->OnMouseWheel(120);
    EXPECT_EQ(window->GetScale().GetPercent(), 1000);
    window->SetScalePercent(1);
    window->OnMouseWheel(-120);
    EXPECT_EQ(window->GetScale().GetPercent(), 1);
}

TEST_F(ImageWindowTest, TheWheelScrollsAlongTheImagesLongerSide)
{
    struct Case {
        const char* name;
        int width;
        int height;
        POINT expected;
    };
    const Case cases[] = {
        {"portrait", 1200, 3000, {100, 1260}},
        {"landscape", 3000, 1200, {1160, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Show(Solid(c.width, c.height));
        window->ScrollTo(100, 200);
        window->OnMouseWheel(-120);  // towards the user: back by 60
        window->OnMouseWheel(240);
        window->OnMouseWheel(2000);
        const POINT moved{window->scroll.x - 100, window->scroll.y - 200};
        EXPECT_EQ(moved.x + moved.y, -60 + 120 + 1000);
        EXPECT_EQ(window->scroll.x, c.expected.x);
        EXPECT_EQ(window->scroll.y, c.expected.y);
    }
}

TEST_F(ImageWindowTest, APressChoosesTheToolByPlaceSelectionAndControl)
{
    auto window = Show(Solid(2000, 1600));  // larger than the window: can scroll
    window->ScrollTo(0, 0);
    window->selection = RECT{100, 100, 300, 300};  // client (100, 100)-(300, 300) unscrolled
    struct Case {
        const char* name;
        POINT at;
        bool control;
        ImageCursor cursor;
    };
    const Case cases[] = {
        {"inside the selection", {150, 150}, false, ImageCursor::MoveSelection},
        {"outside it, image larger than the window", {600, 600}, false, ImageCursor::MoveImage},
        {"outside it with Control", {600, 600}, true, ImageCursor::Select},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_ImageWindowFlags.controlDown = c.control;
        window->OnLButtonDown(c.at);
        ASSERT_NE(window->activeTool, nullptr);
        EXPECT_EQ(host.cursor, c.cursor);
        EXPECT_TRUE(host.captured);
        EXPECT_TRUE(window->OnLButtonUp(c.at));
        EXPECT_FALSE(host.captured);
        window->selection = RECT{100, 100, 300, 300};
    }
    // A release without a tool is not the window's.
    EXPECT_FALSE(window->OnLButtonUp(POINT{1, 1}));
}

TEST_F(ImageWindowTest, ThePressThatAnOverlayTakesChoosesNoTool)
{
    auto window = Show(Solid(400, 300));
    window->overlay.rect = RECT{0, 0, 50, 50};
    window->OnLButtonDown(POINT{10, 10});
    EXPECT_EQ(window->activeTool, nullptr);
    EXPECT_FALSE(host.captured);
    window->OnLButtonDown(POINT{400, 300});
    EXPECT_NE(window->activeTool, nullptr);
}

TEST_F(ImageWindowTest, DraggingAndSelectingAndMovingTheSelection)
{
    auto window = Show(Solid(400, 300));  // at (300, 250), 100 %
    // A rubber band from (350, 270) to (450, 330) selects image pixels (50, 20)-(150, 80).
    window->OnLButtonDown(POINT{350, 270});
    window->OnMouseMove(POINT{400, 300});
    using Outlines = std::set<std::tuple<int, int, int, int>>;
    EXPECT_EQ(host.outlines, (Outlines{{350, 270, 400, 300}, {366, 280, 384, 290}}));
    window->OnMouseMove(POINT{450, 330});
    EXPECT_EQ(host.outlines, (Outlines{{350, 270, 450, 330}, {383, 290, 417, 310}}));
    window->OnLButtonUp(POINT{450, 330});
    EXPECT_TRUE(QV::Test::SameRect(window->selection, RECT{50, 20, 150, 80}));
    EXPECT_TRUE(host.outlines.empty());  // every band drawn was taken away again
    // The release repaints, which draws the selection.
    window->DrawSelection();

    // Moving it by (10, 5) through the move-selection tool.
    window->OnLButtonDown(POINT{360, 280});
    window->OnMouseMove(POINT{365, 282});
    window->OnMouseMove(POINT{370, 285});
    EXPECT_EQ(host.outlines, (Outlines{{360, 275, 460, 335}, {393, 295, 427, 315}}));
    window->OnLButtonUp(POINT{370, 285});
    EXPECT_TRUE(QV::Test::SameRect(window->selection, RECT{60, 25, 160, 85}));
    EXPECT_TRUE(host.outlines.empty());
    EXPECT_TRUE(QV::Test::SameRect(window->GetActionRect(), RECT{60, 25, 160, 85}));

    // A click without a drag leaves an empty selection: commands act on the whole image.
    g_ImageWindowFlags.controlDown = true;
    window->OnLButtonDown(POINT{320, 260});
    window->OnLButtonUp(POINT{320, 260});
    EXPECT_TRUE(IsRectEmpty(window->selection));
    EXPECT_TRUE(QV::Test::SameRect(window->GetActionRect(), RECT{0, 0, 400, 300}));

    // The selection and its thirds are drawn at their client place.
    window->selection = RECT{0, 0, 300, 300};
    host.outlines.clear();
    window->DrawSelection();
    EXPECT_EQ(host.outlines.size(), 2u);
    EXPECT_TRUE(host.outlines.count({300, 250, 600, 550}));
    EXPECT_TRUE(host.outlines.count({400, 350, 500, 450}));
}

TEST_F(ImageWindowTest, DraggingTheImageScrollsItWithTheMouse)
{
    auto window = Show(Solid(2000, 1600));
    window->ScrollTo(500, 400);
    window->OnLButtonDown(POINT{500, 500});
    window->OnMouseMove(POINT{450, 480});
    EXPECT_EQ(window->scroll.x, 550);
    EXPECT_EQ(window->scroll.y, 420);
    window->OnLButtonUp(POINT{700, 700});
    EXPECT_EQ(window->scroll.x, 300);
    EXPECT_EQ(window->scroll.y, 200);
    EXPECT_EQ(host.cursor, ImageCursor::DragImage);
}

TEST_F(ImageWindowTest, SelectionMappingFollowsZoomAndScroll)
{
    auto window = Show(Solid(2000, 1600));
    window->SetScalePercent(50);  // 1000 x 800: fills the window exactly
    const RECT client = window->ImageToClient(RECT{200, 100, 400, 300});
    EXPECT_TRUE(QV::Test::SameRect(client, RECT{100, 50, 200, 150}));
    EXPECT_TRUE(QV::Test::SameRect(window->ClientToImage(client), RECT{200, 100, 400, 300}));
    // Not normalised: a band dragged up and left comes out inverted.
    const RECT inverted = window->ClientToImage(RECT{200, 150, 100, 50});
    EXPECT_TRUE(IsRectEmpty(inverted));
    EXPECT_TRUE(QV::Test::SameRect(window->ImageToClient(RECT{}), RECT{}));
    EXPECT_EQ(CenterThirdRect(RECT{0, 0, 10, 20}).left, 3);
    EXPECT_TRUE(QV::Test::SameRect(CenterThirdRect(RECT{0, 0, 10, 20}), RECT{3, 6, 7, 14}));
}

TEST_F(ImageWindowTest, ZoomCommandsSetModeAndPercent)
{
    auto window = Show(Solid(2000, 1600));
    window->SetScalePercent(60);
    const int before = window->scaleRefreshes;
    EXPECT_TRUE(window->OnCommand(CImageWindowBase::kFitToWindow));
    EXPECT_EQ(window->GetScale().GetMode(), ImageScale::Fit);
    EXPECT_EQ(window->GetEffectivePercent(), 50);
    EXPECT_TRUE(window->OnCommand(CImageWindowBase::kFitToWindow));
    EXPECT_EQ(window->GetScale(), ImageScale(ImageScale::Percent, 100));
    EXPECT_EQ(window->GetEffectivePercent(), 100);
    EXPECT_TRUE(window->OnCommand(CImageWindowBase::kScaleDownToFit));
    EXPECT_EQ(window->GetScale(), ImageScale(ImageScale::Down, 100));
    EXPECT_TRUE(window->OnCommand(CImageWindowBase::kScaleUpToFit));
    EXPECT_EQ(window->GetScale(), ImageScale(ImageScale::Up, 100));
    EXPECT_TRUE(window->OnCommand(CImageWindowBase::kActualSize));
    EXPECT_EQ(window->GetScale(), ImageScale(ImageScale::Percent, 100));
    EXPECT_FALSE(window->OnCommand(40000));
    EXPECT_EQ(window->scaleRefreshes, before + 5);
}

TEST_F(ImageWindowTest, DoubleClickTogglesInThePaneAndCyclesInTheSlideShow)
{
    auto pane = Show<PaneWindow>(Solid(400, 300));
    auto show = Show<ShowWindow>(Solid(400, 300));
    std::vector<int> paneModes;
    std::vector<int> showModes;
    for (int i = 0; i < 4; ++i) {
        pane->OnLButtonDblClk();
        paneModes.push_back(pane->GetScale().GetMode());
        show->OnLButtonDblClk();
        showModes.push_back(show->GetScale().GetMode());
    }
    EXPECT_EQ(paneModes, (std::vector<int>{ImageScale::Fit, ImageScale::Percent, ImageScale::Fit, ImageScale::Percent}));
    EXPECT_EQ(showModes, (std::vector<int>{ImageScale::Fit, ImageScale::Down, ImageScale::Percent, ImageScale::Fit}));
}

TEST_F(ImageWindowTest, ResizingRecentresFittedImagesButKeepsAFixedPercentsScroll)
{
    auto window = Show(Solid(2000, 1600));
    window->ScrollTo(100, 100);
    const int refreshes = window->scaleRefreshes;
    window->OnSize(800, 600);
    EXPECT_EQ(window->scroll.x, 100);
    EXPECT_EQ(window->scaleRefreshes, refreshes);
    window->OnCommand(CImageWindowBase::kFitToWindow);
    host.client = RECT{0, 0, 500, 500};
    window->OnSize(500, 500);
    EXPECT_EQ(window->displayed.cx, 500);
    EXPECT_EQ(window->displayed.cy, 400);
    EXPECT_EQ(window->origin.y, 50);
    EXPECT_EQ(window->scaleRefreshes, refreshes + 2);
}

TEST_F(ImageWindowTest, AnimationAdvancesOnTicksAndMinusOnFrameZeroShowsTheLastFrame)
{
    auto window = Show(Solid(40, 30, 4));
    ASSERT_EQ(state.GetCompositeImage().Pages.size(), 4u);
    window->OnTick();  // time left 0 - 100 < 1: next frame, 150 to go
    EXPECT_EQ(window->frameIndex, 1);
    EXPECT_EQ(window->frameTimeLeft, 150);
    window->OnTick();
    EXPECT_EQ(window->frameIndex, 1);
    window->OnTick();
    EXPECT_EQ(window->frameIndex, 2);
    EXPECT_TRUE(QV::Test::SameRect(host.invalidated.back(), window->GetDisplayedRect()));

    window->frameIndex = 0;
    window->OnKeyDown(VK_OEM_MINUS);
    EXPECT_EQ(window->frameIndex, 3);
    EXPECT_TRUE(window->paused);
    window->OnTick();
    EXPECT_EQ(window->frameIndex, 3);  // paused
    window->OnKeyDown(VK_ADD);
    EXPECT_EQ(window->frameIndex, 0);
    window->OnKeyDown(VK_PAUSE);
    EXPECT_FALSE(window->paused);

    // A still image ignores the frame keys.
    auto still = Show(Solid(40, 30));
    still->OnKeyDown(VK_SUBTRACT);
    EXPECT_FALSE(still->paused);
}

TEST_F(ImageWindowTest, AFrameIndexLeftOverFromALongerAnimationIsWrappedWhenDrawn)
{
    auto window = Show(Solid(40, 30, 3));
    window->frameIndex = 7;
    QV::CRender render;
    ASSERT_TRUE(render.Create(RECT{0, 0, 1000, 800}, nullptr));
    window->RenderImage(render);
    EXPECT_EQ(window->frameIndex, 1);
}

TEST_F(ImageWindowTest, TheCursorHidesAfterFiveSecondsAtRestOverTheWindowOnly)
{
    auto window = Show(Solid(400, 300));
    window->OnMouseMove(POINT{10, 10});
    host.now += 4999;
    window->OnTick();
    EXPECT_TRUE(host.shows.empty());
    host.now += 1;
    window->OnTick();
    EXPECT_EQ(host.shows, (std::vector<bool>{false}));
    EXPECT_FALSE(g_ImageWindowFlags.cursorShown);
    window->OnMouseMove(POINT{11, 10});
    EXPECT_EQ(host.shows, (std::vector<bool>{false, true}));

    // Over another window the deadline keeps moving.
    host.over = false;
    host.now += 60000;
    window->OnTick();
    EXPECT_EQ(host.shows.size(), 2u);
    // With the context menu open it stays shown.
    host.over = true;
    g_ImageWindowFlags.contextMenuShown = true;
    host.now += 60000;
    window->OnTick();
    EXPECT_EQ(host.shows.size(), 2u);
    g_ImageWindowFlags.contextMenuShown = false;
    window->OnTick();
    EXPECT_EQ(host.shows.back(), false);
    // Closing the window shows it again.
    window->OnDestroy();
    EXPECT_EQ(host.shows.back(), true);
    EXPECT_TRUE(g_ImageWindowFlags.cursorShown);
}

TEST_F(ImageWindowTest, TheCursorShowsWhatAPressWouldDo)
{
    auto window = Show(Solid(2000, 1600));
    window->ScrollTo(0, 0);
    window->selection = RECT{0, 0, 100, 100};
    window->overlay.rect = RECT{900, 700, 1000, 800};
    struct Case {
        POINT at;
        bool control;
        ImageCursor cursor;
    };
    const Case cases[] = {
        {{50, 50}, false, ImageCursor::MoveSelection},
        {{500, 500}, false, ImageCursor::DragImage},
        {{500, 500}, true, ImageCursor::Arrow},
    };
    for (const auto& c : cases) {
        g_ImageWindowFlags.controlDown = c.control;
        window->UpdateCursorAt(c.at);
        EXPECT_EQ(host.cursor, c.cursor);
    }
    host.cursor = ImageCursor::Select;
    window->UpdateCursorAt(POINT{950, 750});  // the overlay sets its own
    EXPECT_EQ(host.cursor, ImageCursor::Select);
}

// The checksum worker runs, and its answers reach the state when the test
// lets them (WaitForChecksums), as the window thread's queue would.
class ImageWindowDiskTest : public QV::Test::ImageStateFixture {
protected:
    ImageWindowDiskTest() { g_ImageWindowFlags = ImageWindowFlags{}; }
    // The picture shown, and its content's checksum read, as before any
    // change another program makes.
    void ShowRead(const std::wstring& path)
    {
        state.OpenImage(Solid(40, 30), path);
        ASSERT_TRUE(posts.WaitForChecksums(state));
    }

    FakeImageWindowHost host;
    QV::Test::WindowThreadPosts::Install installed{posts};
};

QV_SUITE_STARTS_THREADS(ImageWindowDiskTest);

TEST_F(ImageWindowDiskTest, AFileRewrittenOnDiskIsAskedAboutOnceAfterTheFolderIsReRead)
{
    const std::wstring path = AddPicture("a.qvp");
    Image image = Solid(40, 30);
    state.OpenImage(image, path);
    FolderState folder;
    {
        PaneWindow window(host, state);
        window.OnCreate(&folder);
        folder.FolderRefreshed.Invoke();
        EXPECT_TRUE(host.questions.empty());  // unchanged

        // Rewritten a while later.
        const auto file = std::filesystem::path(path);
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
        folder.FolderRefreshed.Invoke();
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0], L"Image 'a.qvp' has changed on disk.\nDo you want to reload it?");
        folder.FolderRefreshed.Invoke();  // No: the same change is not asked about again
        EXPECT_EQ(host.questions.size(), 1u);
    }
    // The window is gone: a re-read no longer reaches it.
    folder.FolderRefreshed.Invoke();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(folder.FolderRefreshed.IsEmpty());
}

// A file the program wrote itself (a lossless turn of the selection commits
// its output the same way) is shown as it now is when the folder is re-read,
// without a question; an edit not saved yet is kept. A change made by another
// program is asked about.
TEST_F(ImageWindowDiskTest, TheProgramsOwnWriteIsShownWithoutAQuestionAnotherProgramsIsAsked)
{
    const std::wstring path = AddPicture("a.qvp");
    state.OpenImage(Solid(40, 30), path);
    FolderState folder;
    PaneWindow window(host, state);
    window.OnCreate(&folder);
    const auto writeAsTheProgram = [&](int width) {
        CLoadAny loader(*registry);
        ASSERT_TRUE(QV::SaveImageFile(QV::Test::TestPictureLoader::kKey, loader, path, Solid(width, 30), g_NullStatus));
    };

    writeAsTheProgram(30);
    folder.FolderRefreshed.Invoke();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(state.GetImage().GetFirstPage().GetWidth(), 30) << "the file as the program wrote it";

    state.SetImage(Solid(20, 30), L"Negate");
    writeAsTheProgram(25);
    folder.FolderRefreshed.Invoke();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(state.GetImage().GetFirstPage().GetWidth(), 20) << "the edit stays";

    // Another program appends to the file.
    const std::string append = "printf ' ' >> '" + QV::Platform::WideToUtf8(path) + "'";
    ASSERT_EQ(std::system(append.c_str()), 0);
    folder.FolderRefreshed.Invoke();
    ASSERT_EQ(host.questions.size(), 1u);
    // The question says what each answer does to the edit not saved, and
    // what a save then does to the other program's change.
    EXPECT_EQ(host.questions[0],
              L"Image 'a.qvp' has changed on disk.\nDo you want to reload it?\n\n"
              L"Yes shows the file as it is now: the changes not saved (Negate) are lost. No keeps the picture "
              L"shown here with its changes; saving it then writes it over the file. If neither changed the picture "
              L"itself, the descriptions (EXIF, IPTC, XMP) that only the other program changed are kept.");
}

// How another program changes a file behind the pane's back.
enum class OtherProgramWrite {
    TimeKept,         // rewritten in place, same size, its write time put back (touch -r)
    TimeSetBack,      // rewritten with a write time an hour older
    ReplacedOldTime,  // a new file renamed into its place with the old time (rsync)
};

struct timespec ChangeTimeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ctim;
}

// The file system's clock runs in coarse steps: a change made in the same step
// as the file's last one would carry the same change time, which no change of
// another program made later does. Waits for the clock's next step.
void WaitForTheChangeClockPast(const std::filesystem::path& path)
{
    const std::filesystem::path probe = path.parent_path() / ".clock-probe";
    QV::Test::WriteText(probe, "p");
    const struct timespec then = ChangeTimeOf(path);
    for (;;) {
        ASSERT_EQ(::chmod(probe.c_str(), 0644), 0);
        const struct timespec now = ChangeTimeOf(probe);
        if (now.tv_sec != then.tv_sec || now.tv_nsec != then.tv_nsec)
            break;
    }
    std::filesystem::remove(probe);
}

// Writes `text` over the file as `how` says, leaving its write time as it was
// (or an hour older).
void WriteBehindTheProgramsBack(const std::filesystem::path& path, const std::string& text, OtherProgramWrite how)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    WaitForTheChangeClockPast(path);
    std::filesystem::path written = path;
    if (how == OtherProgramWrite::ReplacedOldTime)
        written = path.parent_path() / ".incoming";
    QV::Test::WriteText(written, text);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (how == OtherProgramWrite::TimeSetBack)
        times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, 0), 0);
    if (how == OtherProgramWrite::ReplacedOldTime)
        std::filesystem::rename(written, path);
}

// Another program's change is seen whatever it does to the write time, on a
// plain file and on the file a shown link leads to (in another folder). The
// question comes before anything is saved: the edit is not written over the
// change, and Yes shows the file as the other program left it.
TEST_F(ImageWindowDiskTest, AChangeThatKeepsOrSetsBackTheWriteTimeIsAskedAboutPlainOrLinked)
{
    namespace fs = std::filesystem;
    int n = 0;
    for (const OtherProgramWrite how :
         {OtherProgramWrite::TimeKept, OtherProgramWrite::TimeSetBack, OtherProgramWrite::ReplacedOldTime}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "write " << static_cast<int>(how) << (linked ? ", linked" : ", plain"));
            ++n;
            const std::string name = "p" + std::to_string(n) + ".qvp";
            fs::path file = temp.path / name;
            std::wstring shown = temp.Wide(name);
            if (linked) {
                fs::create_directories(temp.path / "elsewhere");
                file = temp.path / "elsewhere" / name;
                QV::Test::TestPicture{}.WriteTo(file);
                fs::create_symlink(file, temp.path / name);
            } else {
                AddPicture(name);
            }
            ShowRead(shown);
            if (linked) {
                EXPECT_EQ(coupling.shownFile, shown) << "the folder's watch is told what is shown";
            }
            state.SetImage(Solid(20, 30), L"Negate");
            FolderState folder;
            PaneWindow window(host, state);
            window.OnCreate(&folder);
            host.questions.clear();
            host.answer = true;
            windows.answer = IDNO;  // the edit is dropped for the reload

            QV::Test::TestPicture theirs;
            theirs.width = 41;
            WriteBehindTheProgramsBack(file, theirs.Text(), how);
            folder.FolderRefreshed.Invoke();
            if (how == OtherProgramWrite::TimeKept) {
                // Size and times as they were: only the content tells, and
                // it is read off the window's thread. The question comes
                // with the answer.
                EXPECT_TRUE(host.questions.empty()) << "the file was read on the window's thread";
                EXPECT_TRUE(state.IsReadingChecksum());
                ASSERT_TRUE(posts.WaitForChecksums(state));
            }
            ASSERT_EQ(host.questions.size(), 1u) << "the change was not seen";
            EXPECT_EQ(host.questions[0].substr(0, host.questions[0].find(L"\n\n")),
                      L"Image '" + QV::Platform::Utf8ToWide(name) + L"' has changed on disk.\nDo you want to reload it?");
            EXPECT_NE(host.questions[0].find(L"the changes not saved (Negate) are lost"), std::wstring::npos);
            EXPECT_EQ(state.GetImage().GetFirstPage().GetWidth(), 41) << "the file as the other program left it";
            EXPECT_FALSE(state.IsEdited());
            EXPECT_EQ(QV::Test::ReadText(file), theirs.Text());
            EXPECT_EQ(fs::is_symlink(temp.path / name), linked);
            folder.FolderRefreshed.Invoke();
            EXPECT_EQ(host.questions.size(), 1u) << "asked once";
        }
    }
}

// What other programs do to a file without touching its bytes: each moves
// its change time and nothing else, and the picture is the same, so nothing
// is asked. A rewrite that keeps the write time, after it, is still asked
// about. A change this system cannot make here is skipped with its reason.
struct AttributeChange {
    const char* name;
    // Empty when done, else why it cannot be done here.
    std::function<std::string(const std::filesystem::path& file)> act;
};

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

class ImageWindowAttributeChangeTest : public ImageWindowDiskTest,
                                       public ::testing::WithParamInterface<AttributeChange> {};

QV_SUITE_STARTS_THREADS(ImageWindowAttributeChangeTest);

TEST_P(ImageWindowAttributeChangeTest, AChangeOfTheFilesAttributesOrNamesIsNoChangeOfThePicture)
{
    namespace fs = std::filesystem;
    const std::wstring path = AddPicture("a.qvp");
    const fs::path file(path);
    ShowRead(path);
    FolderState folder;
    PaneWindow window(host, state);
    window.OnCreate(&folder);

    const struct timespec before = ChangeTimeOf(file);
    WaitForTheChangeClockPast(file);
    if (const std::string why = GetParam().act(file); !why.empty())
        GTEST_SKIP() << "not tried here: " << why;
    const struct timespec after = ChangeTimeOf(file);
    ASSERT_FALSE(after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec) << "the change time moved";
    folder.FolderRefreshed.Invoke();
    ASSERT_TRUE(posts.WaitForChecksums(state));
    EXPECT_TRUE(host.questions.empty());

    QV::Test::TestPicture theirs;
    theirs.width = 41;
    WriteBehindTheProgramsBack(file, theirs.Text(), OtherProgramWrite::TimeKept);
    folder.FolderRefreshed.Invoke();
    ASSERT_TRUE(posts.WaitForChecksums(state));
    ASSERT_EQ(host.questions.size(), 1u) << "a rewrite that keeps the size and the write time";
    EXPECT_EQ(host.questions[0], L"Image 'a.qvp' has changed on disk.\nDo you want to reload it?");
}

INSTANTIATE_TEST_SUITE_P(
    EachChange, ImageWindowAttributeChangeTest,
    ::testing::Values(
        AttributeChange{"chmod",
                        [](const std::filesystem::path& file) {
                            return ::chmod(file.c_str(), 0600) == 0 ? std::string() : Failed("chmod 600");
                        }},
        AttributeChange{"chown",
                        [](const std::filesystem::path& file) {
                            if (::getuid() != 0)
                                return std::string("giving the file to another account needs root");
                            return ::chown(file.c_str(), 12345, 12345) == 0 ? std::string() : Failed("chown");
                        }},
        AttributeChange{"xattr",
                        [](const std::filesystem::path& file) {
                            if (::setxattr(file.c_str(), "user.comment", "x", 1, 0) == 0 ||
                                ::setxattr(file.c_str(), "trusted.comment", "x", 1, 0) == 0)
                                return std::string();
                            return Failed("an extended attribute (user. or trusted.)");
                        }},
        AttributeChange{"hardlink",
                        [](const std::filesystem::path& file) {
                            return ::link(file.c_str(), (file.parent_path() / "b.qvp").c_str()) == 0
                                       ? std::string()
                                       : Failed("a second name (a hard link)");
                        }}),
    [](const ::testing::TestParamInfo<AttributeChange>& info) { return std::string(info.param.name); });

// The program renames the shown file: the rename moves the file's change
// time, and is no change of the picture to ask about.
TEST_F(ImageWindowDiskTest, TheShownFileRenamedByTheProgramIsNoChange)
{
    const std::wstring from = AddPicture("before.qvp");
    state.OpenImage(Solid(40, 30), from);
    FolderState folder;
    PaneWindow window(host, state);
    window.OnCreate(&folder);
    WaitForTheChangeClockPast(temp.path / "before.qvp");
    std::filesystem::rename(temp.path / "before.qvp", temp.path / "after.qvp");
    state.OnFileRenamed(from, temp.Wide("after.qvp"));
    EXPECT_EQ(coupling.shownFile, temp.Wide("after.qvp"));
    folder.FolderRefreshed.Invoke();
    EXPECT_TRUE(host.questions.empty());
}

// The pane and the slide show's window each look when the folder is re-read:
// the file's change is one record of the image state, so it is asked about
// once, and "Yes" reads the file once.
TEST_F(ImageWindowDiskTest, TwoWindowsOverOneImageAskAboutAChangeOnce)
{
    const std::wstring path = AddPicture("a.qvp");
    state.OpenImage(Solid(40, 30), path);
    FolderState folder;
    FakeImageWindowHost slideShowHost;
    host.answer = true;
    slideShowHost.answer = true;
    int reads = 0;
    QV::Test::g_OnPictureRead = [&](const std::string&, IStatus&) { return ++reads > 0; };
    const struct StopCounting {
        ~StopCounting() { QV::Test::g_OnPictureRead = nullptr; }
    } stopCounting;
    {
        PaneWindow pane(host, state);
        pane.OnCreate(&folder);
        PaneWindow slideShow(slideShowHost, state);
        slideShow.OnCreate(&folder);
        const auto file = std::filesystem::path(path);
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
        folder.FolderRefreshed.Invoke();
        EXPECT_EQ(host.questions.size() + slideShowHost.questions.size(), 1u);
        EXPECT_EQ(reads, 1);
        folder.FolderRefreshed.Invoke();
        EXPECT_EQ(host.questions.size() + slideShowHost.questions.size(), 1u);
    }
}

} // namespace
