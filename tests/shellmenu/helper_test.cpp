// corvexmenu-open as Dolphin and Nemo run it: the built program against a
// stand-in of the viewer's service on a private session bus.
#include "shellmenu/helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "support/test_labels.h"
#include "tests/shellmenu/menu_file.h"
#include "tests/shellmenu/viewer_fixtures.h"

namespace Corvexmenu {
namespace {

using ::testing::HasSubstr;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using Test::FakeViewer;
using Test::KeyFile;
using Test::RunProgram;
using Test::ViewerCall;

TEST(RunHelper, EachSwitchCallsTheViewerWithItsFirstPath)
{
    TempFolder temp;
    // The bus comes before the viewer, which connects to its address, and so is destroyed after
    // it.
    QV::Test::PrivateSessionBus session;
    FakeViewer viewer(session.Address());
    struct Case {
        std::vector<std::string> args;
        ViewerCall expected;
    };
    const std::string folder = temp.path.string();
    const std::string quoted = temp.Native("it's \"q\".jpg");
    const std::string odd = temp.Native("caf\xe9");
    // The helper refuses a path that does not exist, so each first path in the cases has to be
    // created beforehand.
    for (const std::string& file : {quoted, temp.Native("-x.JPG")})
        QV::Test::WriteText(file, "");
    for (const std::string& place : {temp.Native("with blank"), odd})
        std::filesystem::create_directories(place);
    // The byte e9 alone is not UTF-8 and cannot travel in a D-Bus string, so this folder is
    // expected as a file URI ending in "caf%E9".
    g_autofree char* oddUri = g_filename_to_uri(odd.c_str(), nullptr, nullptr);
    // "-x.JPG" is relative: the program runs in `folder`, and the viewer must get the absolute
    // path. "/other" is a second path and must not show up in any call.
    const Case cases[] = {
        {{"--view", quoted}, {"OpenFolder", quoted}},
        {{"--fullscreen", "-x.JPG"}, {"ShowFullScreen", folder + "/-x.JPG"}},
        {{"--browse", temp.Native("with blank"), "/other"}, {"OpenFolder", temp.Native("with blank")}},
        {{"--slideshow", odd}, {"SlideShow", oddUri}},
    };
    std::vector<ViewerCall> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{CORVEXMENU_HELPER};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto run = RunProgram(argv, {}, folder);
        EXPECT_EQ(run.exitStatus, kHelperDone) << run.errors;
        expected.push_back(c.expected);
    }
    // The helper ends on the viewer's answer, which comes after the call is recorded.
    EXPECT_EQ(viewer.Calls(), expected);
}
QV_TEST_STARTS_THREADS(RunHelper, EachSwitchCallsTheViewerWithItsFirstPath);

TEST(RunHelper, WithoutTheViewerBeepsAndFails)
{
    TempFolder temp;
    QV::Test::WriteText(temp.Native("a.jpg"), "");
    // A bus on which nobody provides the viewer's name. The image exists, so the failure can only
    // come from reaching the viewer.
    QV::Test::PrivateSessionBus session;
    const auto run = RunProgram({CORVEXMENU_HELPER, "--view", temp.Native("a.jpg")},
                                {std::string("LD_LIBRARY_PATH=") + CORVEXMENU_FAKE_GDK_FOLDER,
                                 "CORVEXMENU_TEST_BEEPS=" + temp.Native("beeps")});
    EXPECT_EQ(run.exitStatus, kHelperFailed);
    EXPECT_THAT(run.errors, HasSubstr("cannot reach the viewer"));
    EXPECT_EQ(ReadText(temp.Native("beeps")), "beep\n");
}

// A path that is not there is not sent: the helper fails with the reason and
// beeps, as for every entry that did nothing; a path the viewer refuses fails
// with the viewer's reason.
TEST(RunHelper, APathThatIsNotThereOrThatTheViewerRefusesFailsWithTheReason)
{
    TempFolder temp;
    QV::Test::WriteText(temp.Native("a.jpg"), "");
    // Both halves of the test share one beeps file, so the count grows: two lines after the
    // missing paths, three after the refusal.
    const std::vector<std::string> beeps{std::string("LD_LIBRARY_PATH=") + CORVEXMENU_FAKE_GDK_FOLDER,
                                         "CORVEXMENU_TEST_BEEPS=" + temp.Native("beeps")};
    {
        // The inner block ends this bus and its viewer before the second pair starts.
        QV::Test::PrivateSessionBus session;
        FakeViewer viewer(session.Address());
        for (const char* action : {"--view", "--browse"}) {
            const auto run = RunProgram({CORVEXMENU_HELPER, action, temp.Native("gone.jpg")}, beeps);
            EXPECT_EQ(run.exitStatus, kHelperFailed) << action;
            EXPECT_THAT(run.errors, HasSubstr(temp.Native("gone.jpg") + ": No such file or directory")) << action;
        }
        // The missing path is noticed before any call is made, so the viewer has recorded nothing.
        EXPECT_TRUE(viewer.Calls().empty());
        EXPECT_EQ(ReadText(temp.Native("beeps")), "beep\nbeep\n");
    }
    QV::Test::PrivateSessionBus session;
    FakeViewer viewer(session.Address(), "The open folder has no a.jpg.");
    const auto run = RunProgram({CORVEXMENU_HELPER, "--view", temp.Native("a.jpg")}, beeps);
    EXPECT_EQ(run.exitStatus, kHelperFailed);
    EXPECT_THAT(run.errors, HasSubstr("corvexmenu-open: the viewer refused: The open folder has no a.jpg.\n"));
    EXPECT_EQ(viewer.Calls(), (std::vector<ViewerCall>{{"OpenFolder", temp.Native("a.jpg")}}));
    EXPECT_EQ(ReadText(temp.Native("beeps")), "beep\nbeep\nbeep\n");
}
QV_TEST_STARTS_THREADS(RunHelper, APathThatIsNotThereOrThatTheViewerRefusesFailsWithTheReason);

TEST(RunHelper, AnotherArgumentVectorShowsTheUsage)
{
    const auto run = RunProgram({CORVEXMENU_HELPER, "--view"});
    EXPECT_EQ(run.exitStatus, kHelperBadUsage);
    EXPECT_THAT(run.errors, HasSubstr("usage: corvexmenu-open"));
}

// Takes a copied helper through registering, unregistering and a registration that cannot succeed.
// The copy matters because the helper looks for the extension in its own folder and writes its own
// path into the menus.
TEST(RunHelper, RegistersTheExtensionBesideItAndMenusThatRunIt)
{
    TempFolder temp;
    // The blank in the folder's name makes the Exec line need quoting; the check of the View
    // action shows that the path comes back as one argument.
    const std::filesystem::path build = temp.path / "my build";
    std::filesystem::create_directories(build);
    const std::string helper = (build / "corvexmenu-open").string();
    // This build of the helper reads the extension folder from the environment, so nothing is
    // written to the system's folder.
    std::filesystem::copy_file(CORVEXMENU_TEST_HELPER, helper);
    std::filesystem::copy_file(CORVEXMENU_MODULE, build / "libcorvexmenu.so");
    const std::string extensions = temp.Native("extensions-4");
    // XDG_DATA_HOME leads the menu files into the temporary folder as well.
    const std::vector<std::string> environment{"XDG_DATA_HOME=" + temp.Native("data"),
                                               "CORVEXMENU_TEST_EXTENSION_FOLDER=" + extensions};

    auto run = RunProgram({helper, "--register"}, environment);
    ASSERT_EQ(run.exitStatus, kHelperDone) << run.errors;
    EXPECT_EQ(ReadText(extensions + "/libcorvexmenu.so"), ReadText(CORVEXMENU_MODULE));
    const KeyFile menu(temp.Native("data/kio/servicemenus/corvexmenu-file.desktop"));
    EXPECT_EQ(menu.Exec("Desktop Action View"), (std::vector<std::string>{helper, "--view", "%F"}));

    run = RunProgram({helper, "--unregister"}, environment);
    EXPECT_EQ(run.exitStatus, kHelperDone) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(extensions + "/libcorvexmenu.so"));
    EXPECT_FALSE(std::filesystem::exists(temp.Native("data/kio/servicemenus/corvexmenu-file.desktop")));

    // "file" is a regular file, so no folder "file/x" can be made below it, whatever rights the
    // test runs with.
    QV::Test::WriteText(temp.Native("file"), "");
    run = RunProgram({helper, "--register"},
                     {"XDG_DATA_HOME=" + temp.Native("data"), "CORVEXMENU_TEST_EXTENSION_FOLDER=" + temp.Native("file/x")});
    EXPECT_EQ(run.exitStatus, kHelperFailed);
    EXPECT_THAT(run.errors, HasSubstr(temp.Native("file/x")));
}

} // namespace
} // namespace Corvexmenu
