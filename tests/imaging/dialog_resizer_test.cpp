/*
 * Checks how controls follow a dialog that changes size. PlaceResizerEntry is a plain calculation
 * from a recorded rectangle, its anchor flags, the client rectangle at recording time and the
 * present one. CDialogResizer adds the state around it: AddControl records a control against the
 * base rectangle, and Resize places the recorded controls and hands the moves over in one batch.
 * FakeDialog takes the place of a window and answers the template's calls from a map.
 */
#include "imaging/dialog_resizer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace QV;

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// EXPECT_TRUE prints only the failed condition, so the checks add the rectangles as text.
std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

TEST(CDialogResizer, PlacesEachAnchorAgainstTheNewClientRectangle)
{
    // Recorded in a 200 x 100 client area; the dialog then grows to 260 x 140.
    const RECT base{0, 0, 200, 100};
    const RECT client{0, 0, 260, 140};
    const RECT control{10, 20, 50, 40};
    struct Case {
        uint32_t flags;
        RECT expected;
    };
    // The client area grows by 60 across and 40 down. AnchorRight adds 60 to both left and right
    // (10 to 70, 50 to 110), while a stretch adds it to the right edge alone. Flags 0, 4 and 9
    // place this control as AnchorLeft does.
    const Case cases[] = {
        {AnchorLeft, {10, 20, 50, 40}},
        {AnchorRight, {70, 20, 110, 40}},
        {AnchorStretchX, {10, 20, 110, 40}},
        {AnchorStretchY, {10, 20, 50, 80}},
        {AnchorStretchXY, {10, 20, 110, 80}},
        {AnchorBottom, {10, 60, 50, 80}},
        {AnchorBottom | AnchorStretchX, {10, 60, 110, 80}},
        {AnchorBottom | AnchorRight, {70, 60, 110, 80}},
        // With the move to the bottom the stretch adds nothing: same height.
        {AnchorBottom | AnchorStretchY, {10, 60, 50, 80}},
        {0, {10, 20, 50, 40}},
        {4, {10, 20, 50, 40}},
        {9, {10, 20, 50, 40}},
    };
    for (const Case& c : cases) {
        const RECT placed = PlaceResizerEntry(DialogResizerEntry{7, c.flags, control}, base, client);
        EXPECT_TRUE(placed == c.expected) << "flags " << c.flags << ": " << Text(placed) << ", want " << Text(c.expected);
    }
}

TEST(CDialogResizer, AClientAreaThatDoesNotStartAtTheOriginMovesLeftAnchoredControls)
{
    // The size stays 200 x 100 and only the origin moves by 5, so left goes from 10 to 15 and
    // right from 50 to 55.
    const RECT placed =
        PlaceResizerEntry(DialogResizerEntry{7, AnchorLeft, RECT{10, 20, 50, 40}}, RECT{0, 0, 200, 100},
                          RECT{5, 0, 205, 100});
    EXPECT_TRUE(placed == (RECT{15, 20, 55, 40})) << Text(placed);
}

// A dialog of recorded rectangles that takes the moves in one batch.
class FakeDialog : public CDialogResizer<FakeDialog> {
public:
    RECT client{0, 0, 300, 200};
    std::map<int, RECT> controls;
    std::vector<std::vector<std::pair<int, RECT>>> batches;

    RECT GetResizerClientRect() { return client; }
    // Returning false for an id the dialog lacks makes AddControl skip it, as with 1320 below.
    bool GetResizerControlRect(int id, RECT& rect)
    {
        const auto found = controls.find(id);
        if (found == controls.end())
            return false;
        rect = found->second;
        return true;
    }
    // Writes the moves back to controls, so that the checks see where each control ended up.
    void MoveResizerControls(const std::vector<std::pair<int, RECT>>& moves)
    {
        batches.push_back(moves);
        for (const auto& [id, rect] : moves)
            controls[id] = rect;
    }
};

TEST(CDialogResizer, ResizeMovesEveryRecordedControlInOneBatch)
{
    FakeDialog dialog;
    dialog.Resize();  // nothing recorded: no batch
    EXPECT_TRUE(dialog.batches.empty());

    dialog.controls = {{1, RECT{240, 10, 290, 30}}, {1130, RECT{10, 10, 200, 190}}, {1084, RECT{10, 170, 200, 185}}};
    dialog.AddControl(1, AnchorRight);
    dialog.AddControl(1130, AnchorStretchY);
    dialog.AddControl(1320, AnchorRight);  // not in this dialog: not recorded
    EXPECT_EQ(dialog.GetEntries().size(), 2u);
    EXPECT_TRUE(dialog.GetBaseRect() == (RECT{0, 0, 300, 200}));

    dialog.client = RECT{0, 0, 400, 260};
    dialog.Resize();
    ASSERT_EQ(dialog.batches.size(), 1u);
    EXPECT_EQ(dialog.batches[0].size(), 2u);
    // The client grew by 100 and 60: control 1 moves from 240 to 340, and the bottom of 1130 goes
    // from 190 to 250.
    EXPECT_TRUE(dialog.controls[1] == (RECT{340, 10, 390, 30})) << Text(dialog.controls[1]);
    EXPECT_TRUE(dialog.controls[1130] == (RECT{10, 10, 200, 250})) << Text(dialog.controls[1130]);
    EXPECT_TRUE(dialog.controls[1084] == (RECT{10, 170, 200, 185}));  // never recorded

    // Back to the first size: every control where it was recorded.
    dialog.client = RECT{0, 0, 300, 200};
    // Growth is measured from the base rectangle and applied to the recorded positions, so here it
    // is 0. Starting from the present positions would leave control 1 at 340.
    dialog.Resize();
    EXPECT_TRUE(dialog.controls[1] == (RECT{240, 10, 290, 30}));
    EXPECT_TRUE(dialog.controls[1130] == (RECT{10, 10, 200, 190}));
}

} // namespace
