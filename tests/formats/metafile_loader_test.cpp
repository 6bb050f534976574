/*
 * Builds small Windows metafiles in memory and checks what CLoadMetaFile makes of them: page size,
 * reported facts, pixel colours, refusals, cancels and a shortage of memory. The bytes come mostly
 * from WmfWriter and EmfWriter, pass through a blob and a stream into the loader, and end in a
 * RecordingSink whose calls and rows are compared. Two settings outside the loader affect the
 * result: the player registered with CRender and the screen's device caps. The fixture registers
 * the player before a test, then clears it and resets the caps afterwards; tests that depend on
 * the screen set the caps before they read.
 */
#include "formats/metafile/load_meta_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "formats/metafile/metafile_player.h"
#include "formats/metafile_fixture.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "platform/device_caps.h"

namespace {

using QV::Platform::DeviceCaps;
using QV::Test::Bytes;
using QV::Test::EmfWriter;
using QV::Test::RecordingSink;
using QV::Test::WmfWriter;

constexpr DeviceCaps kDefaultScreen{};                 // 1920 × 1080 pixels over 508 × 286 mm
constexpr DeviceCaps kOldScreen{1024, 768, 320, 240};  // 80 pixels per inch
// At exactly 10 pixels a millimetre on both axes, a 20 mm frame becomes 200 pixels, so probe
// positions can be worked out without rounding.
constexpr DeviceCaps kTenPerMillimetre{1000, 1000, 100, 100};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;  // as 0xRRGGBB
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
// The same colours as GDI's COLORREF (0x00BBGGRR).
constexpr uint32_t kRedRef = 0x0000FF;
constexpr uint32_t kGreenRef = 0x00FF00;
// The byte order is reversed, so this has the same value as kRed. The writers take the Ref
// constants, while PageRgb returns the others; mixing them up would swap red and blue, and only
// green would still match.
constexpr uint32_t kBlueRef = 0xFF0000;

// A position in page pixels, row 0 at the top, and the colour expected there in PageRgb's 0xRRGGBB
// order.
struct Probe {
    int x, y;
    uint32_t rgb;
};

class CLoadMetaFileTest : public QV::Test::HeapBalanced {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so registering and clearing the player both
        // fall inside the span the base covers.
        HeapBalanced::SetUp();
        QV::CRender::SetMetaFilePlayer(&m_player);
    }
    void TearDown() override
    {
        // CRender was given a pointer to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        QV::CRender::SetMetaFilePlayer(nullptr);
        // The cases change the screen as they go; without this reset the last one's caps would
        // carry over into the next test.
        QV::Platform::SetScreenDeviceCaps({});
        HeapBalanced::TearDown();
    }

    // Reads the bytes with the fixture's loader and also expects the status to stay untouched,
    // whether the read succeeds or fails. The cancel test expects an error on the status, so it
    // calls the loader directly.
    bool Read(const Bytes& bytes, RecordingSink& sink)
    {
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        QV::Test::RecordingStatus status;
        const bool read = loader.Read(L"picture.wmf", stream, sink, status);
        EXPECT_TRUE(status.calls.empty()) << "the status is not used";
        return read;
    }

    // One loader serves a whole test, so consecutive cases also show that a read does not depend
    // on what the previous one left behind.
    QV::ScopeObj<CLoadMetaFile> loader;

private:
    QV::CMetaFilePlayer m_player;
};

// Physical size times the screen's pixels per millimetre gives the page. For the A4 frame, 210 mm
// × 1024 / 320 is 672 and 297 mm × 768 / 240 is 950.4, so 950. The cap of 2000 cuts the width
// alone and leaves the height unscaled. The enhanced case reports the capped width, the placeable
// one the uncapped 2880. A plain metafile here gets 640 × 480 whatever the screen.
TEST_F(CLoadMetaFileTest, TheDrawingsSizeComesFromTheFileAndTheScreen)
{
    const struct {
        const char* name;
        Bytes bytes;
        DeviceCaps screen;
        SIZE page;
        std::wstring statistics;
        SIZE original;  // {0, 0}: no properties
    } cases[] = {
        {"an A4 enhanced metafile", EmfWriter(RECT{0, 0, 21000, 29700}, SIZE{1024, 768}, SIZE{320, 240}).Build(),
         kOldScreen, {672, 950}, L"672x950 Enhanced metafile", {672, 950}},
        // 1 m × 0.5 m: 3780 pixels capped, 1888 as they are.
        {"an enhanced metafile wider than the cap", EmfWriter(RECT{0, 0, 100000, 50000}, SIZE{1920, 1080},
                                                             SIZE{508, 286}).Build(),
         kDefaultScreen, {2000, 1888}, L"2000x1888 Enhanced metafile", {2000, 1888}},
        // 30 × 10 inches: 76200 × 25400 hundredths of a millimetre, 2880 × 959
        // pixels; the statistics and properties keep the width the drawing cannot.
        {"a placeable metafile wider than the cap",
         WmfWriter().NullPen().SolidBrush(kRedRef).Rectangle(0, 0, 100, 100).BuildPlaceable(-21600, -7200, 21600,
                                                                                              7200, 1440),
         kDefaultScreen, {2000, 959}, L"2880x959 Aldus Placeable Metafile", {2880, 959}},
        {"a plain metafile", WmfWriter().SetWindowExt(100, 100).Build(), kOldScreen, {640, 480}, L"Windows Meta File",
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the read, because the expected sizes of the enhanced and placeable
        // cases are derived from these caps.
        QV::Platform::SetScreenDeviceCaps(c.screen);
        RecordingSink sink;
        ASSERT_TRUE(Read(c.bytes, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].Width(), c.page.cx);
        EXPECT_EQ(sink.pages[0].Height(), c.page.cy);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat24);
        EXPECT_EQ(sink.statistics, c.statistics);
        EXPECT_EQ(sink.loaderName, L"WindowsMetaFile");
        EXPECT_EQ(sink.finishes, 1);
        // The image's facts come before its page.
        std::vector<std::wstring> expected{L"SetStatistics: " + c.statistics, L"SetLoaderName: WindowsMetaFile"};
        if (c.original.cx != 0) {
            expected.push_back(L"SetProperties");
            EXPECT_EQ(sink.properties.OriginalImageSize.cx, c.original.cx);
            EXPECT_EQ(sink.properties.OriginalImageSize.cy, c.original.cy);
            // These values are the same for both screens used above, so they do not follow the
            // device caps. OriginalBpp is likewise 8 although the page is delivered with 24 bits.
            EXPECT_EQ(sink.properties.XPelsPerMeter, 2834);
            EXPECT_EQ(sink.properties.YPelsPerMeter, 2834);
            EXPECT_EQ(sink.properties.OriginalBpp, 8);
            EXPECT_EQ(sink.properties.Orientation, 1);
        }
        // Compares just the leading calls, two or three depending on the case; the page calls that
        // follow are left out.
        EXPECT_EQ(std::vector<std::wstring>(sink.calls.begin(), sink.calls.begin() + expected.size()), expected);
        // Counts over the whole recording, so a SetProperties call that came after the compared
        // prefix would still be noticed for the plain metafile.
        EXPECT_EQ(sink.Of(L"SetProperties").size(), c.original.cx != 0 ? 1u : 0u);
    }
}

// Bytes that are no metafile, or a metafile whose drawing has no size, give
// false before the sink hears anything.
TEST_F(CLoadMetaFileTest, WhatIsNoMetaFileIsRefusedBeforeTheSinkHearsOfIt)
{
    Bytes overrun = WmfWriter().SetWindowExt(100, 100).Build();
    // Offset 18 is just past the header, where the first record keeps its size in 16-bit words.
    // 1000 words are 2000 bytes, while the whole file has 34: 18 for the header, 10 for the window
    // record and 6 for the end record. The patch comes after Build() because Build() leaves the
    // sizes consistent.
    QV::Test::Detail::Set32(overrun, 18, 1000);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"15 bytes", Bytes(15, 0x01)},
        // The header test alone would take any 19 bytes as a plain metafile.
        {"19 bytes of text", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a record beyond the end", overrun},
        {"0 units per inch", WmfWriter().SetWindowExt(100, 100).BuildPlaceable(0, 0, 100, 100, 0)},
        {"a placeable box of no width", WmfWriter().SetWindowExt(100, 100).BuildPlaceable(100, 0, 100, 100, 1440)},
        {"an enhanced frame of no size", EmfWriter(RECT{0, 0, 0, 0}, SIZE{1024, 768}, SIZE{320, 240}).Build()},
        {"an inverted enhanced frame", EmfWriter(RECT{5000, 5000, 0, 0}, SIZE{1024, 768}, SIZE{320, 240}).Build()},
        {"an empty file", Bytes()},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        EXPECT_FALSE(Read(c.bytes, sink)) << c.name;
        // A successful read starts with SetStatistics, so an empty list shows that the refusal
        // came before even that.
        EXPECT_TRUE(sink.calls.empty()) << c.name;
    }
}

// Each case probes inside the shape and in blank areas around it, so a shifted or wrongly scaled
// drawing fails. With a 64 × 48 window on the 640 × 480 page one unit is 10 pixels: the rectangle
// 10,10 to 30,20 covers 100,100 to 300,200, and the probe at 200,150 lies within it. The placeable
// square is 96 pixels wide, so its top right quarter spans x 48 to 96 and y 0 to 48, around the
// probe at 72,24.
TEST_F(CLoadMetaFileTest, TheShapesAreDrawnWhereTheFilePutsThem)
{
    const struct {
        const char* name;
        Bytes bytes;
        DeviceCaps screen;
        std::vector<Probe> probes;
    } cases[] = {
        // 20 × 20 mm on a reference device of 10 pixels per mm: logical 0-200;
        // 200 × 200 pixels on the screen.
        {"an enhanced metafile",
         EmfWriter(RECT{0, 0, 2000, 2000}, SIZE{1000, 1000}, SIZE{100, 100})
             .NullPen()
             .SolidBrush(kRedRef)
             .Rectangle(50, 50, 149, 99)
             .Build(),
         kTenPerMillimetre,
         {{100, 75, kRed}, {25, 25, kWhite}, {100, 150, kWhite}, {175, 75, kWhite}}},
        {"an enhanced metafile with a bitmap",
         EmfWriter(RECT{0, 0, 2000, 2000}, SIZE{1000, 1000}, SIZE{100, 100})
             .StretchDib(100, 0, 100, 100, kBlueRef)
             .Build(),
         kTenPerMillimetre,
         {{150, 50, kBlue}, {50, 50, kWhite}, {150, 150, kWhite}}},
        // No window: logical units are the 640 × 480 picture's pixels.
        {"a plain metafile", WmfWriter().NullPen().SolidBrush(kRedRef).Rectangle(100, 100, 300, 200).Build(),
         kDefaultScreen,
         {{200, 150, kRed}, {50, 50, kWhite}, {400, 300, kWhite}, {200, 250, kWhite}}},
        {"a plain metafile with a window",
         WmfWriter().SetWindowExt(64, 48).NullPen().SolidBrush(kBlueRef).Rectangle(10, 10, 30, 20).Build(),
         kDefaultScreen,
         {{200, 150, kBlue}, {50, 50, kWhite}, {400, 300, kWhite}}},
        {"a plain metafile with a bitmap",
         WmfWriter().SetWindowExt(64, 48).StretchDib(0, 24, 32, 24, 4, 3, kBlueRef).Build(),
         kDefaultScreen,
         {{160, 360, kBlue}, {480, 360, kWhite}, {160, 120, kWhite}}},
        // One inch at 96 pixels per inch; the top right quarter.
        {"a placeable metafile",
         WmfWriter()
             .SetWindowOrg(0, 0)
             .SetWindowExt(1440, 1440)
             .NullPen()
             .SolidBrush(kGreenRef)
             .Rectangle(720, 0, 1440, 720)
             .BuildPlaceable(0, 0, 1440, 1440, 1440),
         kDefaultScreen,
         {{72, 24, kGreen}, {24, 72, kWhite}, {24, 24, kWhite}, {72, 72, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Platform::SetScreenDeviceCaps(c.screen);
        RecordingSink sink;
        ASSERT_TRUE(Read(c.bytes, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        // PageRgb checks the row index but not the column, so a probe's x has to be less than the
        // page width.
        for (const Probe& p : c.probes)
            EXPECT_EQ(QV::Test::PageRgb(sink.pages[0], p.x, p.y), p.rgb) << std::hex << "at " << std::dec << p.x
                                                                          << "," << p.y;
    }
}

// The system would answer true and leave the image without a page.
// A cancel before the drawing, or between the drawing's rows, ends the read.
TEST_F(CLoadMetaFileTest, ACancelEndsTheReadBeforeOrWhileThePageIsDelivered)
{
    const Bytes wmf = WmfWriter().NullPen().SolidBrush(kRedRef).Rectangle(0, 0, 100, 100).Build();
    // 0 stands for the cancel before the drawing, 1 for the one between its rows. The second read
    // uses the same loader that was cancelled in the first.
    for (const int polls : {0, 1}) {
        SCOPED_TRACE(polls);
        const QV::Blob blob = QV::Test::ToBlob(wmf);
        QV::StreamConstBlob stream(blob);
        QV::Test::RecordingStatus status;
        status.cancelAfterPolls = polls;
        RecordingSink sink;
        EXPECT_FALSE(loader.Read(L"picture.wmf", stream, sink, status));
        // Comparing the whole list requires exactly one error, not merely that one was reported.
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
        // A page may already have been created when the cancel arrives, so pages are allowed as
        // long as none of their rows was filled.
        for (const auto& page : sink.pages)
            EXPECT_TRUE(std::all_of(page.rows.begin(), page.rows.end(), [](const auto& row) { return row.empty(); }));
    }
}

TEST_F(CLoadMetaFileTest, ASurfaceThatCannotBeMadeIsAFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    // One metre each way would be 3780 × 3776 pixels on the default screen; both exceed 2000 and
    // are capped, which gives the largest surface used here.
    const Bytes large = EmfWriter(RECT{0, 0, 100000, 100000}, SIZE{1920, 1080}, SIZE{508, 286}).Build();
    auto readUnderLimit = [&] {
        // Room for the run but not for the 16 MB of a 2000 × 2000 surface.
        long pages = 0;
        // The first number in statm is the process's total virtual size in pages, the same
        // quantity that RLIMIT_AS restricts.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The limit is the present size plus 8 MB. A 2000 × 2000 surface at four bytes a pixel
        // needs 16,000,000 bytes and cannot fit, while small allocations still can.
        const auto limit = static_cast<rlim_t>(pages) * 4096 + 8 * 1024 * 1024;
        const rlimit address{limit, limit};
        // The hard limit is lowered along with the soft one, so this may run only in the child
        // process that ends below.
        setrlimit(RLIMIT_AS, &address);
        RecordingSink sink;
        const bool read = Read(large, sink);
        // Leaves at once, without destructors or the fixture's tear-down, and passes the verdict
        // on as the exit code: 0 when the read failed and no page was created.
        std::_Exit(!read && sink.pages.empty() ? 0 : 1);
    };
    // A fresh process: one whose heap kept freed pictures would find room.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew and runs this test again up to this
    // statement, so the limit is set inside the lambda and not before it.
    EXPECT_EXIT(readUnderLimit(), ::testing::ExitedWithCode(0), "");
#endif
}

// The program's registry reaches the loader by the extensions.
TEST_F(CLoadMetaFileTest, TheFrontEndOpensMetaFilesByTheirExtensions)
{
    const ImageLoaderRegistry registry;
    // One name has a dot and lower case, the other neither, so the lookup has to accept both
    // spellings. The bytes are a plain metafile each time: the extension picks the loader, and the
    // content decides the kind of metafile.
    for (const wchar_t* name : {L".wmf", L"EMF"}) {
        CLoadAny front(registry);
        const QV::Blob blob = QV::Test::ToBlob(WmfWriter().SetWindowExt(10, 10).Build());
        QV::StreamConstBlob stream(blob);
        RecordingSink sink;
        EXPECT_TRUE(front.Read(name, stream, sink, QV::g_NullStatus)) << testing::PrintToString(name);
        EXPECT_EQ(sink.loaderName, L"WindowsMetaFile");
    }
}

} // namespace
