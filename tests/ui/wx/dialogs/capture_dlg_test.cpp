/*
 * Checks how the capture dialog loads its controls from the stored settings and what OK or Cancel
 * leaves there. Each run builds a new dialog, performs the test's step while it is modal and then
 * sends the answer, so state passes from one run to the next through the settings and not through
 * the dialog. The tests write or read those settings directly, as a binary record and a loader
 * key. The settings live in a temporary folder that belongs to the fixture.
 */
#include "ui/wx/dialogs/capture_dlg.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "ui/dialogs/accelerator_list.h"
#include "ui/writable_formats.h"
#include "ui/wx/controls/hot_key_ctrl.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

using Bytes = std::vector<uint8_t>;

class CCaptureDlgTest : public ::testing::Test {
protected:
    // Runs the dialog with `step` inside, then presses `answer`.
    int Run(const std::function<void(CCaptureDlg&)>& step, int answer)
    {
        CCaptureDlg dialog(formats.registry);
        fx::WhenShown shown(dialog, [&] {
            step(dialog);
            wxCommandEvent click(wxEVT_BUTTON, answer);
            dialog.GetEventHandler()->ProcessEvent(click);
        });
        return dialog.DoModal(nullptr);
    }

    // Gives nothing if the settings cannot be opened or hold no record, which is how the Cancel
    // test sees that nothing was stored.
    static std::optional<Bytes> StoredRecord()
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        Bytes bytes(64);
        // Goes in as the room in the buffer and comes back as the length read, to which the buffer
        // is then cut. The room exceeds the 20 bytes expected, so a record that is too long shows
        // up as a difference.
        DWORD size = 64;
        if (!archive.IsOpen() || !archive.ReadBinary(CCaptureDlgPersist::kValueName, bytes.data(), size))
            return std::nullopt;
        bytes.resize(size);
        return bytes;
    }

    static std::wstring StoredLoader() { return fx::StoredLoaderKey(L"Capture"); }

    static void Choose(CCaptureDlg& dialog, int index)
    {
        dialog.GetLoaderCombo()->SetSelection(index);
        // Setting the selection from code sends no event, so the one a user's choice would cause
        // is sent by hand; without it the dialog would not react to the new format.
        wxCommandEvent change(wxEVT_COMBOBOX, CCaptureDlg::IDC_LOADER);
        change.SetInt(index);
        dialog.GetEventHandler()->ProcessEvent(change);
    }

    // The order of these members matters: the folder must exist before its path goes into the
    // environment, and it is destroyed after the override.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    fx::WritableFormats formats;
};

TEST_F(CCaptureDlgTest, WithoutARecordItShowsTheDefaultsAndOkWritesThemWhole)
{
    EXPECT_EQ(Run(
                  [](CCaptureDlg& dialog) {
                      // The modifier sits in the high byte and the key code in the low byte. 122
                      // is 0x7A, the first byte of the record expected below.
                      EXPECT_EQ(dialog.GetHotKeyCtrl()->GetHotKey(), HOTKEYF_ALT << 8 | 122);
                      EXPECT_EQ(dialog.GetHotKeyCtrl()->GetHotKeyText(), "Alt+F11");
                      EXPECT_EQ(dialog.GetWhatToCapture()->GetStringSelection(), "Active Window Client Area");
                      EXPECT_EQ(dialog.GetWhatToCapture()->GetCount(), 5u);
                      EXPECT_FALSE(dialog.GetIncludeCursor()->GetValue());
                      EXPECT_EQ(dialog.GetLoaderCombo()->GetSelection(), 0);
                      EXPECT_EQ(dialog.GetLoaderCombo()->GetString(0), "JPG - JPEG Image");
                      fx::SaveScreenshot(dialog, "capture_dialog.png");
                  },
                  CCaptureDlg::IDOK),
              CCaptureDlg::IDOK);
    // Five fields of four bytes, low byte first: the key 0x7A, 1 for Alt, the reserved field 3,
    // the index 1 of what to capture, and 0 for no cursor.
    const Bytes expected{0x7A, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StoredRecord(), expected);
    EXPECT_EQ(StoredLoader(), L"JPG");
}

TEST_F(CCaptureDlgTest, TheHotKeyIsAPlainKeyOrAltWithAKey)
{
    // Alt counts only when it is the sole modifier. Control or Shift, even together with Alt,
    // leaves the plain key.
    const struct {
        int modifiers;
        WORD hotKey;
    } cases[] = {
        {wxMOD_NONE, 'X'},
        {wxMOD_ALT, HOTKEYF_ALT << 8 | 'X'},
        {wxMOD_CONTROL, 'X'},
        {wxMOD_SHIFT, 'X'},
        {wxMOD_CONTROL | wxMOD_ALT, 'X'},
        {wxMOD_SHIFT | wxMOD_ALT, 'X'},
        {wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT, 'X'},
    };
    for (const auto& c : cases) {
        Run(
            [&](CCaptureDlg& dialog) {
                EXPECT_TRUE(dialog.GetHotKeyCtrl()->TakeKey('X', c.modifiers));
                EXPECT_EQ(dialog.GetHotKeyCtrl()->GetHotKey(), c.hotKey) << c.modifiers;
            },
            CCaptureDlg::IDOK);
        const std::optional<Bytes> record = StoredRecord();
        // Stops the test before the lines below would dereference an empty optional.
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)[0], 'X');
        // The record holds a plain 1 or 0 for Alt rather than the modifier bits: 'X' alone has an
        // empty high byte and gives 0, Alt with 'X' gives 1.
        EXPECT_EQ((*record)[4], c.hotKey >> 8 ? 1 : 0) << c.modifiers;
    }
}

TEST_F(CCaptureDlgTest, AStoredRecordIsShownAndItsReservedFieldKept)
{
    // The reserved field is 9 here, unlike the default 3, so the test can tell a kept value from
    // one written afresh.
    const Bytes stored{0x2C, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
    {
        // The inner block ends the writing archive's life before the dialog opens the same
        // settings.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.WriteBinary(CCaptureDlgPersist::kValueName, stored.data(), 20));
    }
    Run(
        [](CCaptureDlg& dialog) {
            EXPECT_EQ(dialog.GetHotKeyCtrl()->GetHotKey(), 0x2C);
            EXPECT_EQ(dialog.GetWhatToCapture()->GetStringSelection(), "Desktop");
            EXPECT_TRUE(dialog.GetIncludeCursor()->GetValue());
            dialog.GetWhatToCapture()->SetSelection(4);
            dialog.GetIncludeCursor()->SetValue(false);
        },
        CCaptureDlg::IDOK);
    const Bytes expected{0x2C, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StoredRecord(), expected);
}

TEST_F(CCaptureDlgTest, TheSavedFormatIsSelectedAndItsOptionsButtonFollowsTheFormat)
{
    // The saved key is matched without regard to letter case: "PNG" finds the loader stored as
    // "png", and "jpg" the one stored as "JPG". "gif" matches neither entry and falls back to the
    // first.
    const struct {
        const wchar_t* saved;
        int selected;
        bool options;
    } cases[] = {
        {L"PNG", 1, false},
        {L"jpg", 0, true},
        {L"gif", 0, true},
    };
    for (const auto& c : cases) {
        {
            CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
            archive.StartWriteSection(L"Capture");
            archive.WriteString(L"Loader", c.saved);
            archive.EndWriteSection();
        }
        Run(
            [&](CCaptureDlg& dialog) {
                EXPECT_EQ(dialog.GetLoaderCombo()->GetSelection(), c.selected);
                EXPECT_EQ(dialog.GetFormatOptionsButton()->IsEnabled(), c.options);
                // Swaps index 0 and 1, so the button is seen to change in both directions over the
                // cases.
                Choose(dialog, 1 - c.selected);
                EXPECT_EQ(dialog.GetFormatOptionsButton()->IsEnabled(), !c.options);
            },
            CCaptureDlg::IDCANCEL);
    }
}

TEST_F(CCaptureDlgTest, FormatOptionsAreKeptBesideTheChoiceOnOk)
{
    Run(
        [](CCaptureDlg& dialog) {
            wxCommandEvent click(wxEVT_BUTTON, CCaptureDlg::IDC_FORMAT_OPTIONS);
            dialog.GetEventHandler()->ProcessEvent(click);
        },
        CCaptureDlg::IDOK);
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    // The options sit in a section named after the format, nested in the same "Capture" section
    // that holds the loader key.
    ASSERT_TRUE(archive.StartReadSection(L"Capture"));
    ASSERT_TRUE(archive.StartReadSection(L"JPG"));
    DWORD quality = 0;
    EXPECT_TRUE(archive.ReadDword(L"Quality", quality));
    EXPECT_EQ(quality, 90u) << "the value the options dialog chose";
}

TEST_F(CCaptureDlgTest, CancelStoresNeitherTheRecordNorTheFormat)
{
    Run(
        [](CCaptureDlg& dialog) {
            dialog.GetHotKeyCtrl()->TakeKey('Q', wxMOD_NONE);
            dialog.GetIncludeCursor()->SetValue(true);
            Choose(dialog, 1);
        },
        CCaptureDlg::IDCANCEL);
    EXPECT_FALSE(StoredRecord());
    EXPECT_EQ(StoredLoader(), L"");

    // The same choice closed with OK does store the key, which shows that the empty result above
    // came from Cancel and not from a choice that had no effect.
    Run([](CCaptureDlg& dialog) { Choose(dialog, 1); }, CCaptureDlg::IDOK);
    EXPECT_EQ(StoredLoader(), L"png");
}

} // namespace
