// The batch tools' commands of the browser view over a temporary folder: each
// runs its tool's wizard, and the tool's key at the top of the settings store
// is written however the wizard ended.
#include "mainframe/commands/tool_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/frame.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/views/normal_view.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/tools/wx/wizard_steps.h"
#include "tools/wx/tool_property_page.h"
#include "tools/wx/tool_wizard_pages.h"

namespace {

// Fixture that sets up a real browser view in a shown frame, with its folder state opened on the
// temporary folder. The members depend on their order: configHome is initialized from temp, and
// state is built from coupling and temp, so those come first and are destroyed last.
class ToolCommandsTest : public ::testing::Test {
protected:
    ToolCommandsTest()
    {
        state = std::make_unique<ApplicationState>(
            coupling, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), temp.Wide("cache.DB3"));
        view = new QV::RefObj<NormalView>(coupling, *state);
        view->RegisterCommands();
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(800, 500));
        view->Activate(frame);
        frame->Show();
        EXPECT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide("")));
    }
    ~ToolCommandsTest() override
    {
        // Destroying a top-level window only queues its deletion. The yield gives the toolkit a
        // turn to handle pending work while the view, the state and the toolkit globals still
        // exist.
        frame->Destroy();
        wxTheApp->Yield(true);
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingCoupling coupling;
    std::unique_ptr<ApplicationState> state;
    QV::RefPtr<NormalView> view;
    wxFrame* frame = nullptr;
};

TEST_F(ToolCommandsTest, CancelOnTheFirstPageStillWritesTheToolsKey)
{
    const struct {
        UINT id;
        const wchar_t* key;
    } cases[] = {
        {ToolCommand::Convert, L"ConvertWizard"},
        {ToolCommand::Resize, L"ResizeWizard"},
        {ToolCommand::Jpeg, L"JpegWizard"},
    };
    for (const auto& c : cases) {
        const std::string key = QV::Platform::WideToUtf8(c.key);
        // The key must be missing before the run; otherwise finding it afterwards would not prove
        // that this wizard wrote it.
        EXPECT_FALSE(QV::Platform::RegistryKey::CurrentUser().OpenSubKey(c.key).IsOpen()) << key;
        // Set up before Invoke, since the body needs the wizard that Invoke opens, and it closes
        // that wizard through Cancel. A failing ASSERT in here leaves only the lambda, not the
        // test.
        QV::Test::WhenShown shown([&] {
            QV::CToolWizardSheet* sheet = QV::Test::OpenSheet();
            ASSERT_NE(sheet, nullptr) << key;
            EXPECT_NE(QV::Test::CurrentPage<QV::CToolWizardPageFilesIntro>(*sheet), nullptr) << key;
            QV::PressWizardButton(*sheet, wxID_CANCEL);
        });
        QV::ICommand* command = view->GetCommandMap().Find(c.id);
        ASSERT_NE(command, nullptr) << key;
        EXPECT_TRUE(command->IsEnabled()) << key;
        command->Invoke();
        // Checked once Invoke has returned, so a command that opened no wizard fails here instead
        // of passing unnoticed.
        EXPECT_TRUE(shown.HasRun()) << key;
        EXPECT_TRUE(QV::Platform::RegistryKey::CurrentUser().OpenSubKey(c.key).IsOpen()) << key;
    }
}

} // namespace
