/*
 * Checks the text shown for a JPEG quality and the snapshot of a loader's JPEG options. From
 * copies the options out of a loader and ApplyTo puts them back, whatever was changed in between.
 */
#include "formats/jpeg/jpeg_options.h"

#include <gtest/gtest.h>

#include "base/referenced.h"
#include "formats/jpeg/load_jpg.h"
#include "imaging/filters/filter_page_values.h"

namespace {

// The page reads its field back with the filter pages' leading number.
TEST(JpegQualityText, TheFieldShowsAPercentageThatReadsBack)
{
    EXPECT_EQ(QV::FormatJpegQuality(75), L"75%");
    // 120 shows that the text is not limited to 100: the number must come back as given.
    for (int quality : {0, 1, 50, 99, 100, 120})
        EXPECT_EQ(QV::LeadingInteger(QV::FormatJpegQuality(quality)), quality);
}

TEST(JpegOptions, ASnapshotPutsTheLoadersOptionsBack)
{
    QV::ScopeObj<CLoadJpg> loader;
    loader.Quality = 60;
    loader.Progressive = true;
    loader.Optimize = false;
    const QV::JpegOptions before = QV::JpegOptions::From(loader);

    loader.Quality = 95;
    loader.Progressive = false;
    loader.Optimize = true;
    // Not set before the snapshot, so the check at the end also covers an option left at its
    // initial value.
    loader.Arithmetic = true;
    before.ApplyTo(loader);

    EXPECT_EQ(QV::JpegOptions::From(loader), before);
    EXPECT_EQ(loader.Quality, 60);
    EXPECT_TRUE(loader.Progressive);
    EXPECT_FALSE(loader.Optimize);
    EXPECT_FALSE(loader.Arithmetic);
}

} // namespace
