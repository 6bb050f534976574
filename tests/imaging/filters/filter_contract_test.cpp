/*
 * Checks what the filters have in common by running the same body over the whole type list
 * FilterTypes. ForEachFilter expands the list with a comma fold, which calls the body from left to
 * right, so results collected in it come out in table order. One test pins keys and titles, the
 * other applies each filter to a fresh source image.
 */
#include "imaging/filters/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class FilterContractTest : public fx::HeapBalanced {};

// Calls body with a default-made descriptor of every filter, in table order.
template <typename... Filters, typename Body>
void ForEachFilter(FilterTypeList<Filters...>, Body body)
{
    (body(Filters{}), ...);
}

TEST_F(FilterContractTest, KeysAndTitlesOfTheEighteenFilters)
{
    std::vector<std::wstring> keys, titles;
    // The parameter is auto because each filter is a type of its own; the body is instantiated
    // once per type.
    ForEachFilter(FilterTypes{}, [&](auto filter) {
        keys.push_back(filter.GetKey());
        titles.push_back(filter.GetTitle());
    });
    // The comparison includes the order, so adding or moving a filter in the table means changing
    // both lists here.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"ColorAdjust", L"RedEye", L"ContrastStretch", L"Dither", L"Negate",
                                               L"Quantize", L"Crop", L"GreyScale", L"Embos", L"Blur", L"Soften",
                                               L"Sharpen", L"Edge", L"Resize", L"Frame", L"Rotate", L"RotateLeft",
                                               L"RotateRight"}));
    EXPECT_EQ(titles, (std::vector<std::wstring>{
                          L"Color Adjust", L"Red Eye Reduction", L"Contrast Stretch", L"Dither", L"Negate",
                          L"Quantize", L"Crop", L"Grey Scale", L"Embos", L"Blur", L"Soften", L"Sharpen", L"Edge",
                          L"Resize", L"Frame", L"Rotate", L"Rotate Left No Loss", L"Rotate Right No Loss"}));
}

TEST_F(FilterContractTest, EveryFilterLeavesItsSourceAndCopiesTheDescriptivePart)
{
    ForEachFilter(FilterTypes{}, [](auto filter) {
        SCOPED_TRACE(filter.GetKey());
        const Image source = fx::MakeFilterSource();
        // The rectangle covers the whole image, so filters that cut to it still keep both pages
        // and the page counts can be compared.
        filter.rect = source.GetBoundingRect();
        filter.hasRect = true;
        Image result;
        fx::RecordingStatus status;
        // A failed ASSERT returns only from this call of the lambda; the remaining filters are
        // still tested.
        ASSERT_TRUE(filter.Apply(source, result, &status));
        EXPECT_TRUE(source.IsEqual(fx::MakeFilterSource())) << "the source changed";
        EXPECT_EQ(result.Pages.size(), source.Pages.size());
        const bool resizes = filter.GetKey() == L"Resize";  // sets a resolution of its own
        fx::ExpectDescriptionCopied(source, result, !resizes);
    });
}

} // namespace
