#include "formats/metafile/metafile_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/metafile_fixture.h"
#include "imaging/render.h"

namespace {

using QV::Test::Bytes;
using QV::Test::EmfWriter;
using QV::Test::WmfWriter;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kRedRef = 0x0000FF;  // as GDI's COLORREF

struct Probe {
    int x, y;
    uint32_t rgb;
};

// Plays through the renderer, as the loader does, onto a surface of the size.
class CMetaFilePlayerTest : public ::testing::Test {
protected:
    void SetUp() override { QV::CRender::SetMetaFilePlayer(&player); }
    void TearDown() override { QV::CRender::SetMetaFilePlayer(nullptr); }

    uint32_t Rgb(int x, int y)
    {
        return render.GetSurface().GetRow(y)[x] & 0xFFFFFF;  // the pixel layout is 0xRRGGBB
    }
    void ExpectProbes(const std::vector<Probe>& probes, const char* name)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << name << std::hex << " at " << std::dec << p.x << "," << p.y;
    }

    QV::CMetaFilePlayer player;
    QV::CRender render;
};

// The metafile's window, wherever it lies and whichever way its axes run,
// fills the whole surface; where the metafile sets none, the extent given does.
TEST_F(CMetaFilePlayerTest, APlainMetaFilesWindowFillsTheSurface)
{
    const struct {
        const char* name;
        Bytes bytes;
        SIZE extent;
        std::vector<Probe> probes;
    } cases[] = {
        {"the extent given", WmfWriter().NullPen().SolidBrush(kRedRef).Rectangle(0, 0, 50, 25).Build(), {100, 100},
         {{50, 25, kRed}, {150, 25, kWhite}, {50, 75, kWhite}}},
        {"a window away from the origin",
         WmfWriter()
             .SetWindowOrg(1000, 2000)
             .SetWindowExt(400, 400)
             .NullPen()
             .SolidBrush(kRedRef)
             .Rectangle(1200, 2000, 1400, 2200)
             .Build(),
         {640, 480},
         {{150, 50, kRed}, {50, 50, kWhite}, {150, 150, kWhite}}},
        // y grows upwards: the logical top edge (0) is the surface's top.
        {"a window with y upwards",
         WmfWriter()
             .SetWindowExt(100, -100)
             .NullPen()
             .SolidBrush(kRedRef)
             .Rectangle(0, -25, 50, -50)
             .Build(),
         {640, 480},
         {{50, 75, kRed}, {50, 25, kWhite}, {50, 150, kWhite}, {150, 75, kWhite}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(render.Create(RECT{0, 0, 200, 200}, nullptr));
        render.DrawMetaFile(c.bytes, c.extent.cx, c.extent.cy);
        ExpectProbes(c.probes, c.name);
    }
}

// The picture frame fills the surface, however much of it the drawing
// covers (the header's bounds say only what was drawn).
TEST_F(CMetaFilePlayerTest, AnEnhancedMetaFilesFrameFillsTheSurface)
{
    // 10 × 10 mm on 50 pixels per mm: logical 0-500; a square in the middle.
    Bytes emf = EmfWriter(RECT{0, 0, 1000, 1000}, SIZE{500, 500}, SIZE{10, 10})
                    .NullPen()
                    .SolidBrush(kRedRef)
                    .Rectangle(200, 200, 299, 299)
                    .Build();
    for (std::size_t i = 0; i < 4; ++i)
        QV::Test::Detail::Set32(emf, 8 + 4 * i, i < 2 ? 200 : 299);
    ASSERT_TRUE(render.Create(RECT{0, 0, 100, 50}, nullptr));
    render.DrawEnhMetaFile(emf);
    ExpectProbes({{50, 25, kRed}, {10, 10, kWhite}, {90, 40, kWhite}, {30, 25, kWhite}}, "the middle fifth");
}

TEST_F(CMetaFilePlayerTest, BytesThatDoNotCheckDrawNothing)
{
    Bytes overrun = WmfWriter().NullPen().SolidBrush(kRedRef).Rectangle(0, 0, 100, 100).Build();
    QV::Test::Detail::Set32(overrun, overrun.size() - 6, 100);  // the end record
    Bytes emfOverrun = EmfWriter(RECT{0, 0, 1000, 1000}, SIZE{100, 100}, SIZE{10, 10})
                           .NullPen()
                           .SolidBrush(kRedRef)
                           .Rectangle(0, 0, 100, 100)
                           .Build();
    QV::Test::Detail::Set32(emfOverrun, emfOverrun.size() - 16, 400);

    ASSERT_TRUE(render.Create(RECT{0, 0, 100, 100}, nullptr));
    render.DrawMetaFile(overrun, 100, 100);
    ExpectProbes({{50, 50, kWhite}}, "plain");
    render.DrawEnhMetaFile(emfOverrun);
    ExpectProbes({{50, 50, kWhite}}, "enhanced");
    render.DrawMetaFile(Bytes(40, 0xFF), 100, 100);
    ExpectProbes({{50, 50, kWhite}}, "noise");
}

} // namespace
