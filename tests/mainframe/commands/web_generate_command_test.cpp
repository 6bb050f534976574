// "Generate HTML" runs the gallery writer's wizard over the open folder with
// the view's gallery settings, and the wizard keeps its settings.
#include "mainframe/commands/web_generate_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "formats/image_loader_registry.h"
#include "tests/browser/image_state_fixture.h"
#include "tools/wx/wizard_steps.h"

namespace {

namespace fx = QV::Test;

// What the command asks of the web view.
struct GalleryView {
    // Held by reference, so the state must outlive this view. The command is a template over the
    // view's type, so these few methods are enough and no base class is needed.
    ApplicationState& state;
    CWebSettings settings;
    ApplicationState& GetState() { return state; }
    const CWebSettings& GetWebSettings() const { return settings; }
    // Without an owner the wizard opens with no parent window.
    wxWindow* GetDialogOwner() const { return nullptr; }
};

TEST(CommandWebGenerateHTMLTest, TheWizardRunsOverTheOpenFolderWithTheViewsSettingsAndKeepsItsOwn)
{
    fx::TempFolder temp;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    fx::FakeImageStateWindows windows;
    fx::RecordingCoupling coupling;
    std::filesystem::create_directories(temp.path / "photos");
    ApplicationState state(coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty),
                           temp.Wide("cache.DB3"));
    ASSERT_TRUE(state.GetFolderState().OpenFolderPath(temp.Wide("photos")));
    GalleryView view{state, {}};
    // The value 9 is followed all the way: from the view's settings to the wizard's tool, and from
    // there to the stored options.
    view.settings.ImageColumns = 9;

    CommandWebGenerateHTML<GalleryView> command(view);
    // Set up before Invoke, which does not return while the wizard is open; the function runs once
    // the wizard is on the screen.
    fx::WhenShown shown([&] {
        QV::CToolWizardSheet* sheet = fx::OpenSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetTitle(), "Create Web Page Wizard");
        auto* tool = dynamic_cast<CToolWeb*>(&sheet->GetTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->m_webSettings.ImageColumns, 9);
        EXPECT_EQ(tool->GetOpenFolder()->GetPath(), temp.Wide("photos"));
        // The wizard has to be closed from here, or Invoke would wait for ever.
        QV::PressWizardButton(*sheet, wxID_CANCEL);
    });
    command.Invoke();
    // Shows that the checks above really ran; a wizard that did not open would otherwise pass
    // unnoticed.
    EXPECT_TRUE(shown.HasRun());

    CPropertyArchiveRegistry archive(CToolWeb::GetSection(), false);
    ASSERT_TRUE(archive.IsOpen()) << "written after Cancel too";
    ASSERT_TRUE(archive.StartReadSection(L"Options"));
    CWebSettings stored;
    // Read into a fresh object, so the 9 can come from the store and not from the view or the
    // tool.
    stored.Read(archive);
    EXPECT_EQ(stored.ImageColumns, 9);
}

} // namespace
