#include "platform/sane_scanner.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

#include "platform/sane_test_backend.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::SaneDevice;
using QV::Platform::SaneSession;
using QV::Platform::SaneStatus;

// The scanimage options as device options: text values, numbers and switches.
void Apply(SaneDevice& device, const std::vector<std::string>& options)
{
    static const std::map<std::string, std::string> kShort = {{"-x", "br-x"}, {"-y", "br-y"}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::string name = options[i];
        if (kShort.count(name) != 0) {
            ASSERT_TRUE(device.SetNumber(kShort.at(name), std::stod(options[++i]))) << name;
            continue;
        }
        name = name.substr(2);
        const std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            ASSERT_TRUE(device.SetBool(name.substr(0, equals), name.substr(equals + 1) == "yes")) << name;
            continue;
        }
        const std::string value = options[++i];
        const std::optional<QV::Platform::SaneOption> option = device.FindOption(name);
        ASSERT_TRUE(option.has_value()) << name;
        if (option->type == QV::Platform::SaneOption::Type::String)
            ASSERT_TRUE(device.SetText(name, value)) << name << " " << value;
        else
            ASSERT_TRUE(device.SetNumber(name, std::stod(value))) << name << " " << value;
    }
}

// Every row of the scan in as few reads as the buffer allows.
std::vector<uint8_t> ReadAll(SaneDevice& device, int rowsPerRead)
{
    const QV::Platform::SaneLayout& layout = device.Layout();
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(rowsPerRead) * layout.bytesPerLine);
    for (;;) {
        int rows = 0;
        const SaneStatus status = device.ReadRows(buffer.data(), rowsPerRead, rows);
        if (status == SaneStatus::EndOfFile)
            break;
        EXPECT_EQ(status, SaneStatus::Good);
        if (status != SaneStatus::Good)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(rows) * layout.bytesPerLine);
    }
    return all;
}

TEST(SaneDevice, FindsTheTestBackendsDevicesAndTheirOptions)
{
    QV::Test::SaneTestBackend backend;
    SaneSession session;
    ASSERT_TRUE(session.IsStarted());
    std::vector<std::string> names;
    for (const QV::Platform::SaneDeviceInfo& device : QV::Platform::ListSaneDevices())
        names.push_back(device.name);
    EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));

    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("test:0");
    ASSERT_NE(device, nullptr);
    const std::optional<QV::Platform::SaneOption> mode = device->FindOption("mode");
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->textChoices, (std::vector<std::string>{"Gray", "Color"}));
    EXPECT_FALSE(device->SetText("mode", "Infrared"));
    EXPECT_TRUE(device->SetNumber("resolution", 300));
    EXPECT_EQ(device->GetNumber("resolution"), 300.0);
    EXPECT_FALSE(device->FindOption("no-such-option").has_value());
    EXPECT_EQ(SaneDevice::Open("test:9"), nullptr);
}

// A device's parameters are taken only when each row holds its pixels and no
// count of a row's bits overflows.
TEST(SaneDevice, ParametersThatDoNotAddUpAreRefused)
{
    using Frame = QV::Platform::SaneFrameParameters;
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char* what;
        Frame frame;
        bool addsUp;
    } cases[] = {
        {"colour, rows exact", {Frame::Rgb, 300, 100, 50, 8}, true},
        {"colour, rows padded", {Frame::Rgb, 320, 100, 50, 8}, true},
        {"colour, a byte short", {Frame::Rgb, 299, 100, 50, 8}, false},
        {"colour, one sample a pixel", {Frame::Rgb, 100, 100, 50, 8}, false},
        {"16-bit grey, a byte short", {Frame::Gray, 19, 10, 5, 16}, false},
        {"line art, 9 pixels in 2 bytes", {Frame::Gray, 2, 9, 5, 1}, true},
        {"line art, 9 pixels in 1 byte", {Frame::Gray, 1, 9, 5, 1}, false},
        {"1-bit colour, 8 pixels in 3 bytes", {Frame::Rgb, 3, 8, 5, 1}, true},
        {"1-bit colour, 8 pixels in 2 bytes", {Frame::Rgb, 2, 8, 5, 1}, false},
        {"a red pass", {Frame::Red, 100, 100, 50, 8}, true},
        {"a blue pass, a byte short", {Frame::Blue, 99, 100, 50, 8}, false},
        {"height unknown", {Frame::Rgb, 300, 100, -1, 8}, true},
        {"a height below unknown", {Frame::Rgb, 300, 100, -2, 8}, false},
        {"no pixels", {Frame::Gray, 10, 0, 5, 8}, false},
        {"no bytes", {Frame::Gray, 0, 10, 5, 8}, false},
        {"negative width", {Frame::Gray, 10, -10, 5, 8}, false},
        {"depth 4", {Frame::Gray, 10, 10, 5, 4}, false},
        {"an unknown format", {5, 300, 100, 50, 8}, false},
        // 16-bit colour rows of more than an int's bits, however long the device says its rows are.
        {"huge colour width", {Frame::Rgb, kMax, kMax / 48 + 1, 50, 16}, false},
        {"the widest grey row", {Frame::Gray, kMax / 8, kMax / 8, 50, 8}, true},
        {"one pixel wider", {Frame::Gray, kMax, kMax / 8 + 1, 50, 8}, false},
        // A pass fits, the three joined into one row would not.
        {"huge green pass", {Frame::Green, kMax / 8, kMax / 16, 50, 16}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::Platform::SaneParametersAddUp(c.frame), c.addsUp) << c.what;
}

TEST(SaneDevice, WithoutASessionNothingIsFound)
{
    QV::Test::SaneTestBackend backend;
    EXPECT_TRUE(QV::Platform::ListSaneDevices().empty());
    EXPECT_EQ(SaneDevice::Open("test:0"), nullptr);
}

QV_TEST_STARTS_THREADS(SaneDevice, ScansAsSanesOwnFrontEndDoes);

// Each scan is read in reads of three rows (rows cross the device's byte
// chunks) and compared with scanimage's scan of the same options.
TEST(SaneDevice, ScansAsSanesOwnFrontEndDoes)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool colour;
        int depth;
    };
    const Case cases[] = {
        {"colour", {"--mode", "Color"}, true, 8},
        {"grey", {"--mode", "Gray"}, false, 8},
        {"line art", {"--mode", "Gray", "--depth", "1"}, false, 1},
        {"16-bit colour", {"--mode", "Color", "--depth", "16"}, true, 16},
        {"three passes joined", {"--mode", "Color", "--three-pass=yes"}, true, 8},
        {"hand scanner, height unknown", {"--mode", "Color", "--hand-scanner=yes"}, true, 8},
        {"chunks smaller than a row", {"--mode", "Color", "--read-limit=yes", "--read-limit-size", "7"}, true, 8},
    };
    QV::Test::SaneTestBackend backend;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), QV::Test::kSmallColourPattern.begin(), QV::Test::kSmallColourPattern.end());
        const std::optional<QV::Test::PnmFile> expected = backend.ScanImage(options);
        if (!expected)
            GTEST_SKIP() << "scanimage is not installed";
        SaneSession session;
        const std::unique_ptr<SaneDevice> device = SaneDevice::Open("test:0");
        ASSERT_NE(device, nullptr);
        Apply(*device, options);
        ASSERT_EQ(device->Start(), SaneStatus::Good);
        const QV::Platform::SaneLayout& layout = device->Layout();
        EXPECT_EQ(layout.colour, c.colour);
        EXPECT_EQ(layout.depth, c.depth);
        EXPECT_EQ(layout.width, expected->width);
        EXPECT_EQ(layout.height, expected->height);
        std::vector<uint8_t> rows = ReadAll(*device, 3);
        // PNM keeps 16-bit samples big-endian.
        if (c.depth == 16)
            for (std::size_t i = 0; i + 1 < rows.size(); i += 2)
                std::swap(rows[i], rows[i + 1]);
        EXPECT_EQ(rows, expected->data);
        device->Cancel();
    }
}

QV_TEST_STARTS_THREADS(SaneDevice, AFeederRunsOutAfterItsSheets);

TEST(SaneDevice, AFeederRunsOutAfterItsSheets)
{
    QV::Test::SaneTestBackend backend;
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("test:0");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetText("source", "Automatic Document Feeder"));
    ASSERT_TRUE(device->SetNumber("br-x", 2));
    ASSERT_TRUE(device->SetNumber("br-y", 2));
    int sheets = 0;
    SaneStatus status = SaneStatus::Good;
    while ((status = device->Start()) == SaneStatus::Good && sheets < 20) {
        ++sheets;
        EXPECT_FALSE(ReadAll(*device, 100).empty());
    }
    EXPECT_EQ(status, SaneStatus::NoDocuments);
    EXPECT_EQ(sheets, 10);
}

QV_TEST_STARTS_THREADS(SaneDevice, ScansCancelledAtTheirStartEnd);

// The backend's reader thread is cancelled while it is still setting up, in
// the allocator then: it must end at its next write all the same, and the
// cancel returns. SANE runs in its helper, which alone keeps asynchronous
// cancellation deferred for the backends: the program's own threads, and
// those of every library it loads, keep the C library's call.
TEST(SaneDevice, ScansCancelledAtTheirStartEnd)
{
    int typeKept = -1;
    std::thread([&typeKept] {
        pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
        pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &typeKept);
    }).join();
    EXPECT_EQ(typeKept, PTHREAD_CANCEL_ASYNCHRONOUS);

    QV::Test::SaneTestBackend backend;
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("test:0");
    ASSERT_NE(device, nullptr);
    Apply(*device, QV::Test::kSmallColourPattern);
    for (int scan = 0; scan < 50; ++scan) {
        ASSERT_EQ(device->Start(), SaneStatus::Good);
        device->Cancel();
    }
    EXPECT_FALSE(device->IsLost());
}

// A stop asked for while the device stalls in a read ends the read: the
// device is given up (its helper killed), the read answers Cancelled, and a
// new open reaches the device again through a new helper.
TEST(SaneDevice, AStopEndsAReadTheDeviceStallsIn)
{
    QV::Test::SaneTestBackend backend;
    backend.ListFaultBackend();
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("qvfault:stall");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Start(), SaneStatus::Good);
    // The stop comes once the read has been waited for (the call looks
    // before its read, and the read as it begins to wait).
    int looks = 0;
    device->SetStopProbe([&looks] { return ++looks > 2; });
    std::vector<uint8_t> buffer(static_cast<std::size_t>(device->Layout().bytesPerLine) * 4);
    int rows = -1;
    EXPECT_EQ(device->ReadRows(buffer.data(), 4, rows), SaneStatus::Cancelled);
    EXPECT_EQ(rows, 0);
    EXPECT_GT(looks, 2);
    EXPECT_TRUE(device->IsLost());
    EXPECT_EQ(device->ReadRows(buffer.data(), 4, rows), SaneStatus::IoError);
    EXPECT_FALSE(device->GetNumber("resolution").has_value());

    const std::unique_ptr<SaneDevice> again = SaneDevice::Open("qvfault:stall");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Start(), SaneStatus::Good);
    EXPECT_FALSE(again->IsLost());
}

// A device that answers every read at once, good and without a byte, is
// waited for between its reads, and a stop ends the wait: its scan is
// cancelled in order, and the device, which answered, stays usable. So does a
// stop already asked for when the first read comes back empty, and one asked
// for before the call, which then reads nothing.
TEST(SaneDevice, AStopEndsAScanWhoseReadsBringNoBytes)
{
    QV::Test::SaneTestBackend backend;
    backend.ListFaultBackend();
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("qvfault:empty");
    ASSERT_NE(device, nullptr);
    for (const int looksBeforeTheStop : {3, 1, 0}) {
        SCOPED_TRACE(looksBeforeTheStop);
        ASSERT_EQ(device->Start(), SaneStatus::Good);
        int looks = 0;
        device->SetStopProbe([&looks, looksBeforeTheStop] { return ++looks > looksBeforeTheStop; });
        std::vector<uint8_t> buffer(static_cast<std::size_t>(device->Layout().bytesPerLine) * 4);
        int rows = -1;
        EXPECT_EQ(device->ReadRows(buffer.data(), 4, rows), SaneStatus::Cancelled);
        EXPECT_EQ(rows, 0);
        EXPECT_GT(looks, looksBeforeTheStop);
        EXPECT_FALSE(device->IsLost());
        device->SetStopProbe({});
    }
    EXPECT_EQ(device->Start(), SaneStatus::Good);
}

// A scanner that hands out a row at a time, 20 ms apart, is stopped while
// it reads: the call asks nothing more of it and returns the rows read before
// the stop, as the device sent them, long before the page is whole. The next
// call cancels the scan, which the device answers in order: it stays usable.
TEST(SaneDevice, AStopBetweenReadsReturnsTheRowsReadSoFar)
{
    QV::Test::SaneTestBackend backend;
    backend.ListFaultBackend();
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("qvfault:trickle");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Start(), SaneStatus::Good);
    const QV::Platform::SaneLayout layout = device->Layout();
    ASSERT_EQ(layout.height, 1024);
    // The probe is asked before each read and as the read begins to wait:
    // the stop comes by the second read.
    int looks = 0;
    device->SetStopProbe([&looks] { return ++looks > 3; });
    const std::size_t line = static_cast<std::size_t>(layout.bytesPerLine);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(layout.height) * line);
    int rows = -1;
    EXPECT_EQ(device->ReadRows(buffer.data(), layout.height, rows), SaneStatus::Good);
    EXPECT_GE(rows, 1);
    ASSERT_LE(rows, 2);
    // Row y holds the byte y % 251.
    for (int row = 0; row < rows; ++row) {
        const auto start = buffer.begin() + static_cast<std::ptrdiff_t>(row * line);
        EXPECT_EQ(std::count(start, start + layout.bytesPerLine, static_cast<uint8_t>(row % 251)), layout.bytesPerLine)
            << "row " << row;
    }
    EXPECT_EQ(device->ReadRows(buffer.data(), layout.height, rows), SaneStatus::Cancelled);
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(device->IsLost());
    device->SetStopProbe({});
    EXPECT_EQ(device->Start(), SaneStatus::Good);
}

// A stop gives the device one grace, counted from the stop, for all the
// calls after it: a hand scanner whose every read answers within the grace,
// read whole by a front end that leaves stopping to the probe, is given up
// once the grace is over, though its rows keep coming.
TEST(SaneDevice, AStopsGraceIsNotRenewedByEachRead)
{
    QV::Test::SaneTestBackend backend;
    backend.ListFaultBackend();
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("qvfault:trickle-hand");
    ASSERT_NE(device, nullptr);
    // The start and its parameters are looked at once each: the stop comes with the first read.
    int looks = 0;
    device->SetStopProbe([&looks] { return ++looks > 2; });
    std::size_t mostRead = 0;
    const auto readOn = [&mostRead](std::size_t read, std::size_t) {
        mostRead = read;
        return true;
    };
    EXPECT_EQ(device->Start(readOn), SaneStatus::Cancelled);
    EXPECT_GT(mostRead, 0u);
    EXPECT_TRUE(device->IsLost());
}

// A helper that sends an answer's length and then halts (a stand-in for the
// scanner's helper) is given up once a stop comes: the read answers
// Cancelled, and the device is lost.
TEST(SaneDevice, AStopEndsAReadWhoseAnswerHaltsAfterItsLength)
{
    const QV::Test::UseSaneHaltingHelper halting;
    SaneSession session;
    ASSERT_TRUE(session.IsStarted());
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("halting");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Start(), SaneStatus::Good);
    int looks = 0;
    device->SetStopProbe([&looks] { return ++looks > 2; });
    std::vector<uint8_t> buffer(static_cast<std::size_t>(device->Layout().bytesPerLine) * 4);
    int rows = -1;
    EXPECT_EQ(device->ReadRows(buffer.data(), 4, rows), SaneStatus::Cancelled);
    EXPECT_EQ(rows, 0);
    EXPECT_GT(looks, 2);
    EXPECT_TRUE(device->IsLost());
    EXPECT_EQ(device->ReadRows(buffer.data(), 4, rows), SaneStatus::IoError);
}

// A three-pass scan whose frames send far more than the one row of 1 KiB
// each declared is refused at the first byte past it; the device stays usable.
TEST(SaneDevice, AThreePassFrameLongerThanDeclaredIsRefused)
{
    QV::Test::SaneTestBackend backend;
    backend.ListFaultBackend();
    SaneSession session;
    const std::unique_ptr<SaneDevice> device = SaneDevice::Open("qvfault:overflow");
    ASSERT_NE(device, nullptr);
    std::size_t mostRead = 0;
    const auto monitor = [&mostRead](std::size_t read, std::size_t) {
        mostRead = std::max(mostRead, read);
        return true;
    };
    for (int scan = 0; scan < 2; ++scan) {
        EXPECT_EQ(device->Start(monitor), SaneStatus::Invalid);
        EXPECT_LE(mostRead, 1024u);
        EXPECT_FALSE(device->IsLost());
    }
}

} // namespace
