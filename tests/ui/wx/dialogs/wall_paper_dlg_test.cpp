/*
 * Checks the wallpaper dialog: the size its two boxes lead to, the preview it paints and what it
 * stores. Run opens a dialog on a plain red picture, executes the step and then sends the given
 * answer, so a step does not close the dialog itself. Expected sizes come from the same
 * WallpaperSize function with the same rectangles, which makes the tests about the flags the
 * dialog applies and not about the arithmetic. Several Runs in one test share the stored settings,
 * so their order matters.
 */
#include "ui/wx/dialogs/wall_paper_dlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/display.h>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "base/wx/window_picture.h"
#include "ui/dialogs/wall_paper.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The picture's red as the preview shows it: the scaling engine may round a step off.
bool IsRed(uint32_t pixel) { return (pixel >> 16 & 0xFF) >= 0xF0 && (pixel >> 8 & 0xFF) <= 0x10 && (pixel & 0xFF) <= 0x10; }

class CWallPaperDlgTest : public ::testing::Test {
protected:
    // An 800 x 600 red picture.
    static Image Picture()
    {
        Image image;
        // The returned page refers to the pixels of the image, so writing through its rows fills
        // the image that is returned.
        const Page page = image.Create(800, 600, PixelFormat24);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // A pixel takes three bytes in the order blue, green, red, so the 0xFF at offset 2
                // makes it red. The row address comes from GetRow, which leaves padding between
                // rows out of the calculation.
                uint8_t* pixel = page.GetRow(y) + 3 * x;
                pixel[0] = 0;
                pixel[1] = 0;
                pixel[2] = 0xFF;
            }
        return image;
    }

    static void Toggle(CWallPaperDlg& dialog, int id)
    {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
        ASSERT_NE(box, nullptr);
        // Setting the value from code sends no event, so the click is built by hand. The box
        // changes first, because the event carries the new state, just as after a real click.
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(box->GetValue());
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    static bool Checked(CWallPaperDlg& dialog, int id)
    {
        return dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))->GetValue();
    }

    // Runs a dialog with `step` inside, answered with `answer`.
    int Run(std::function<void(CWallPaperDlg&)> step, int answer)
    {
        CWallPaperDlg dialog(image);
        // The answer is sent after the step, inside the modal loop, and lets DoModal below return.
        fx::WhenShown shown(dialog, [&] {
            step(dialog);
            wxCommandEvent click(wxEVT_BUTTON, answer);
            dialog.GetEventHandler()->ProcessEvent(click);
        });
        return dialog.DoModal(nullptr);
    }

    SIZE Expected(bool scale, bool keepAspect) const
    {
        return WallpaperSize(CWallPaperDlg::GetDesktopRect(), image.GetFirstPage().GetRect(), image.GetBoundingRect(),
                             {scale, keepAspect});
    }

    fx::TempFolder folder;
    // Stored settings go below the temporary folder. gtest builds a new fixture for each test, so
    // a test starts with nothing stored while the Runs inside it see each other's results.
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    const Image image = Picture();
};

TEST_F(CWallPaperDlgTest, TheDesktopIsThePrimaryDisplay)
{
    const RECT desktop = CWallPaperDlg::GetDesktopRect();
    const wxRect display = wxDisplay(0u).GetGeometry();
    // The right and bottom edges are exclusive, so the difference is the full width without adding
    // one.
    EXPECT_EQ(desktop.right - desktop.left, display.GetWidth());
    EXPECT_EQ(desktop.bottom - desktop.top, display.GetHeight());
}

TEST_F(CWallPaperDlgTest, WithNothingStoredBothBoxesAreOnAndThePreviewShowsTheImageFitted)
{
    EXPECT_EQ(Run(
                  [&](CWallPaperDlg& dialog) {
                      EXPECT_TRUE(Checked(dialog, CWallPaperDlg::IDC_SCALE));
                      EXPECT_TRUE(Checked(dialog, CWallPaperDlg::IDC_KEEP_ASPECT));
                      const SIZE size = dialog.GetWallpaperSize();
                      EXPECT_EQ(size.cx, Expected(true, true).cx);
                      EXPECT_EQ(size.cy, Expected(true, true).cy);

                      // The preview: the desktop's colour around the image, which
                      // is centred at its share of the desktop.
                      wxWindow& preview = *dialog.GetPreview();
                      const wxSize client = preview.GetClientSize();
                      // The filler is not red by IsRed (its red byte is 0x12), so a pixel that was
                      // not painted cannot pass for the picture.
                      std::vector<uint32_t> pixels(static_cast<std::size_t>(client.x) * client.y, 0x123456);
                      ASSERT_TRUE(PrintWindowClient(preview, pixels.data(), client.x, client.y, client.x));
                      // Gives the place of the picture in the preview, scaled from the desktop to
                      // the client area; the sample points below are taken relative to it.
                      const RECT target = WallPaperPreviewRect({0, 0, client.x, client.y},
                                                               CWallPaperDlg::GetDesktopRect(), size);
                      // Rows are client.x pixels long, the same stride that was passed for the
                      // printing. The mask drops the top byte, leaving just the three colour
                      // bytes.
                      const auto at = [&](LONG x, LONG y) { return pixels[static_cast<std::size_t>(y) * client.x + x] & 0xFFFFFF; };
                      // Inside the picture by a pixel or two: its edges are blended.
                      EXPECT_TRUE(IsRed(at((target.left + target.right) / 2, (target.top + target.bottom) / 2)));
                      EXPECT_TRUE(IsRed(at(target.left + 2, target.top + 2)));
                      // The edges are exclusive: the last column is right - 1, so right - 3 lies
                      // two pixels inside, as deep as left + 2 on the other side.
                      EXPECT_TRUE(IsRed(at(target.right - 3, target.bottom - 3)));
                      // There is desktop beside the picture only if the screen is wider than 4:3.
                      // A 1920 x 1080 desktop fits the 800 x 600 picture as 1440 x 1080 and leaves
                      // 240 on each side; with no margin, left - 1 would fall outside the row.
                      if (target.left > 0) {
                          EXPECT_FALSE(IsRed(at(target.left - 1, client.y / 2))) << "the desktop beside the picture";
                      }
                      fx::SaveScreenshot(preview, "wall_paper_preview_fitted.png");
                      Toggle(dialog, CWallPaperDlg::IDC_SCALE);
                      fx::SaveScreenshot(dialog, "wall_paper_dialog_own_size.png");
                  },
                  CWallPaperDlg::IDCANCEL),
              CWallPaperDlg::IDCANCEL);
}

TEST_F(CWallPaperDlgTest, TheBoxesDecideTheSizeAndOnlyOkStoresThem)
{
    EXPECT_EQ(Run(
                  [&](CWallPaperDlg& dialog) {
                      Toggle(dialog, CWallPaperDlg::IDC_KEEP_ASPECT);
                      EXPECT_FALSE(dialog.KeepAspect);
                      EXPECT_EQ(dialog.GetWallpaperSize().cx, Expected(true, false).cx);
                      EXPECT_EQ(dialog.GetWallpaperSize().cy, Expected(true, false).cy);
                      // With scaling off the picture keeps its own 800 x 600, although the aspect
                      // box was switched off as well.
                      Toggle(dialog, CWallPaperDlg::IDC_SCALE);
                      EXPECT_EQ(dialog.GetWallpaperSize().cx, 800);
                      EXPECT_EQ(dialog.GetWallpaperSize().cy, 600);
                  },
                  CWallPaperDlg::IDCANCEL),
              CWallPaperDlg::IDCANCEL);
    // Cancel stored nothing: the next run shows the defaults again.
    EXPECT_EQ(Run(
                  [&](CWallPaperDlg& dialog) {
                      EXPECT_TRUE(Checked(dialog, CWallPaperDlg::IDC_SCALE));
                      EXPECT_TRUE(Checked(dialog, CWallPaperDlg::IDC_KEEP_ASPECT));
                      // Changes one box only, so the next run can tell a stored value from a
                      // default: scaling still on, aspect now off.
                      Toggle(dialog, CWallPaperDlg::IDC_KEEP_ASPECT);
                  },
                  CWallPaperDlg::IDOK),
              CWallPaperDlg::IDOK);
    EXPECT_EQ(Run(
                  [&](CWallPaperDlg& dialog) {
                      EXPECT_TRUE(Checked(dialog, CWallPaperDlg::IDC_SCALE));
                      EXPECT_FALSE(Checked(dialog, CWallPaperDlg::IDC_KEEP_ASPECT));
                      // The public members have to agree with the boxes once the stored values are
                      // loaded.
                      EXPECT_TRUE(dialog.Scale);
                      EXPECT_FALSE(dialog.KeepAspect);
                  },
                  CWallPaperDlg::IDCANCEL),
              CWallPaperDlg::IDCANCEL);
}

} // namespace
