// Scans from SANE's test backend into the folder the browser view shows.
#include "mainframe/acquire/twain_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/tool_output.h"
#include "base/wait_cursor.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "formats/image_loader_registry.h"
#include "mainframe/acquire/acquire_hooks.h"
#include "mainframe/acquire/scan_dlg.h"
#include "mainframe/acquire/scan_thread.h"
#include "mainframe/app/application_state.h"
#include "mainframe/views/normal_view.h"
#include "platform/sane_test_backend.h"
#include "platform/string_table.h"
#include "support/test_labels.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/mainframe/acquire/acquisition_fixture.h"

namespace {

namespace fs = std::filesystem;
using QV::Platform::SaneDevice;

// Sets scanimage's options on the device: "--name value", "--name=yes", -x and -y.
void Apply(SaneDevice& device, const std::vector<std::string>& options)
{
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if (option == "-x" || option == "-y") {
            device.SetNumber(option == "-x" ? "br-x" : "br-y", std::stod(options[++i]));
            continue;
        }
        const std::string name = option.substr(2);
        const std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            device.SetBool(name.substr(0, equals), name.substr(equals + 1) == "yes");
            continue;
        }
        const std::string& value = options[++i];
        if (!device.SetText(name, value))
            device.SetNumber(name, std::stod(value));
    }
}

// The device keeps its options from scan to scan, where scanimage starts
// afresh: each scan sets those the tests change back to their defaults first.
std::vector<std::string> Options(std::vector<std::string> more)
{
    std::vector<std::string> options = {"--mode", "Color", "--three-pass=no", "--hand-scanner=no", "--depth", "8",
                                        "--source", "Flatbed", "--read-return-value", "Default", "--ppl-loss", "0"};
    options.insert(options.end(), QV::Test::kSmallColourPattern.begin(), QV::Test::kSmallColourPattern.end());
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The picture's pixels as red, green, blue bytes, read by the toolkit's PNG reader.
std::vector<uint8_t> Pixels(const fs::path& path, int& width, int& height)
{
    wxImage image;
    if (!image.LoadFile(wxString(path.string()), wxBITMAP_TYPE_PNG))
        return {};
    width = image.GetWidth();
    height = image.GetHeight();
    return std::vector<uint8_t>(image.GetData(), image.GetData() + static_cast<std::size_t>(width) * height * 3);
}

// scanimage's samples as red, green, blue bytes: grey spread, a bitmap's 1 black.
std::vector<uint8_t> Pixels(const QV::Test::PnmFile& file)
{
    std::vector<uint8_t> pixels;
    const int rowBytes = (file.width + 7) / 8;
    for (int y = 0; y < file.height; ++y)
        for (int x = 0; x < file.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * file.width + x;
            if (file.kind == '6') {
                pixels.insert(pixels.end(), file.data.begin() + at * 3, file.data.begin() + at * 3 + 3);
                continue;
            }
            uint8_t grey = 0;
            if (file.kind == '5')
                grey = file.data[at];
            else
                grey = (file.data[y * rowBytes + x / 8] >> (7 - x % 8) & 1) != 0 ? 0 : 255;
            pixels.insert(pixels.end(), {grey, grey, grey});
        }
    return pixels;
}

// Each scan runs on a worker.
QV_SUITE_STARTS_THREADS(CTwainImplTest);

// A wait for the scan that stops it at its first report of progress, as a
// user's Cancel part-way through would: the worker sees the stop before its
// next read, between two reads, and cancels the device there.
class StopAtFirstReport : public ScanThread::IPosts {
public:
    StopAtFirstReport(ScanThread& scan, std::vector<int>& reports) : m_scan(scan), m_reports(reports) {}
    void PostProgress(int percent) override
    {
        m_reports.push_back(percent);
        m_scan.RequestStop();
    }
    void PostEnded() override {}

    static void Wait(ScanThread& scan, std::vector<int>& reports)
    {
        StopAtFirstReport posts(scan, reports);
        scan.SetPosts(posts);
        scan.Start();
        EXPECT_TRUE(scan.WaitForEnd(QV::Platform::INFINITE_WAIT));
    }

private:
    ScanThread& m_scan;
    std::vector<int>& m_reports;
};

class CTwainImplTest : public ::testing::Test {
protected:
    CTwainImplTest()
    {
        wxInitAllImageHandlers();
        InstallAcquisitionHooks();
        QV::Test::StoreCapturesAsPng();
        state = std::make_unique<ApplicationState>(coupling, std::make_unique<ImageLoaderRegistry>(),
                                                   temp.Wide("cache.DB3"));
        view = std::make_unique<NormalView>(coupling, *state);
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 400));
        view->Activate(frame);
        CTwain::SetDefaultSource("");
    }
    ~CTwainImplTest() override
    {
        frame->Destroy();
        wxTheApp->Yield(true);
    }

    void Open(const char* folder)
    {
        fs::create_directories(temp.path / folder);
        ASSERT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide(folder)));
    }

    // The source's window takes one scan with each set of options in turn, then closes.
    void ScanWith(std::vector<std::vector<std::string>> scans)
    {
        view->GetTwain().SetSourceWindow([this, scans, next = std::size_t{0}](SaneDevice& device, wxWindow*) mutable {
            ++windowsShown;
            if (next == scans.size())
                return MSG_CLOSEDSREQ;
            Apply(device, scans[next++]);
            return MSG_XFERREADY;
        });
    }

    // Runs the command and waits until the source's window closed.
    void Run(void (NormalView::*command)())
    {
        (view.get()->*command)();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return view->GetTwain().GetState() <= 3; }));
    }

    std::vector<std::string> Files(const char* folder) { return QV::Test::FileNames(temp.path / folder); }

    // Scans from the source into a folder in memory and then into one on
    // disk, pressing the progress's Cancel once the reads are under way (the
    // source marks it with a file). Nothing is stored, nothing is reported,
    // no file is left in the temporary folder; a device given up (`lost`) is
    // closed, and one that answered the cancel shows its window again.
    void CancelOnceReading(const char* source, bool lost)
    {
        fs::create_directories(temp.path / "tmp");
        const QV::Test::ScopedEnv temporary("TMPDIR", temp.Native("tmp"));
        const std::string stalled = temp.Native("stalled");
        const QV::Test::ScopedEnv marker("QV_SANE_FAULT_STALLED", stalled);
        CTwain::SetDefaultSource(source);
        int cancels = 0;
        view->GetTwain().SetScanWaiter([&](ScanThread& scan, wxWindow* parent) {
            wxTimer look;
            look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (!fs::exists(stalled))
                    return;
                for (wxWindow* window : wxTopLevelWindows) {
                    auto* progress = dynamic_cast<CProgressDlg*>(window);
                    if (progress == nullptr || !progress->IsShown())
                        continue;
                    look.Stop();
                    fs::remove(stalled);
                    ++cancels;
                    wxCommandEvent click(wxEVT_BUTTON, CProgressDlg::IDC_CANCEL);
                    progress->GetEventHandler()->ProcessEvent(click);
                    return;
                }
            });
            look.Start(10);
            WaitForScan(scan, parent);
        });
        for (const auto& [folder, command] :
             {std::pair{"memory", &NormalView::Acquire}, {"file", &NormalView::AcquireNative}}) {
            SCOPED_TRACE(folder);
            cancels = 0;
            windowsShown = 0;
            Open(folder);
            ScanWith({{}});
            Run(command);
            EXPECT_EQ(cancels, 1);
            EXPECT_TRUE(Files(folder).empty());
            // The window does not come back over a device that was given up.
            EXPECT_EQ(windowsShown, lost ? 1 : 2);
            EXPECT_EQ(view->GetTwain().GetState(), 3);
        }
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(fs::is_empty(temp.path / "tmp"));
        CTwain::SetDefaultSource("");
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::SaneTestBackend backend;
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingCoupling coupling;
    QV::Test::RecordingMessageBoxHost boxes;
    std::unique_ptr<ApplicationState> state;
    std::unique_ptr<NormalView> view;
    wxFrame* frame = nullptr;
    int windowsShown = 0;
};

// Each layout the view accepts is stored whole with the backend's pixels:
// colour in red, green, blue order, line art with 0 black, the scans whose
// height or colours come apart (a hand scanner, three passes) joined.
TEST_F(CTwainImplTest, AcquireStoresEachAcceptedLayoutAsTheBackendScannedIt)
{
    struct Case {
        const char* folder;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"colour", {"--mode", "Color"}},
        {"grey", {"--mode", "Gray"}},
        {"lineart", {"--mode", "Gray", "--depth", "1"}},
        {"threepass", {"--mode", "Color", "--three-pass=yes"}},
        {"hand", {"--mode", "Color", "--hand-scanner=yes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::optional<QV::Test::PnmFile> expected = backend.ScanImage(Options(c.options));
        if (!expected)
            GTEST_SKIP() << "scanimage is not installed";
        Open(c.folder);
        ScanWith({Options(c.options)});
        Run(&NormalView::Acquire);
        ASSERT_EQ(Files(c.folder), std::vector<std::string>{"New Image.png"});
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> pixels = Pixels(temp.path / c.folder / "New Image.png", width, height);
        EXPECT_EQ(width, expected->width);
        EXPECT_EQ(height, expected->height);
        EXPECT_TRUE(pixels == Pixels(*expected));
    }
    EXPECT_TRUE(boxes.shown.empty());
    // The manager stays open for the next command; the source is closed.
    EXPECT_EQ(view->GetTwain().GetState(), 3);
    EXPECT_TRUE(view->GetTwain().IsManagerOpen());
}

TEST_F(CTwainImplTest, AFeederGivesOneFileASheetAndAScanAtThreeHundredDpiElevenThousandPixelsAMetre)
{
    Open("feeder");
    ScanWith({Options({"--source", "Automatic Document Feeder", "-x", "2", "-y", "2", "--resolution", "300"})});
    Run(&NormalView::Acquire);
    std::vector<std::string> expected = {"New Image.png"};
    for (int sheet = 2; sheet <= 10; ++sheet)
        expected.push_back("New Image " + std::to_string(sheet) + ".png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files("feeder"), expected);
    // The feeder's end is no error.
    EXPECT_TRUE(boxes.shown.empty());
    // The scan's resolution stays with the received image's properties.
    EXPECT_EQ(view->GetTwain().GetImage().Properties.XPelsPerMeter, 11811);
    EXPECT_EQ(view->GetTwain().GetImage().Properties.YPelsPerMeter, 11811);
    const std::optional<std::string> density = QV::Test::ToolOutput(
        "exiftool -s3 -PixelsPerUnitX -PixelUnits '" + (temp.path / "feeder" / "New Image.png").string() + "'");
    if (density) {
        EXPECT_EQ(*density, "11811\nmeters");
    }
}

TEST_F(CTwainImplTest, SixteenBitScansAreRefusedAndNothingIsStored)
{
    // Refusing the layout cancels the scan right after its start, while the
    // backend's reader thread is still setting up.
    Open("deep");
    ScanWith({Options({"--mode", "Color", "--depth", "16"}), Options({"--mode", "Gray", "--depth", "16"})});
    Run(&NormalView::Acquire);
    EXPECT_TRUE(Files("deep").empty());
    EXPECT_TRUE(boxes.shown.empty());
    // The window came back after each refused scan.
    EXPECT_EQ(windowsShown, 3);
}

// A file transfer stores the scan as the PNM file SANE's front end writes,
// named after the folder's "New Image" files; rows a device pads are stored
// without their padding.
TEST_F(CTwainImplTest, AcquireNativeStoresThePnmFileUnderTheNextNewImageName)
{
    const std::vector<std::string> colour = Options({"--mode", "Color"});
    const std::vector<std::string> lineart = Options({"--mode", "Gray", "--depth", "1"});
    // The test device's rows then end in three pixels that are not the picture's.
    const std::vector<std::string> padded = Options({"--mode", "Color", "--ppl-loss", "3"});
    const std::optional<QV::Test::PnmFile> expectedColour = backend.ScanImage(colour);
    const std::optional<QV::Test::PnmFile> expectedLineart = backend.ScanImage(lineart);
    if (!expectedColour || !expectedLineart)
        GTEST_SKIP() << "scanimage is not installed";
    // scanimage writes the padding too: its unpadded scan, cut to the picture's width.
    QV::Test::PnmFile expectedPadded = *expectedColour;
    expectedPadded.width -= 3;
    expectedPadded.data.clear();
    for (int y = 0; y < expectedColour->height; ++y) {
        const auto row = expectedColour->data.begin() + static_cast<std::ptrdiff_t>(y) * expectedColour->width * 3;
        expectedPadded.data.insert(expectedPadded.data.end(), row, row + expectedPadded.width * 3);
    }
    Open("native");
    ScanWith({colour, lineart, padded});
    Run(&NormalView::AcquireNative);
    EXPECT_EQ(Files("native"), (std::vector<std::string>{"New Image 1.pnm", "New Image 2.pnm", "New Image.pnm"}));
    for (const auto& [name, expected] : {std::pair{"New Image.pnm", &*expectedColour},
                                         {"New Image 1.pnm", &*expectedLineart},
                                         {"New Image 2.pnm", &expectedPadded}}) {
        SCOPED_TRACE(name);
        const std::optional<QV::Test::PnmFile> stored = QV::Test::ReadPnmFile((temp.path / "native" / name).string());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->kind, expected->kind);
        EXPECT_EQ(stored->width, expected->width);
        EXPECT_EQ(stored->height, expected->height);
        EXPECT_TRUE(stored->data == expected->data);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// PNM has no 1-bit colour (scanimage refuses the mode): each sample becomes a
// byte, 0 or 255, which another reader finds as the device sent it.
TEST_F(CTwainImplTest, AColourScanOfOneBitASampleIsStoredAsAColourPnmOfFullSamples)
{
    const std::vector<std::string> options = Options({"--mode", "Color", "--depth", "1"});
    // The device's own bits, taken here without the connection.
    std::vector<uint8_t> expected;
    int width = 0;
    int height = 0;
    {
        QV::Platform::SaneSession session;
        const std::unique_ptr<SaneDevice> device = SaneDevice::Open("test:0");
        ASSERT_NE(device, nullptr);
        Apply(*device, options);
        ASSERT_EQ(device->Start(), QV::Platform::SaneStatus::Good);
        const QV::Platform::SaneLayout layout = device->Layout();
        ASSERT_TRUE(layout.colour);
        ASSERT_EQ(layout.depth, 1);
        width = layout.width;
        height = layout.height;
        std::vector<uint8_t> row(static_cast<std::size_t>(layout.bytesPerLine));
        int rows = 0;
        while (device->ReadRows(row.data(), 1, rows) == QV::Platform::SaneStatus::Good && rows == 1)
            for (int i = 0; i < width * 3; ++i)
                expected.push_back((row[i / 8] >> (7 - i % 8) & 1) != 0 ? 255 : 0);
        device->Cancel();
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(width) * height * 3);

    Open("bits");
    ScanWith({options});
    Run(&NormalView::AcquireNative);
    ASSERT_EQ(Files("bits"), std::vector<std::string>{"New Image.pnm"});
    EXPECT_TRUE(boxes.shown.empty());
    const std::optional<std::string> plain = QV::Test::ToolOutput(
        "convert '" + (temp.path / "bits" / "New Image.pnm").string() + "' -compress none ppm:-");
    if (!plain)
        GTEST_SKIP() << "ImageMagick is not installed";
    std::istringstream in(*plain);
    std::string magic;
    int readWidth = 0;
    int readHeight = 0;
    int maxValue = 0;
    in >> magic >> readWidth >> readHeight >> maxValue;
    EXPECT_EQ(magic, "P3");
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
    EXPECT_EQ(maxValue, 255);
    std::vector<uint8_t> samples;
    for (int value = 0; in >> value;)
        samples.push_back(static_cast<uint8_t>(value));
    EXPECT_TRUE(samples == expected);
}

// A scan the user stops part-way stores nothing, reports nothing and leaves
// no file behind; the source's window comes back for the next scan.
TEST_F(CTwainImplTest, AScanStoppedPartWayStoresNothingAndTheSourcesWindowComesBack)
{
    fs::create_directories(temp.path / "tmp");
    const QV::Test::ScopedEnv temporary("TMPDIR", temp.Native("tmp"));
    std::vector<int> reports;
    view->GetTwain().SetScanWaiter([&](ScanThread& scan, wxWindow*) { StopAtFirstReport::Wait(scan, reports); });
    // Large enough that its first report of progress comes long before its end.
    const std::vector<std::string> large = Options({"-x", "200", "-y", "200", "--resolution", "300"});
    for (const auto& [folder, command] : {std::pair{"memory", &NormalView::Acquire}, {"file", &NormalView::AcquireNative}}) {
        SCOPED_TRACE(folder);
        reports.clear();
        windowsShown = 0;
        Open(folder);
        ScanWith({large});
        Run(command);
        EXPECT_TRUE(Files(folder).empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_LT(reports[0], 50);
        EXPECT_EQ(windowsShown, 2);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(fs::is_empty(temp.path / "tmp"));
}

TEST_F(CTwainImplTest, AFileTransferTheSourceCancelsIsReported)
{
    Open("cancelled");
    ScanWith({Options({"--read-return-value", "SANE_STATUS_CANCELLED"})});
    Run(&NormalView::AcquireNative);
    EXPECT_TRUE(Files("cancelled").empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"A TWAIN error has occurred.");
}

TEST_F(CTwainImplTest, WithoutAScannerEachCommandSaysSoUnderTheWaitCursor)
{
    backend.ListNoBackend();
    Open("none");
    ScanWith({});
    static int shown = 0;
    shown = 0;
    QV::InstallWaitCursorHook({[] { ++shown; }, [] {}});
    view->Acquire();
    view->AcquireNative();
    view->SelectTwainSource();
    QV::InstallWaitCursorHook({});
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(boxes.shown.size(), 3u);
    for (const QV::MessageBoxParams& box : boxes.shown)
        EXPECT_EQ(box.text, L"No scanner was found.\nCheck that the scanner is connected and switched on.");
    EXPECT_EQ(view->GetTwain().GetState(), 1);
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(CTwain::GetAvailability(), 0) << "a scanner plugged in later is still found";
}

TEST_F(CTwainImplTest, ASourceThatDoesNotOpenIsReportedAndTheManagerStaysOpen)
{
    CTwain::SetDefaultSource("test:9");
    Open("missing");
    ScanWith({});
    view->Acquire();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"A TWAIN error occurred.\nUnable to open Datasource.");
    EXPECT_EQ(view->GetTwain().GetState(), 3);
    EXPECT_EQ(windowsShown, 0);
}

// Choosing a source opens the manager and leaves it open; the choice is the
// source the next acquisition opens.
TEST_F(CTwainImplTest, SelectTwainSourceKeepsTheChoiceAsTheDefault)
{
    std::vector<std::string> offered;
    std::string marked;
    view->GetTwain().SetSourceChooser(
        [&](const std::vector<QV::Platform::SaneDeviceInfo>& devices, const std::string& current, wxWindow*) {
            for (const QV::Platform::SaneDeviceInfo& device : devices)
                offered.push_back(device.name);
            marked = current;
            return std::optional<std::string>("test:1");
        });
    view->SelectTwainSource();
    EXPECT_EQ(offered, (std::vector<std::string>{"test:0", "test:1"}));
    EXPECT_EQ(marked, "");
    EXPECT_EQ(CTwain::GetDefaultSource(), "test:1");
    EXPECT_EQ(view->GetTwain().GetState(), 3);

    std::string opened;
    view->GetTwain().SetSourceWindow([&](SaneDevice& device, wxWindow*) {
        opened = device.GetName();
        return MSG_CLOSEDSREQ;
    });
    Open("chosen");
    Run(&NormalView::Acquire);
    EXPECT_EQ(opened, "test:1");
}

// The scan's progress as the program shows it, whose Cancel is pressed once
// the device has begun to stall in a read (the backend marks it with a file).
// The stop ends the read whatever the device does: the scan stores nothing,
// reports nothing, leaves no file behind, and the given-up device's source
// closes.
TEST_F(CTwainImplTest, CancelEndsAScanWhoseDeviceStallsAndStoresNothing)
{
    backend.ListFaultBackend();
    CancelOnceReading("qvfault:stall", true);
}

// The same Cancel while the device answers every read at once without a
// byte ends the scan and stores nothing; the device answered the cancel and
// is kept: its window comes back for the next scan.
TEST_F(CTwainImplTest, CancelEndsAScanWhoseReadsBringNoBytesAndStoresNothing)
{
    backend.ListFaultBackend();
    CancelOnceReading("qvfault:empty", false);
}

// The same Cancel while the device hands out a row at a time, 20 ms apart,
// ends the scan before the next row is asked for and stores nothing, though
// the rows would fill the page for seconds yet; the device answered the
// cancel and is kept.
TEST_F(CTwainImplTest, CancelEndsAScanWhoseDeviceHandsOutARowAtATimeAndStoresNothing)
{
    backend.ListFaultBackend();
    CancelOnceReading("qvfault:trickle", false);
}

// The same Cancel while the scanner's helper has sent an answer's length but
// not its bytes (a stand-in that halts there) ends the scan and stores
// nothing; the helper is given up.
TEST_F(CTwainImplTest, CancelEndsAScanWhoseAnswerHaltsAfterItsLengthAndStoresNothing)
{
    const QV::Test::UseSaneHaltingHelper halting;
    CancelOnceReading("halting", true);
}

// A three-pass scan whose frames run past their declared size is refused:
// nothing is stored, and the file transfer says that it failed.
TEST_F(CTwainImplTest, AScanLongerThanItsDeviceDeclaredIsRefused)
{
    backend.ListFaultBackend();
    CTwain::SetDefaultSource("qvfault:overflow");
    for (const auto& [folder, command] : {std::pair{"memory", &NormalView::Acquire}, {"file", &NormalView::AcquireNative}}) {
        SCOPED_TRACE(folder);
        Open(folder);
        ScanWith({{}});
        Run(command);
        EXPECT_TRUE(Files(folder).empty());
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"A TWAIN error has occurred.");
    CTwain::SetDefaultSource("");
}

// The search for devices runs off the window's thread: the window handles
// its events while a backend's search waits (here until the window itself
// opens the backend's gate), and the box comes after.
TEST_F(CTwainImplTest, WithoutAScannerTheWindowAnswersWhileDevicesAreSought)
{
    backend.ListFaultBackend();
    const std::string gate = temp.Native("gate");
    const QV::Test::ScopedEnv waits("QV_SANE_FAULT_GATE", gate);
    bool answeredBeforeTheBox = false;
    wxTheApp->CallAfter([&] {
        answeredBeforeTheBox = boxes.shown.empty();
        std::ofstream(gate).put('\n');
    });
    Open("sought");
    ScanWith({});
    view->Acquire();
    EXPECT_TRUE(answeredBeforeTheBox);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"No scanner was found.\nCheck that the scanner is connected and switched on.");
    EXPECT_EQ(view->GetTwain().GetState(), 1);
    EXPECT_EQ(windowsShown, 0);
}

} // namespace
