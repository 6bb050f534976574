/*
 * Drives the customise dialog through its methods instead of its controls. An edit changes the
 * toolbar at once and calls the change callback, while the settings are written only by
 * StoreButtons. The tests therefore look at the toolbar after the edits and at the stored ids,
 * read back by Stored, after storing.
 */
#include "mainframe/bars/toolbar_customize_dlg.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "mainframe/bars/command_toolbar.h"

namespace {

class ToolbarCustomizeDlgTest : public ::testing::Test {
protected:
    ~ToolbarCustomizeDlgTest() override
    {
        // The dialog goes first, as it is a child of the frame and was given a reference to the
        // toolbar inside it.
        dialog->Destroy();
        frame->Destroy();
    }
    std::vector<WORD> Stored()
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // A settings key that cannot be opened counts as nothing stored.
        if (!archive.IsOpen())
            return {};
        return ReadToolbarButtons(archive, kMainToolbarId, {});
    }

    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
    CommandToolbar* toolbar =
        new CommandToolbar(frame, kMainToolbarId, MakeToolbarButtons(GetDefaultToolbarButtons(kMainToolbarId)));
    // Declared before dialog, whose change callback adds to it.
    int changes = 0;
    ToolbarCustomizeDlg* dialog = new ToolbarCustomizeDlg(
        frame, *toolbar, [](UINT id) { return std::to_wstring(id); }, [this] { ++changes; });
};

TEST_F(ToolbarCustomizeDlgTest, ChangesShowOnTheToolbarResetRestoresAndClosingStores)
{
    const std::vector<WORD> defaults(GetDefaultToolbarButtons(kMainToolbarId).begin(),
                                     GetDefaultToolbarButtons(kMainToolbarId).end());
    EXPECT_EQ(dialog->GetCurrentList()->GetCount(), defaults.size());
    EXPECT_EQ(dialog->GetAvailableList()->GetString(0), "Separator");

    // Traced from the front: removing the first button leaves 40186 first, adding the separator
    // gives 0, 40186, and moving position 1 up by one gives 40186, 0. One button went and one
    // came, so the size is that of the defaults.
    dialog->RemoveButton(0);
    dialog->AddButton(0, 0);  // a separator first
    dialog->MoveButton(1, -1);
    EXPECT_EQ(toolbar->GetButtons().size(), defaults.size());
    EXPECT_EQ(GetButtonIds(toolbar->GetButtons())[0], 40186);
    EXPECT_EQ(GetButtonIds(toolbar->GetButtons())[1], 0);
    EXPECT_EQ(changes, 3);

    dialog->ResetButtons();
    EXPECT_EQ(GetButtonIds(toolbar->GetButtons()), defaults);
    dialog->RemoveButton(static_cast<int>(defaults.size()) - 1);
    // Out-of-range positions change nothing.
    dialog->RemoveButton(500);
    dialog->MoveButton(0, -1);
    EXPECT_TRUE(dialog->StoreButtons());
    // Reset undid the three earlier edits, so only the last default is missing from what was
    // stored.
    std::vector<WORD> expected(defaults.begin(), defaults.end() - 1);
    EXPECT_EQ(Stored(), expected);
}

TEST_F(ToolbarCustomizeDlgTest, AnEmptiedToolbarStoresNothing)
{
    {
        // Stores an arrangement first, so the test can tell whether it was kept or overwritten.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(WriteToolbarButtons(archive, kMainToolbarId, std::vector<WORD>{40041, 0, 57667}));
    }
    // Ends because each removal takes a button off the toolbar at once.
    while (!toolbar->GetButtons().empty())
        dialog->RemoveButton(0);
    EXPECT_TRUE(toolbar->GetButtons().empty());
    EXPECT_EQ(toolbar->GetBestSize().x, 0);
    // Storing an empty toolbar reports success but leaves the earlier arrangement, as the next
    // check shows.
    EXPECT_TRUE(dialog->StoreButtons());
    EXPECT_EQ(Stored(), (std::vector<WORD>{40041, 0, 57667}));
}

} // namespace
