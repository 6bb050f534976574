/*
 * Checks the image resampler from its kernels up to whole pictures. A kernel from
 * GetResampleKernel goes into BuildContributors, whose lists of source indices and fixed-point
 * weights (65536 is one) drive the row loops; some tests pin those numbers, others see their
 * effect as pixels. MakeImage and Row write and read pages through a surface lock, so pictures
 * appear here as lists of colours. The scaling tests change a process-wide setting, which their
 * fixture restores.
 */
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "platform/processor.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
using Values = std::vector<uint32_t>;

class ResampleTest : public Test::HeapBalanced {};

// One page of `width` × rows, rows given from the top as 24-bit values.
Image MakeImage(const std::vector<Values>& rows, PixelFormat format = PixelFormat24)
{
    // There must be at least one row, since the width comes from rows[0]; the others should be as
    // long, as each is written with its own length.
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, static_cast<LONG>(rows[0].size()), static_cast<LONG>(rows.size())},
                                       format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    for (std::size_t y = 0; y < rows.size(); ++y)
        lock->SetLine(rows[y].data(), static_cast<int>(y), 0, static_cast<int>(rows[y].size()));
    return image;
}

// Row y's colours, without the top byte (which a 24-bit page reads as 0xFF).
Values Row(const Page& page, int y)
{
    Values row(static_cast<std::size_t>(page.GetWidth()));
    CImageLockBase::Create(page)->RenderLine(row.data(), y, 0, page.GetWidth());
    for (uint32_t& value : row)
        value &= 0x00FFFFFF;
    return row;
}

// One contributor of an output pixel, paired up from the table's two parallel arrays so that a
// whole list can be compared with a literal.
struct Entry {
    int32_t index;
    int32_t weight;
    bool operator==(const Entry&) const = default;
};

// Reads the first Count[list] entries in stored order, so a comparison also covers the count: a
// list one entry too long or too short is unequal.
std::vector<Entry> ListOf(const ContributorTable& table, int list)
{
    std::vector<Entry> entries;
    for (int e = 0; e < table.Count[list]; ++e)
        entries.push_back({table.IndicesOf(list)[e], table.WeightsOf(list)[e]});
    return entries;
}

TEST(ResampleKernel, TableValuesAndOutOfRangeIndices)
{
    struct Case {
        int index;
        double x;
        double expected;
    };
    // The values follow from the kernels' formulas. The triangle at 0.25 is 1 - 0.25 = 0.75,
    // Hamming at 1 is 0.54 - 0.46 = 0.08, and Catmull-Rom at 1.5 is -0.5 × 3.375 + 2.5 × 2.25 - 4
    // × 1.5 + 2 = -0.0625, a negative lobe.
    const Case cases[] = {
        {0, -0.5, 1.0},   {0, 0.5, 0.0},   // box: half-open
        {1, 0.49, 1.0},   {2, -0.5, 1.0},  //
        {3, 0.25, 0.75},  {3, 1.0, 0.0},   // triangle
        {4, 0.5, 0.5},    {5, 0.5, 0.5},   // hermite, hanning
        {6, 1.0, 0.08},   {7, 0.0, 1.0},   // hamming, blackman
        {8, 0.0, std::sqrt(2.0 / 3.141592653589793)},
        {9, 1.0, 0.125},  {9, 0.0, 0.75},  // quadratic
        {10, 0.0, 2.0 / 3.0}, {10, 1.0, 1.0 / 6.0}, // cubic B-spline
        {11, 0.0, 1.0},   {11, 1.0, 0.0},  {11, 1.5, -0.0625},  // Catmull-Rom
        {12, 0.0, 8.0 / 9.0}, {12, 1.0, 1.0 / 18.0},            // Mitchell
        {13, 0.0, 1.0},   {13, 1.0, 0.0},  {13, -3.0, 0.0}, {13, 3.0, 0.0},
        {14, 0.0, 3.141592653589793 / 4.0},
        {15, 0.0, 1.0},   {15, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        const ResampleKernel& kernel = GetResampleKernel(c.index);
        EXPECT_NEAR(kernel.Function(c.x, kernel.Support), c.expected, 1e-12) << "kernel " << c.index << " x " << c.x;
    }
    EXPECT_DOUBLE_EQ(GetResampleKernel(14).Support, 3.2383);
    // Addresses are compared, not values: an index outside the table must yield entry 0 itself. 16
    // comes right after the last index tested above.
    for (int index : {16, 100, -1})
        EXPECT_EQ(&GetResampleKernel(index), &GetResampleKernel(0)) << index;
}

TEST(ResampleContributors, HalvingWithBoxSmallAveragesPairs)
{
    // Scale 0.5 puts two source pixels under each output pixel, each weighing 32768, half of
    // 65536. A neighbour of weight 0 stays in the list, so the count is 3 although two pixels
    // contribute.
    const ContributorTable table = BuildContributors(8, 4, 0.5, GetResampleKernel(2), 1);
    EXPECT_EQ(ListOf(table, 0), (std::vector<Entry>{{0, 0}, {0, 32768}, {1, 32768}}));  // j = -1 clamps to 0
    EXPECT_EQ(ListOf(table, 2), (std::vector<Entry>{{3, 0}, {4, 32768}, {5, 32768}}));
    EXPECT_EQ(ListOf(table, 3), (std::vector<Entry>{{5, 0}, {6, 32768}, {7, 32768}}));
}

TEST(ResampleContributors, DoublingWithTriangleStartsHalfAPixelEarly)
{
    // Both neighbours lie 0.5 from the sample point, where the triangle gives 1 - 0.5 = 0.5, hence
    // 32768 twice. Entries clamped to the same pixel stay separate. The stride of 10 turns pixel 1
    // into index 10, as stepping over rows of 10 values needs.
    const ContributorTable table = BuildContributors(4, 8, 2.0, GetResampleKernel(3), 10);
    // Output column 0 samples at -0.5: source pixels -1 and 0, both clamped to 0.
    EXPECT_EQ(ListOf(table, 0), (std::vector<Entry>{{0, 32768}, {0, 32768}}));
    // Column 2 samples at 0.5, between pixels 0 and 1; indices carry the stride.
    EXPECT_EQ(ListOf(table, 2), (std::vector<Entry>{{0, 32768}, {10, 32768}}));
}

TEST(ResampleContributors, NormalisedWeightsSumToUnityWithinTheirCount)
{
    const std::pair<int, int> sizes[] = {{100, 37}, {37, 100}, {5, 3}, {3, 17}, {1000, 7}, {1, 9}, {64, 64}};
    for (int index = 0; index < kResampleKernelCount; ++index) {
        for (const auto& [source, output] : sizes) {
            const ContributorTable table =
                BuildContributors(source, output, static_cast<double>(output) / source, GetResampleKernel(index), 1);
            ASSERT_EQ(table.Lists(), output);
            for (int k = 0; k < output; ++k) {
                int64_t sum = 0;
                for (const Entry& entry : ListOf(table, k)) {
                    ASSERT_GE(entry.index, 0);
                    ASSERT_LT(entry.index, source);
                    sum += entry.weight;
                }
                // Making a weight an integer loses less than 1, so a list of n entries may miss
                // 65536 by less than n. A list of one must hit it exactly, and an empty list
                // cannot pass.
                EXPECT_LT(std::abs(sum - 65536), table.Count[k])
                    << "kernel " << index << " " << source << "->" << output << " list " << k;
            }
        }
    }
}

TEST(ResampleContributors, BoxPointTakesTheNearestPixelWhereNoneFallsOnTheCentre)
{
    // Enlarging by 2 puts every other centre between two source pixels.
    const ContributorTable enlarge = BuildContributors(2, 4, 2.0, GetResampleKernel(0), 1);
    std::vector<int32_t> picked;
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(enlarge.Count[k], 1) << k;
        EXPECT_EQ(enlarge.WeightsOf(k)[0], 65536) << k;
        picked.push_back(enlarge.IndicesOf(k)[0]);
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{0, 0, 1, 1}));
    // An extreme reduction whose weights all round to 0 is normalised the same way.
    const ContributorTable tiny = BuildContributors(1 << 18, 1, 1.0 / (1 << 18), GetResampleKernel(2), 1);
    // Each of the 262144 pixels would weigh 65536 / 262144 = 0.25, which is 0 as an integer. Such
    // a list would sum to 0 and give black, so one pixel takes the full weight instead.
    ASSERT_EQ(tiny.Count[0], 1);
    EXPECT_EQ(tiny.WeightsOf(0)[0], 65536);
}

TEST_F(ResampleTest, EnlargingOnePixelRepeatsItWithEveryKernel)
{
    // The channels are 200, 100 and 50, so swapped channels show up. With a single source pixel
    // every index clamps to 0, and the result is that pixel times the sum of the weights.
    const Image source = MakeImage({{0x00C86432}});
    for (int index = 0; index < kResampleKernelCount; ++index) {
        Image result;
        ASSERT_TRUE(Image::Resample(SIZE{5, 3}, index, source, result, g_NullStatus));
        ASSERT_EQ(result.Pages.size(), 1u);
        const Page page = result.GetFirstPage();
        EXPECT_EQ(page.GetRect().right, 5);
        EXPECT_EQ(page.GetFormat(), PixelFormat24);
        for (int y = 0; y < 3; ++y) {
            for (uint32_t value : Row(page, y)) {
                // Truncated weights may sum to a little under 65536: a level
                // less in each pass.
                for (int shift : {0, 8, 16}) {
                    // Signed, so a result brighter than the source gives a negative difference and
                    // fails the second check. With a weight sum of 65535, 200 is cut to 199 in one
                    // pass and to 198 in the next.
                    const int got = static_cast<int>((value >> shift) & 0xFF);
                    const int want = static_cast<int>((0x00C86432u >> shift) & 0xFF);
                    EXPECT_LE(want - got, 2) << "kernel " << index;
                    EXPECT_GE(want - got, 0) << "kernel " << index;
                }
            }
        }
    }
}

TEST_F(ResampleTest, BoxResultsArePixelExact)
{
    const Image source = MakeImage({{0x000A0A0A, 0x00141414, 0x001E1E1E, 0x00282828},
                                    {0x00FF0000, 0x00FF0000, 0x000000FF, 0x000000FF}});
    struct Case {
        const char* name;
        int kernel;
        SIZE size;
        std::vector<Values> rows;
    };
    // In the first case row 0 starts with (10 + 20) / 2 = 15 and row 1 with pure red. Averaging
    // the two gives red (15 + 255) / 2 = 135 = 0x87, and 15 / 2 = 7 for green and blue. Box point
    // picks instead of averaging: halving takes columns 0 and 2 of row 0, doubling repeats each
    // pixel and row.
    const Case cases[] = {
        // Pairs averaged and rounded down, rows averaged too.
        {"box small halving", 2, {2, 1}, {{0x00870707, 0x00111191}}},
        {"box point halving", 0, {2, 1}, {{0x000A0A0A, 0x001E1E1E}}},
        {"box point doubling", 0, {8, 2},
         {{0x000A0A0A, 0x000A0A0A, 0x00141414, 0x00141414, 0x001E1E1E, 0x001E1E1E, 0x00282828, 0x00282828},
          {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000, 0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF}}},
    };
    for (const Case& c : cases) {
        Image result;
        ASSERT_TRUE(Image::Resample(c.size, c.kernel, source, result, g_NullStatus)) << c.name;
        const Page page = result.GetFirstPage();
        for (std::size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(Row(page, static_cast<int>(y)), c.rows[y]) << c.name << " row " << y;
    }
}

TEST_F(ResampleTest, NegativeLobesClampInsteadOfWrapping)
{
    // A hard step from black to white makes kernels with negative weights swing below 0 on the
    // dark side and above 255 on the light side. Cut to its low byte, a sum of -5 would become
    // 251.
    const Values edge = {0, 0, 0, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    const Image source = MakeImage({edge, edge});
    for (int kernel : {11, 12, 13, 15}) {
        Image result;
        ASSERT_TRUE(Image::Resample(SIZE{24, 2}, kernel, source, result, g_NullStatus));
        const Values row = Row(result.GetFirstPage(), 0);
        // At four times the width the step lies near column 12, so columns 8 to 15 are left out as
        // the transition. The limit of 0x80 tells wrapped values from ringing without fixing how
        // strong the ringing is.
        for (int x = 0; x < 8; ++x)
            EXPECT_LT(row[x] & 0xFF, 0x80u) << "kernel " << kernel << " x " << x;
        for (int x = 16; x < 24; ++x)
            EXPECT_GT(row[x] & 0xFF, 0x80u) << "kernel " << kernel << " x " << x;
    }
}

TEST_F(ResampleTest, PagesKeepTheirPlacesAndAttributes)
{
    Image source;
    Page first = source.CreatePage(RECT{0, 0, 4, 4}, PixelFormat24);
    // The pages together span 8 x 4, so 2 x 2 means a quarter across and half down: (4, 2)-(8, 4)
    // becomes (1, 1)-(2, 2).
    Page second = source.CreatePage(RECT{4, 2, 8, 4}, PixelFormat8);
    second->FrameDelay = 40;
    second->BackgroundColor = 0x00123456;
    second->TransparentColor = 0x00000007;
    // The extra bit 0x200 shows that the flags are carried over whole, not just the two named
    // ones.
    second->Flags = PageFlagFrameDelay | PageFlagTransparentColor | 0x200;
    Image result;
    ASSERT_TRUE(Image::Resample(SIZE{2, 2}, 3, source, result, g_NullStatus));
    ASSERT_EQ(result.Pages.size(), 2u);
    const RECT rect = result.Pages[1].GetRect();
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{1, 1, 2, 2}));
    EXPECT_EQ(result.Pages[1]->FrameDelay, 40u);
    EXPECT_EQ(result.Pages[1]->BackgroundColor, 0x00123456u);
    EXPECT_EQ(result.Pages[1]->TransparentColor, 7u);
    EXPECT_EQ(result.Pages[1]->Flags, PageFlagFrameDelay | PageFlagTransparentColor | 0x200);
    EXPECT_EQ(result.Pages[1].GetFormat(), PixelFormat24);
}

TEST_F(ResampleTest, AlphaSourcesBecomeOpaquePictures)
{
    Image source = MakeImage({{0xFF0000FF, 0x00000000}, {0x80FFFFFF, 0xFF00FF00}}, PixelFormat32Alpha);
    source.GetFirstPage()->BackgroundColor = 0x00000000;
    Image result;
    ASSERT_TRUE(Image::Resample(SIZE{2, 2}, 2, source, result, g_NullStatus));
    const Page page = result.GetFirstPage();
    EXPECT_EQ(page.GetFormat(), PixelFormat24);
    // What the source shows over its black background.
    EXPECT_EQ(Row(page, 0), (Values{0x000000FE, 0x00000000}));
    // The levels match a product shifted right by 8: 255 × 255 >> 8 = 254 = 0xFE for an opaque
    // channel, and 255 × 128 >> 8 = 127 = 0x7F for alpha 0x80.
    EXPECT_EQ(Row(page, 1), (Values{0x007F7F7F, 0x0000FE00}));
}

TEST_F(ResampleTest, ProgressRunsOverTheWholeImageAndCancelDropsTheUnfinishedPage)
{
    Image source;
    source.CreatePage(RECT{0, 0, 8, 6}, PixelFormat24);
    source.CreatePage(RECT{0, 0, 8, 6}, PixelFormat24);
    {
        QV::Test::RecordingStatus status;
        Image result;
        ASSERT_TRUE(Image::Resample(SIZE{4, 3}, 13, source, result, status));
        const std::vector<std::wstring> progress = status.Of(L"Progress");
        ASSERT_EQ(progress.size(), 18u);  // (6 + 3) rows per page
        EXPECT_EQ(progress.front(), L"1/18");
        EXPECT_EQ(progress.back(), L"18/18");
    }
    // Polls: one before the passes of a page, then one per output row: poll
    // number 5 comes after the second page's first output row.
    QV::Test::RecordingStatus status;
    // The first page takes four polls, one before its passes and one for each of its three output
    // rows, so the cancel falls within the second page.
    status.cancelAfterPolls = 5;
    Image result;
    EXPECT_FALSE(Image::Resample(SIZE{4, 3}, 13, source, result, status));
    EXPECT_EQ(result.Pages.size(), 1u);
}

// The calling thread kept to one core while it lives, so that a resampling
// stays on it.
class OneCore {
public:
    // Pid 0 means the calling thread, so the object must be created and destroyed on the same
    // thread.
    OneCore()
    {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first core the thread may already use. Core 0 cannot be assumed: a CPU set may
        // exclude it, and setting the mask would then fail.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    // Without this, later tests run by the same thread would stay on one core.
    ~OneCore() { sched_setaffinity(0, sizeof m_saved, &m_saved); }

private:
    cpu_set_t m_saved{};
};

// A page large enough to be shared among the cores gives, row for row, what
// one core gives; progress still counts every row once, and a cancel still
// drops the page.
TEST_F(ResampleTest, ALargePageSharedAmongTheCoresGivesWhatOneCoreGives)
{
    // The fixed seed gives the same picture in each run, so a row that fails can be examined
    // again.
    std::mt19937 random(7);
    std::vector<Values> rows(1200, Values(1600));
    for (Values& row : rows)
        for (uint32_t& value : row)
            value = random() & 0x00FFFFFF;
    const Image source = MakeImage(rows);
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns without a value and
    // this lambda must return the image.
    const auto resampled = [&](IStatus& status) {
        Image result;
        EXPECT_TRUE(Image::Resample(SIZE{1200, 1000}, 13, source, result, status));
        return result;
    };
    QV::Test::RecordingStatus status;
    const Image shared = resampled(status);
    const std::vector<std::wstring> progress = status.Of(L"Progress");
    ASSERT_EQ(progress.size(), 2200u);
    EXPECT_EQ(progress.back(), L"2200/2200");
    Image alone;
    {
        const OneCore one;
        alone = resampled(g_NullStatus);
    }
    for (int y = 0; y < 1000; ++y)
        ASSERT_EQ(Row(shared.GetFirstPage(), y), Row(alone.GetFirstPage(), y)) << "row " << y;

    QV::Test::RecordingStatus cancelling;
    // Far fewer than the 1000 output rows, so the cancel comes while the only page is unfinished.
    cancelling.cancelAfterPolls = 100;
    Image result;
    EXPECT_FALSE(Image::Resample(SIZE{1200, 1000}, 13, source, result, cancelling));
    EXPECT_TRUE(result.Pages.empty());
}

TEST_F(ResampleTest, EmptyImagesAndEmptyPages)
{
    Image result;
    EXPECT_TRUE(Image::Resample(SIZE{10, 10}, 3, Image(), result, g_NullStatus));
    EXPECT_TRUE(result.Pages.empty());
    // A page that shrinks to nothing keeps its place without pixels.
    Image source;
    source.CreatePage(RECT{0, 0, 100, 100}, PixelFormat24);
    source.CreatePage(RECT{0, 0, 1, 1}, PixelFormat24);
    // The bounds are 100 x 100, so the 1 x 1 page scales to 1 × 10 / 100, which rounds to 0. It is
    // still added, so page numbers in source and result agree.
    ASSERT_TRUE(Image::Resample(SIZE{10, 10}, 3, source, result, g_NullStatus));
    ASSERT_EQ(result.Pages.size(), 2u);
    EXPECT_EQ(result.Pages[1].GetWidth(), 0);
}

class ScaleTest : public Test::HeapBalanced {
protected:
    // GoogleTest calls this after a failed or skipped body too, and builds a new fixture for each
    // test, so m_mmx holds the value from before the body changed it.
    void TearDown() override
    {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.MMX = m_mmx; });
        HeapBalanced::TearDown();
    }

private:
    bool m_mmx = g_Application.Settings().MMX;
};

TEST_F(ScaleTest, PagesGoThroughThePageBlitInTheArithmeticTheSwitchChooses)
{
    // Halving the width averages pairs: (10 + 20) / 2 = 15 = 0x0F and (30 + 40) / 2 = 35 = 0x23.
    // The MMX arithmetic gives one level less, 0x0E and 0x22, which is how the test tells the two
    // apart.
    const Image source = MakeImage({{0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828}});
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.MMX = false; });
    Image plain;
    ASSERT_TRUE(Image::Scale(source, plain, 2, 1));
    EXPECT_EQ(plain.GetFirstPage().GetFormat(), PixelFormat24);
    EXPECT_EQ(Row(plain.GetFirstPage(), 0), (Values{0x0F0F0F, 0x232323}));

    // Only the second half needs MMX; the plain half has been checked by now, even though the test
    // is reported as skipped.
    if (!g_MmxAvailable)
        GTEST_SKIP() << "no MMX on this processor";
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.MMX = true; });
    Image mmx;
    ASSERT_TRUE(Image::Scale(source, mmx, 2, 1));
    EXPECT_EQ(Row(mmx.GetFirstPage(), 0), (Values{0x0E0E0E, 0x222222}));
}

TEST_F(ScaleTest, PagesKeepTheirPlacesAndTheDescriptionTravelsWithThem)
{
    Image source;
    source.CreatePage(RECT{10, 10, 18, 14}, PixelFormat8);
    Page frame = source.CreatePage(RECT{14, 12, 18, 14}, PixelFormat32Alpha);
    frame->FrameDelay = 7;
    frame->Flags = PageFlagFrameDelay;
    source.Title = L"Harbour";
    source.SetMetaData(MetaData(MetaDataExif));
    source.SetMetaData(MetaData(MetaDataJpegFile));

    Image scaled;
    ASSERT_TRUE(Image::Scale(source, scaled, 4, 2));
    ASSERT_EQ(scaled.Pages.size(), 2u);
    // The left edges 10 and 14 scale by 4/8 to 5 and 7; taking off the 5 of the bounds leaves 0
    // and 2.
    const RECT a = scaled.Pages[0].GetRect(), b = scaled.Pages[1].GetRect();
    // Bounds (10, 10)-(18, 14) to 4 x 2 (MulDiv rounds), then moved to the origin.
    EXPECT_EQ((std::vector<LONG>{a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom}),
              (std::vector<LONG>{0, 0, 4, 2, 2, 1, 4, 2}));
    EXPECT_EQ(scaled.Pages[0].GetFormat(), PixelFormat24);
    EXPECT_EQ(scaled.Pages[1].GetFormat(), PixelFormat32Alpha);
    EXPECT_EQ(scaled.Pages[1]->FrameDelay, 7u);
    EXPECT_EQ(scaled.Pages[1]->Flags, PageFlagFrameDelay);
    EXPECT_EQ(scaled.Title, L"Harbour");
    EXPECT_TRUE(scaled.HasMetaData(MetaDataExif));
    EXPECT_FALSE(scaled.HasMetaData(MetaDataJpegFile));

    Image resampled;
    ASSERT_TRUE(Image::Resample(SIZE{4, 2}, 3, source, resampled, g_NullStatus));
    EXPECT_TRUE(resampled.Title.empty()) << "the resampler copies no description";
    EXPECT_TRUE(resampled.MetaData.empty());
}

// The AVX2 loops give the same bytes as the plain ones, clamping included,
// with 32-bit weights and with 16-bit weights taken in pairs.
TEST(ResampleRows, Avx2MatchesThePlainLoops)
{
    if (!Platform::ProcessorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(15);
    // Mostly noise, with runs of black and white that push sums past the ends.
    auto randomValues = [&random](std::size_t count) {
        Values values(count);
        // About half the values are noise, a quarter black and a quarter white. White under a
        // negative weight pulls a sum down, and black there lets it overshoot, so both ends of the
        // clamping are reached.
        for (uint32_t& value : values)
            value = random() % 2 == 0 ? random() : (random() % 2 == 0 ? 0u : 0xFFFFFFFFu);
        return values;
    };
    // Counts the tables marked as having 16-bit weights. With none, the paired loops would go
    // untested while every comparison still passed; the check at the end rules that out.
    int pairedTables = 0;
    for (int kernel : {2, 3, 11, 12, 13, 15}) {
        for (const auto& [from, to] : {std::pair{53, 17}, std::pair{17, 61}, std::pair{9, 9}}) {
            const ContributorTable columns =
                BuildContributors(from, to, static_cast<double>(to) / from, GetResampleKernel(kernel), 1);
            pairedTables += columns.Int16Weights;
            const std::vector<Values> rows = {randomValues(from), randomValues(from), randomValues(from),
                                              randomValues(from)};
            std::vector<Values> plain(4, Values(to)), wide(4, Values(to));
            const uint32_t* in[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
            uint32_t* out[4] = {wide[0].data(), wide[1].data(), wide[2].data(), wide[3].data()};
            Values interleaved(4 * from);
            ResampleRows::HorizontalAvx2(in, from, columns, interleaved.data(), out);
            for (int r = 0; r < 4; ++r) {
                ResampleRows::HorizontalScalar(in[r], columns, plain[r].data());
                EXPECT_EQ(wide[r], plain[r]) << "kernel " << kernel << " " << from << "->" << to << " row " << r;
            }

            // Vertical: `from` rows of 13 values (8 at a time and a rest).
            const Values intermediate = randomValues(13 * static_cast<std::size_t>(from));
            // The rows of the intermediate picture lie one after another, so the stride of 13
            // makes source row j start at index 13 × j.
            const ContributorTable lines =
                BuildContributors(from, to, static_cast<double>(to) / from, GetResampleKernel(kernel), 13);
            for (int k = 0; k < lines.Lists(); ++k) {
                Values a(13), b(13);
                ResampleRows::VerticalScalar(intermediate.data(), lines.IndicesOf(k), lines.WeightsOf(k),
                                             lines.Count[k], a.data(), 13);
                // The paired loop may run only on a table that allows it. Such a table is tried
                // both ways; for the others the second round repeats the first.
                for (bool pairs : {false, lines.Int16Weights}) {
                    ResampleRows::VerticalAvx2(intermediate.data(), lines.IndicesOf(k), lines.WeightsOf(k),
                                               lines.Count[k], pairs, b.data(), 13);
                    EXPECT_EQ(a, b) << "kernel " << kernel << " " << from << "->" << to << " line " << k
                                    << " pairs " << pairs;
                }
            }
        }
    }
    EXPECT_GT(pairedTables, 0);
}

} // namespace
