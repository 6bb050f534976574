// The pointer's picture on the test's display.
#include "base/wx/cursor_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/frame.h>

#include "base/wx/wait_for.h"

namespace {

// Pixels are four bytes each with alpha last, so the loop looks at bytes 3, 7, 11 and so on. An
// empty picture also passes as transparent, which is why the test checks the size first.
bool AllTransparent(const QV::CursorPicture& picture)
{
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i] != 0)
            return false;
    return true;
}

TEST(CursorPicture, ThePictureIsTheOneTheWindowUnderThePointerShows)
{
    QV::CursorPicture picture;
    ASSERT_TRUE(QV::GetCursorPicture(picture));
    EXPECT_GT(picture.width, 0);
    EXPECT_GT(picture.height, 0);
    EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height * 4);
    EXPECT_TRUE(picture.hotSpot.x >= 0 && picture.hotSpot.x < picture.width);
    EXPECT_TRUE(picture.hotSpot.y >= 0 && picture.hotSpot.y < picture.height);
    EXPECT_FALSE(AllTransparent(picture)) << "the display's own pointer shows";

    // A window that shows no cursor, with the pointer moved into it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "cursor", wxPoint(0, 0), wxSize(200, 200));
    frame->SetCursor(wxCursor(wxCURSOR_BLANK));
    frame->Show();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->IsShownOnScreen(); }));
    // The point is relative to the window, which must be on the screen by now for the pointer to
    // land in it.
    frame->WarpPointer(100, 100);
    // The display takes up the move and the new cursor in its own time, so the picture is fetched
    // afresh on each try.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return QV::GetCursorPicture(picture) && AllTransparent(picture); }))
        << "the blank cursor never showed";
    // Destroy leaves the deletion to the event loop, which the next line runs.
    frame->Destroy();
    wxTheApp->Yield(true);
}

} // namespace
