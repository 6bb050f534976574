/*
 * Checks how a filter command runs from start to end: stored settings are read, a dialog may edit
 * them, the filter works under a progress dialog, and the image is replaced with an undo record
 * before the settings are written back. The host records the window steps as a list, so the tests
 * compare their exact order for success, cancelling and an image without pages. The dialogs are
 * replaced by functions that answer at once. Settings are read back through the registry classes,
 * with the configuration folder pointed at a temporary one.
 */
#include "browser/filter_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/application.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/filters/filters.h"
#include "platform/registry.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/recording_status.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using QV::Platform::RegistryKey;

// Records the window steps of a run in their order; the progress dialog is a
// recording status that can be made to cancel.
class RecordingHost : public IFilterCommandHost {
public:
    std::vector<std::wstring> steps;
    fx::RecordingStatus progress;

    void BeginWaitCursor() override { steps.push_back(L"wait cursor"); }
    void EndWaitCursor() override { steps.push_back(L"cursor back"); }
    IStatus& OpenProgress(const std::wstring& title) override
    {
        steps.push_back(L"progress " + title);
        // The same status object is returned for any run, so a test can set its cancelled flag
        // before the command starts.
        return progress;
    }
    void CloseProgress() override { steps.push_back(L"progress closed"); }
    void RefreshView() override { steps.push_back(L"view"); }
    void UpdateStatusText() override { steps.push_back(L"status text"); }
};

// What the settings dialogs do in a test: edit the settings, then end with
// the answer chosen.
struct FakeDialogs {
    // The installed dialogs are static functions without an object, so the answer and the count
    // are static too. They outlast a test, which is why SetUp resets them.
    static inline bool ok = true;
    static inline int shown = 0;
    static bool ColorAdjust(CFilterColorAdjust& filter, const Image&)
    {
        ++shown;
        // Strong enough to turn the first byte of the picture to 0, and it happens even when the
        // answer is cancel, so an edit that slipped through would be noticed.
        filter.Brightness = -100;
        return ok;
    }
    static bool Crop(CFilterCrop&, const Image&)
    {
        ++shown;
        return ok;
    }
};

class FilterCommandTest : public fx::HeapBalanced {
protected:
    void SetUp() override
    {
        fx::HeapBalanced::SetUp();
        FakeDialogs::ok = true;
        FakeDialogs::shown = 0;
        // Only these two filters get a dialog. The others keep an empty entry, which the rotate
        // test relies on.
        FilterSettingsDialogs dialogs;
        dialogs.ColorAdjust = FakeDialogs::ColorAdjust;
        dialogs.Crop = FakeDialogs::Crop;
        InstallFilterSettingsDialogs(dialogs);
    }
    void TearDown() override
    {
        // The installed set is global, so an empty one replaces it before the next test.
        InstallFilterSettingsDialogs(FilterSettingsDialogs{});
        ownedState.reset();  // its images count until it goes
        fx::HeapBalanced::TearDown();
    }

    static Image Picture()
    {
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, 4, 3}, PixelFormat24);
        // Each byte tells its place: row y starts at 20 * y and the 12 bytes of a row count up
        // from there. Row 1, column 1 starts at 20 + 3 = 23.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 12; ++i)
                page.GetRow(y)[i] = static_cast<uint8_t>(20 * y + i);
        image.Title = L"Picture";
        return image;
    }
    // A section of the filters' settings as this program's next run finds it.
    RegistryKey Section(const std::wstring& key)
    {
        return RegistryKey::CurrentUser().OpenSubKey(Application::GetSettingsKey() + L"\\" + key);
    }
    static constexpr RECT kWhole{0, 0, 4, 3};

    // The order of these members matters: configHome uses the folder, and the state is built from
    // the coupling and the registry, so it must come after them and go before them.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    RecordingHost host;
    fx::ImageStateCoupling coupling;
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeSteerableRegistry();
    fx::FakeImageStateWindows windows;
    std::unique_ptr<ImageState> ownedState = std::make_unique<ImageState>(coupling, coupling, coupling, coupling, *registry);
    // Refers to the object in ownedState and must not be used once TearDown has reset that
    // pointer.
    ImageState& state = *ownedState;
};

TEST_F(FilterCommandTest, ARunReplacesTheImageWithAnUndoRecordByKeyThenWritesTheSettings)
{
    state.SetImage(Picture(), L"Open");
    const Image before = state.GetImage();
    // Negate asks for no settings, so the progress follows the wait cursor directly. The view is
    // refreshed while the progress is still open.
    ASSERT_TRUE(RunFilterCommand<CFilterNegate>(state, host, kWhole));
    EXPECT_EQ(host.steps, (std::vector<std::wstring>{L"wait cursor", L"progress Negate", L"view", L"progress closed",
                                                     L"status text", L"cursor back"}));
    EXPECT_EQ(state.GetImage().Pages[0].GetRow(0)[0], 255);
    EXPECT_EQ(state.GetImage().Title, L"Picture");
    ASSERT_EQ(state.GetUndoArray().size(), 1u);
    EXPECT_EQ(state.GetUndoArray().back()->GetDescription(), L"Negate");
    // The undo record gives the image back exactly.
    Image restored;
    bool modified = false;
    ImageState::RestoreUndo(*state.GetUndoArray().back(), restored, modified);
    EXPECT_TRUE(restored.IsEqual(before));
    // A filter without settings still has its section.
    EXPECT_TRUE(Section(L"Negate").IsOpen());
}

TEST_F(FilterCommandTest, TheDialogEditsTheStoredSettingsAndOkWritesThem)
{
    {
        // The block ends the archive's life before the command opens the same section.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        archive.StartWriteSection(L"ColorAdjust");
        archive.WriteInt(L"Red", 7);
    }
    state.SetImage(Picture(), L"Open");
    ASSERT_TRUE(RunFilterCommand<CFilterColorAdjust>(state, host, kWhole));
    EXPECT_EQ(FakeDialogs::shown, 1);
    EXPECT_EQ(state.GetImage().Pages[0].GetRow(0)[0], 0);  // brightness -100
    EXPECT_EQ(state.GetUndoArray().back()->GetDescription(), L"ColorAdjust");
    // A registry number is unsigned, so -100 is compared in its 32-bit form, 4294967196. Red was
    // not touched by the dialog; its 7 shows that the stored settings were read first and written
    // back with the edit.
    EXPECT_EQ(Section(L"ColorAdjust").GetDword(L"Brightness"), static_cast<DWORD>(-100));
    EXPECT_EQ(Section(L"ColorAdjust").GetDword(L"Red"), 7u);
}

TEST_F(FilterCommandTest, CancellingTheDialogOrTheProgressChangesNeitherImageNorSettings)
{
    state.SetImage(Picture(), L"Open");
    const Image before = state.GetImage();
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        archive.StartWriteSection(L"ColorAdjust");
        archive.WriteInt(L"Brightness", 5);
    }
    FakeDialogs::ok = false;
    EXPECT_FALSE(RunFilterCommand<CFilterColorAdjust>(state, host, kWhole));
    // Cancelled in the dialog, a run never opens the progress, but the status text is still
    // updated. Cancelled in the progress, it closes that and updates neither view nor status text.
    EXPECT_EQ(host.steps, (std::vector<std::wstring>{L"wait cursor", L"status text", L"cursor back"}));

    FakeDialogs::ok = true;
    host.steps.clear();
    host.progress.cancelled = true;
    EXPECT_FALSE(RunFilterCommand<CFilterColorAdjust>(state, host, kWhole));
    // The progress shows the title "Color Adjust" with a space, while the undo record and the
    // settings section use the key "ColorAdjust".
    EXPECT_EQ(host.steps, (std::vector<std::wstring>{L"wait cursor", L"progress Color Adjust", L"progress closed",
                                                     L"cursor back"}));

    EXPECT_TRUE(state.GetImage().IsEqual(before));
    EXPECT_TRUE(state.GetUndoArray().empty());
    EXPECT_EQ(Section(L"ColorAdjust").GetDword(L"Brightness"), 5u);
}

TEST_F(FilterCommandTest, ACropActsOnTheActionRectangle)
{
    state.SetImage(Picture(), L"Open");
    // The right and bottom edges are not part of the rectangle, so columns 1 and 2 of row 1
    // remain, a page of 2 by 1. The dialog changes nothing here, so the area can only come from
    // the argument.
    ASSERT_TRUE(RunFilterCommand<CFilterCrop>(state, host, RECT{1, 1, 3, 2}));
    const Page page = state.GetImage().Pages[0];
    ASSERT_EQ(page.GetWidth(), 2);
    ASSERT_EQ(page.GetHeight(), 1);
    EXPECT_EQ(page.GetRow(0)[0], 23);  // row 1, column 1 of the picture
}

TEST_F(FilterCommandTest, AFilterWhoseDialogCannotBeShownEndsAsCancelled)
{
    state.SetImage(Picture(), L"Open");
    EXPECT_FALSE(RunFilterCommand<CFilterRotate>(state, host, kWhole));
    EXPECT_EQ(host.steps, (std::vector<std::wstring>{L"wait cursor", L"status text", L"cursor back"}));
    EXPECT_TRUE(state.GetUndoArray().empty());
}

TEST_F(FilterCommandTest, NothingHappensWithoutAPage)
{
    EXPECT_FALSE(RunFilterCommand<CFilterNegate>(state, host, kWhole));
    // Not even the status text is updated, and no settings section is created.
    EXPECT_EQ(host.steps, (std::vector<std::wstring>{L"wait cursor", L"cursor back"}));
    EXPECT_FALSE(Section(L"Negate").IsOpen());
}

TEST_F(FilterCommandTest, AnAnimationIsFilteredAsItsFullFrames)
{
    Image animation;
    animation.Flags = ImageFlagAnimated;
    animation.CreatePage(RECT{0, 0, 4, 3}, PixelFormat24);
    // The second page covers a single pixel at (1, 1), the way an animation stores only the
    // changed part of a frame.
    animation.CreatePage(RECT{1, 1, 2, 2}, PixelFormat24);
    state.SetImage(animation, L"Open");
    // The full frames must already exist before the filter runs, since they are what it works on.
    ASSERT_FALSE(state.GetCompositeImage().Pages.empty());
    ASSERT_TRUE(RunFilterCommand<CFilterNegate>(state, host, kWhole));
    ASSERT_EQ(state.GetImage().Pages.size(), 2u);
    EXPECT_EQ(state.GetImage().Pages[1].GetWidth(), 4);  // a full frame, not the small one
}

} // namespace
