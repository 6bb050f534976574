#include "browser/wx/image_ctrl.h"

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "base/delegate.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/window_picture.h"
#include "browser/decode_and_scale_thread.h"
#include "browser/image_state.h"
#include "browser/wx/image_navigation_wx.h"
#include "imaging/render.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "tests/formats/large_jpeg.h"
#include "support/test_labels.h"
#include "ui/flickr_services.h"
#include "ui/frames/frame_button_bar.h"
#include "ui/wx/frame_test_host.h"
#include "ui/wx/menu_command_id.h"

namespace {

using namespace QV;
using QV::Test::WaitFor;

// A drag from another program: it offers its formats with their bytes, and
// the target is asked as the toolkit asks it (which offered format the
// target's data object takes, then that format's bytes put into it).
class DragFromAnotherProgram : public CDropTargetImpl<CImageCtrl> {
public:
    DragFromAnotherProgram(CImageCtrl* pane, std::vector<std::pair<std::string, std::vector<uint8_t>>> offered)
        : CDropTargetImpl<CImageCtrl>(pane), m_offered(std::move(offered))
    {
    }

protected:
    bool IsPictureOffered() override { return Matching() != nullptr; }
    bool GetData() override
    {
        const auto* offer = Matching();
        return offer != nullptr &&
               GetDataObject()->SetData(wxDataFormat(offer->first), offer->second.size(), offer->second.data());
    }

private:
    const std::pair<std::string, std::vector<uint8_t>>* Matching()
    {
        for (const auto& offer : m_offered)
            if (GetDataObject()->IsSupportedFormat(wxDataFormat(offer.first), wxDataObject::Set))
                return &offer;
        return nullptr;
    }

    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_offered;
};

// The picture as wxWidgets' own handlers write it.
std::vector<uint8_t> Encoded(const Image& image, wxBitmapType type)
{
    const Page page = image.GetFirstPage();
    wxImage picture(page.GetWidth(), page.GetHeight());
    for (int y = 0; y < page.GetHeight(); ++y)
        for (int x = 0; x < page.GetWidth(); ++x) {
            const uint8_t* p = page.GetRow(y) + 3 * x;
            picture.SetRGB(x, y, p[2], p[1], p[0]);
        }
    if (wxImage::FindHandler(type) == nullptr)
        wxImage::AddHandler(type == wxBITMAP_TYPE_PNG ? static_cast<wxImageHandler*>(new wxPNGHandler())
                                                      : static_cast<wxImageHandler*>(new wxBMPHandler()));
    wxMemoryOutputStream stream;
    EXPECT_TRUE(picture.SaveFile(stream, type));
    std::vector<uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class CImageCtrlTest : public ::testing::Test {
protected:
    // The PNG reader reads XMP through the toolkit, which an earlier suite of
    // the program may have ended.
    static void SetUpTestSuite() { QV::Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    // `formats`: what the pane's pictures are read with (a format the tests steer by default).
    explicit CImageCtrlTest(std::unique_ptr<ImageLoaderRegistry> formats = QV::Test::MakeSteerableRegistry())
        : registry(std::move(formats)), m_saved(g_Application.Settings())
    {
        g_ImageWindowFlags = ImageWindowFlags{};
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowDescription = true; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowFlickrPicOfInterest = true; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ToolTips = true; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.UseEffects = false; });
        QV::CRender::RefreshColors();
        window = new QV::Test::FrameTestWindow(false, wxSize(900, 640));
        pane = new CImageCtrl(window, state, nullptr, settingsChanged, picture);
        pane->SetConnectedStateSource([this] { return online; });
        window->onTick = [this] { pane->OnIdle(); };
        coupling.view = pane;
        // What the normal view does when the image changed.
        coupling.Observe(state);
        coupling.onScaleViews = [this](bool) {
            pane->RecalcLayout(true);
            pane->UpdateScaleFrames();
            pane->Refresh();
        };
        window->Show();
    }
    ~CImageCtrlTest() override
    {
        coupling.onScaleViews = nullptr;
        coupling.view = nullptr;
        delete window;
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    bool Laid() { return pane->IsShownOnScreen() && pane->GetClientSize().GetWidth() > 800; }

    void PostMouse(wxEventType type, wxPoint point)
    {
        auto* event = new wxMouseEvent(type);
        event->SetPosition(point);
        event->SetEventObject(pane);
        pane->GetEventHandler()->QueueEvent(event);
    }

    // Which of the overlays are visible, in list order, as letters:
    // Welcome, Info, Flickr, Bar, Navigator.
    std::string Shown() const
    {
        std::string shown;
        for (const auto& [frame, letter] : {std::pair<Frame*, char>{&pane->welcome, 'W'},
                                            {&pane->info, 'I'},
                                            {&pane->flickr, 'F'},
                                            {&pane->bar, 'B'},
                                            {&pane->GetNavigator(), 'N'}})
            if (frame->visible)
                shown += letter;
        return shown;
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::ImageStateCoupling coupling;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingMessageBoxHost boxes;
    std::unique_ptr<ImageLoaderRegistry> registry;
    ImageState state{coupling, coupling, coupling, coupling, *registry};
    // The application state's change event.
    Delegate::Event settingsChanged;
    PictureOfInterest picture;
    bool online = false;
    // A panel a test adds; it outlives the window.
    std::unique_ptr<FrameButtonBar> extra;
    QV::Test::FrameTestWindow* window;
    CImageCtrl* pane;

private:
    ApplicationSettings m_saved;
};

TEST_F(CImageCtrlTest, WithoutAnImageOnlyTheWelcomePageAndThePictureOfInterestShow)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    const struct {
        bool online;
        bool pictureOfInterest;
        const char* shown;
    } cases[] = {
        {false, true, "W"},
        {true, true, "WF"},
        {true, false, "W"},
        {false, false, "W"},
    };
    for (const auto& c : cases) {
        online = c.online;
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowFlickrPicOfInterest = c.pictureOfInterest; });
        settingsChanged.Invoke();  // a panel setting was toggled
        EXPECT_EQ(Shown(), c.shown) << "on line " << c.online << ", setting " << c.pictureOfInterest;
    }
    // The welcome page is laid out over the pane.
    EXPECT_GT(RectWidth(pane->welcome.rect), 100);
    pane->Update();
    QV::Test::SaveScreenshot(*pane, "image_ctrl_welcome.png");
}

// While the main window is put together the pane is resized several times
// before it is on screen: its panels are laid out once, when it first paints,
// at the size it then has.
TEST_F(CImageCtrlTest, APaneNotYetOnScreenLaysItsPanelsOutWhenItFirstPaints)
{
    auto* hidden = new QV::Test::FrameTestWindow(false, wxSize(700, 500));
    auto* later = new CImageCtrl(hidden, state, nullptr, settingsChanged, picture);
    for (const wxSize size : {wxSize(200, 150), wxSize(400, 300), wxSize(640, 460)})
        later->SetSize(size);
    EXPECT_TRUE(later->IsLayoutDue());
    EXPECT_EQ(RectWidth(later->welcome.rect), 0) << "laid out before it was on screen";

    hidden->Show();
    ASSERT_TRUE(WaitFor([&] { return later->IsShownOnScreen() && !later->IsLayoutDue(); }));
    const RECT laid = later->welcome.rect;
    EXPECT_GT(RectWidth(laid), 100);
    // The same as a layout made now, on screen.
    later->RelayoutFrames();
    EXPECT_FALSE(later->IsLayoutDue());
    const RECT now = later->welcome.rect;
    EXPECT_EQ(std::tie(now.left, now.top, now.right, now.bottom), std::tie(laid.left, laid.top, laid.right, laid.bottom));
    delete hidden;
}

TEST_F(CImageCtrlTest, APictureLargerThanThePaneShowsTheNavigatorUntilItIsFitted)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    state.OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    EXPECT_EQ(Shown(), "IBN");
    EXPECT_EQ(pane->GetScale().GetMode(), ImageScale::Percent);
    pane->wxWindow::Refresh();
    pane->Update();
    QV::Test::SaveScreenshot(*pane, "image_ctrl.png");

    // A double-click fits it: nothing left to pan, the navigator goes.
    PostMouse(wxEVT_LEFT_DCLICK, wxPoint(400, 300));
    ASSERT_TRUE(WaitFor([&] { return pane->GetScale().GetMode() == ImageScale::Fit; }));
    EXPECT_EQ(Shown(), "IB");
    EXPECT_EQ(pane->bar.scale.link.text, L"Fit");
    // A small picture at 100 % has nothing to pan either.
    PostMouse(wxEVT_LEFT_DCLICK, wxPoint(400, 300));
    ASSERT_TRUE(WaitFor([&] { return pane->GetScale().GetMode() == ImageScale::Percent; }));
    EXPECT_EQ(Shown(), "IBN");
    state.OpenImage(QV::Test::Landscape(300, 200), L"/pictures/small.jpg");
    EXPECT_EQ(Shown(), "IB");
    state.ClearImage();
    EXPECT_EQ(Shown(), "W");
}

// The pane over the program's own formats, its pictures loaded by the Decode
// And Scale worker as a click in the folder has them loaded, and handed back
// to the image state as the main window hands them.
class CImageCtrlLoadTest : public CImageCtrlTest {
protected:
    CImageCtrlLoadTest() : CImageCtrlTest(std::make_unique<ImageLoaderRegistry>())
    {
        worker = new RefObj<DecodeAndScaleThread>(coupling, *registry, loading);
        coupling.worker = worker.get();
        worker->Start();
    }
    ~CImageCtrlLoadTest() override
    {
        worker->Stop();
        EXPECT_TRUE(worker->WaitForEnd(30000));
        coupling.worker = nullptr;
        worker.Release();
        coupling.TakePosted();
    }

    // The folder holds the file alone; a click on it.
    void Click(const std::wstring& path)
    {
        coupling.itemPaths = {path};
        state.LoadItem(0);
        ASSERT_TRUE(coupling.WaitForPosts(1));
        for (const RefPtr<CImageLoad>& result : coupling.TakePosted())
            state.OnImageLoaded(*result);
    }
    // What the status bar shows now.
    std::string StatusText()
    {
        const std::vector<std::string> calls = coupling.CallsStartingWith("SetStatusText ");
        return calls.empty() ? std::string() : calls.back().substr(std::strlen("SetStatusText "));
    }
    // The pane's middle row as drawn: its grey level at a quarter and at three quarters of its width.
    std::pair<int, int> DrawnShades()
    {
        const wxSize size = pane->GetClientSize();
        std::vector<uint32_t> pixels(static_cast<std::size_t>(size.GetWidth()) * size.GetHeight());
        EXPECT_TRUE(PrintWindowClient(*pane, pixels.data(), size.GetWidth(), size.GetHeight(), size.GetWidth()));
        const auto at = [&](int x) {
            return static_cast<int>(pixels[static_cast<std::size_t>(size.GetHeight() / 2) * size.GetWidth() + x] & 0xFF);
        };
        return {at(size.GetWidth() / 4), at(size.GetWidth() * 3 / 4)};
    }

    std::atomic<bool> loading{false};
    RefPtr<DecodeAndScaleThread> worker;
};

QV_SUITE_STARTS_THREADS(CImageCtrlLoadTest);

// A 24000 x 8000 panorama has more pixels than the program decodes: it is
// decoded at half its size, shown, and fitted into the pane like any large
// picture, the status bar naming the file's own size. A header that claims
// 30000 x 30000 in a few hundred bytes is refused with its size and why, in
// place of "Loading ...", and the picture shown before stays.
TEST_F(CImageCtrlLoadTest, APanoramaBeyondThePixelBudgetShowsReducedAndAnEmptyClaimIsRefusedWithItsSize)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    QV::Test::WriteLargeGreyJpeg(temp.path / "panorama.jpg", QV::Test::kPanoramaWidth, QV::Test::kPanoramaHeight);
    const QV::Test::Bytes claiming = QV::Test::JpegClaiming(30000, 30000);
    QV::Test::WriteBytes(temp.path / "huge.jpg", claiming);

    Click(temp.Wide("panorama.jpg"));
    EXPECT_EQ(StatusText(), "Viewing panorama.jpg (24000x8000x8 Jpeg JFIF 1.1) No-Loss");
    ASSERT_FALSE(state.GetImage().Pages.empty());
    const Page shown = state.GetImage().GetFirstPage();
    EXPECT_EQ(shown.GetWidth(), QV::Test::kPanoramaWidth / 2);
    EXPECT_EQ(shown.GetHeight(), QV::Test::kPanoramaHeight / 2);
    PostMouse(wxEVT_LEFT_DCLICK, wxPoint(400, 300));
    ASSERT_TRUE(WaitFor([&] { return pane->GetScale().GetMode() == ImageScale::Fit; }));
    pane->wxWindow::Refresh();
    pane->Update();
    QV::Test::SaveScreenshot(*pane, "image_ctrl_panorama.png");
    const auto [left, right] = DrawnShades();
    EXPECT_NEAR(left, QV::Test::LargeJpegShade(QV::Test::kPanoramaWidth / 4, QV::Test::kPanoramaWidth), 12);
    EXPECT_NEAR(right, QV::Test::LargeJpegShade(QV::Test::kPanoramaWidth * 3 / 4, QV::Test::kPanoramaWidth), 12);

    Click(temp.Wide("huge.jpg"));
    EXPECT_EQ(StatusText(), "Could not open 'huge.jpg' as an image: 30000x30000 pixels declared in " +
                                std::to_string(claiming.size()) +
                                " bytes: too little data for that size, the file is damaged");
    EXPECT_EQ(state.GetFilePath(), temp.Wide("panorama.jpg")) << "the picture shown before stays";
}

TEST_F(CImageCtrlTest, TheInformationPanelFollowsItsSettingAtTheNextNotification)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    state.OpenImage(QV::Test::Landscape(400, 300), L"/pictures/lake.jpg");
    ASSERT_TRUE(pane->info.visible);
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowDescription = false; });
    EXPECT_TRUE(pane->info.visible) << "not before the notification";
    settingsChanged.Invoke();
    EXPECT_FALSE(pane->info.visible);
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowDescription = true; });
    settingsChanged.Invoke();
    EXPECT_TRUE(pane->info.visible);
    EXPECT_GT(RectWidth(pane->info.rect), 0) << "laid out again when it came back";
}

TEST_F(CImageCtrlTest, APictureDroppedFromAnotherProgramShowsWithNoFileBehindIt)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    const Image source = QV::Test::Landscape(64, 48);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> offered;
    } cases[] = {
        {"PNG", {{"text/plain", {'h', 'i'}}, {"image/png", Encoded(source, wxBITMAP_TYPE_PNG)}}},
        {"BMP", {{"image/bmp", Encoded(source, wxBITMAP_TYPE_BMP)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.OpenImage(QV::Test::Landscape(20, 10), L"/pictures/before.jpg");
        DragFromAnotherProgram drag(pane, c.offered);
        EXPECT_EQ(drag.OnEnter(10, 10, wxDragMove), wxDragCopy);
        EXPECT_TRUE(drag.IsHolding());
        EXPECT_EQ(drag.OnDragOver(20, 20, wxDragMove), wxDragCopy);
        ASSERT_TRUE(drag.OnDrop(20, 20));
        ASSERT_EQ(drag.OnData(20, 20, wxDragMove), wxDragCopy);
        EXPECT_FALSE(drag.IsHolding());

        EXPECT_TRUE(state.GetFilePath().empty());
        const Page shown = state.GetImage().GetFirstPage();
        EXPECT_EQ(shown.GetWidth(), 64);
        EXPECT_EQ(shown.GetHeight(), 48);
        EXPECT_EQ(std::vector<uint8_t>(shown.GetRow(47), shown.GetRow(47) + 9),
                  std::vector<uint8_t>(source.GetFirstPage().GetRow(47), source.GetFirstPage().GetRow(47) + 9));
        EXPECT_EQ(pane->displayed.cx, 64) << "shown at once";

        // Saving asks for a name: it has no file and no format of its own.
        boxes.shown.clear();
        windows.saveDialogs = 0;
        EXPECT_FALSE(state.Save());  // the test's dialog is cancelled
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QV::Platform::LoadString(197));
        EXPECT_EQ(windows.saveDialogs, 1);
    }
}

// A drop onto an edited picture asks the save question first, as opening
// another image does: kept on Cancel, replaced on No.
TEST_F(CImageCtrlTest, ADropOntoAnEditedPictureAsksFirst)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.AutoSave = false; });
    const Image source = QV::Test::Landscape(64, 48);
    for (const int answer : {IDCANCEL, IDNO}) {
        SCOPED_TRACE(answer);
        state.OpenImage(QV::Test::Landscape(20, 10), L"/pictures/before.jpg");
        state.SetImage(QV::Test::Landscape(30, 10), L"Crop");
        windows.questions.clear();
        windows.answer = answer;
        DragFromAnotherProgram drag(pane, {{"image/png", Encoded(source, wxBITMAP_TYPE_PNG)}});
        EXPECT_EQ(drag.OnEnter(10, 10, wxDragMove), wxDragCopy);
        ASSERT_TRUE(drag.OnDrop(20, 20));
        ASSERT_EQ(drag.OnData(20, 20, wxDragMove), wxDragCopy);
        ASSERT_TRUE(WaitFor([&] { return !windows.questions.empty(); }));
        EXPECT_EQ(windows.questions.size(), 1u);
        EXPECT_EQ(state.GetImage().GetFirstPage().GetWidth(), answer == IDCANCEL ? 30 : 64);
        EXPECT_EQ(state.IsEdited(), answer == IDCANCEL);
    }
}

TEST_F(CImageCtrlTest, WhatIsNoPictureGetsNoDropEffect)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    state.OpenImage(QV::Test::Landscape(20, 10), L"/pictures/before.jpg");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> offered;
        bool entered;
    } cases[] = {
        {"text", {{"text/plain", {'h', 'i'}}, {"text/uri-list", {'f', 'i', 'l', 'e'}}}, false},
        {"a JPEG", {{"image/jpeg", {0xFF, 0xD8, 0xFF}}}, false},
        {"a PNG that is not one", {{"image/png", {'n', 'o', 't', ' ', 'P', 'N', 'G'}}}, true},
        {"a 54-byte bitmap claiming 16384 x 8192",
         {{"image/bmp", {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0,
                         1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragFromAnotherProgram drag(pane, c.offered);
        EXPECT_EQ(drag.OnEnter(10, 10, wxDragCopy), c.entered ? wxDragCopy : wxDragNone);
        EXPECT_EQ(drag.OnDragOver(20, 20, wxDragCopy), c.entered ? wxDragCopy : wxDragNone);
        EXPECT_EQ(drag.OnDrop(20, 20), c.entered);
        EXPECT_EQ(drag.OnData(20, 20, wxDragCopy), wxDragNone);
        EXPECT_EQ(state.GetFilePath(), L"/pictures/before.jpg") << "nothing changed";
        drag.OnLeave();
        EXPECT_FALSE(drag.IsHolding());
    }
}

TEST_F(CImageCtrlTest, TheHoveredButtonsTipIsTheSecondPartOfItsCommandString)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    const auto centre = [](const Frame& frame) {
        return wxPoint((frame.rect.left + frame.rect.right) / 2, (frame.rect.top + frame.rect.bottom) / 2);
    };
    // The bar's buttons answer the tooltip walk with their commands.
    state.OpenImage(QV::Test::Landscape(400, 300), L"/pictures/lake.jpg");
    // The pointer is moved again at each look: the bar may still be laid out
    // anew for the image, and on the display the tests share, another test's
    // window appearing under the real pointer takes the hover away.
    FrameVisitorTooltip walk;
    ASSERT_TRUE(WaitFor([&] {
        walk = FrameVisitorTooltip();
        pane->VisitFrames(walk);
        if (pane->IsToolTipActive() && walk.found)
            return true;
        PostMouse(wxEVT_MOTION, centre(*pane->bar.buttons.children[0]));
        return false;
    }));
    EXPECT_EQ(walk.commandId, kImageCtrlButtons[0].commandId);
    state.ClearImage();

    // Two buttons whose strings the table holds: one with a line feed after
    // its first part (190), one without (40362).
    extra = std::make_unique<FrameButtonBar>(&pane->GetFrameParent());
    extra->AddButton(40362, 13);
    extra->AddButton(190, 6);
    pane->AddFrame(*extra);
    pane->RelayoutFrames();
    const std::wstring prompted = QV::Platform::LoadString(190);
    const wxString afterLineFeed(prompted.substr(prompted.find(L'\n') + 1));
    PostMouse(wxEVT_MOTION, centre(*extra->children[1]));
    ASSERT_TRUE(WaitFor([&] { return pane->wxWindow::GetToolTipText() == afterLineFeed; }));
    // Away from the buttons the tip goes.
    PostMouse(wxEVT_MOTION, wxPoint(20, 20));
    ASSERT_TRUE(WaitFor([&] { return pane->wxWindow::GetToolTipText().empty(); }));
    PostMouse(wxEVT_MOTION, centre(*extra->children[0]));
    ASSERT_TRUE(WaitFor([&] { return pane->wxWindow::GetToolTipText() == L"FlickrId"; }));
    PostMouse(wxEVT_MOTION, wxPoint(20, 20));
    ASSERT_TRUE(WaitFor([&] { return !pane->IsToolTipActive(); }));

    // With "ToolTips" off none shows.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ToolTips = false; });
    PostMouse(wxEVT_MOTION, centre(*extra->children[1]));
    ASSERT_TRUE(WaitFor([&] { return pane->IsToolTipActive(); }));
    EXPECT_TRUE(pane->GetToolTipText().empty());
    EXPECT_TRUE(pane->wxWindow::GetToolTipText().empty());
}

TEST_F(CImageCtrlTest, TheHostsTimerAnimatesAPictureUntilPauseIsPressed)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    Image frames;
    for (int i = 0; i < 3; ++i) {
        const Page page = frames.CreatePage(RECT{0, 0, 40, 30}, PixelFormat24);
        page->FrameDelay = 100;  // one tick each
        page->Flags = PageFlagFrameDelay;
    }
    frames.Flags |= ImageFlagAnimated;
    state.OpenImage(frames, L"/pictures/moving.gif");
    std::vector<int> shown;
    window->onTick = [&] {
        pane->OnIdle();
        shown.push_back(pane->frameIndex);
    };
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= 3; }));
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{1, 2, 0}));

    auto* pause = new wxKeyEvent(wxEVT_KEY_DOWN);
    pause->m_keyCode = WXK_PAUSE;
    pause->SetEventObject(pane);
    pane->GetEventHandler()->QueueEvent(pause);
    ASSERT_TRUE(WaitFor([&] { return pane->paused; }));
    // The ticks go on, the frame stays.
    shown.clear();
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= 3; }));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), static_cast<long>(shown.size()));
}


TEST_F(CImageCtrlTest, TheNavigationButtonsDropDownOpensThePopupWhileAnImageIsShown)
{
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    const auto dropDown = [&] {
        wxCommandEvent event(wxEVT_TOOL_DROPDOWN, QV::MenuIdOfCommand(CImageWindowBase::kNavigate));
        event.SetEventObject(pane);
        pane->ProcessWindowEvent(event);
        for (wxWindow* child : pane->GetChildren())
            if (auto* popup = dynamic_cast<ImageNavigationPopup*>(child))
                return wxWeakRef<ImageNavigationPopup>(popup);
        return wxWeakRef<ImageNavigationPopup>();
    };
    EXPECT_FALSE(dropDown()) << "no image";
    state.OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    const wxWeakRef<ImageNavigationPopup> popup = dropDown();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->HasCapture());
    // The release over it closes it.
    wxMouseEvent release(wxEVT_LEFT_UP);
    popup->GetEventHandler()->ProcessEvent(release);
    ASSERT_TRUE(WaitFor([&] { return !popup; }));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

} // namespace
