/*
 * Checks how ParseHelperArguments turns the helper's argument list, without the program name, into
 * a HelperCommand or a UsageError. A menu switch must yield a call with a viewer method and one
 * absolute, tidied path, whereas the registration switches stand alone. No files are created for
 * the paths, so the results have to come from the text and the current folder.
 */
#include "shellmenu/helper_arguments.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

namespace Corvexmenu {
namespace {

// Builds the absolute path expected for a relative argument. The returned std::string copies the
// text before g_autofree releases both buffers.
std::string InCurrentFolder(const std::string& name)
{
    g_autofree char* folder = g_get_current_dir();
    g_autofree char* path = g_build_filename(folder, name.c_str(), nullptr);
    return path;
}

TEST(ParseHelperArguments, EachMenuSwitchCallsItsMethodWithTheFirstPath)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ViewerMethod method;
        std::string path;
    };
    // Only the first argument is read as a switch, so "--register" after "--view" is a file name.
    // A trailing slash goes, "/photos/./old/../new" becomes "/photos/new", and bytes that are not
    // UTF-8 pass through unchanged.
    const Case cases[] = {
        {"view", {"--view", "/photos/a b.jpg"}, ViewerMethod::OpenFolder, "/photos/a b.jpg"},
        {"full screen", {"--fullscreen", "/photos/\"q\".JPG"}, ViewerMethod::ShowFullScreen, "/photos/\"q\".JPG"},
        {"browse", {"--browse", "/photos"}, ViewerMethod::OpenFolder, "/photos"},
        {"slide show", {"--slideshow", "/photos/"}, ViewerMethod::SlideShow, "/photos"},
        {"several paths: the first", {"--view", "/p/1.jpg", "/p/2.jpg", "/p/3.jpg"}, ViewerMethod::OpenFolder,
         "/p/1.jpg"},
        {"a path like a switch", {"--view", "--register"}, ViewerMethod::OpenFolder, InCurrentFolder("--register")},
        {"relative, leading '-'", {"--view", "-x.jpg"}, ViewerMethod::OpenFolder, InCurrentFolder("-x.jpg")},
        {"dot parts", {"--browse", "/photos/./old/../new"}, ViewerMethod::OpenFolder, "/photos/new"},
        {"not UTF-8", {"--view", "/p/caf\xe9.jpg"}, ViewerMethod::OpenFolder, "/p/caf\xe9.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HelperCommand command = ParseHelperArguments(c.args);
        EXPECT_EQ(command.kind, HelperCommand::Kind::Call);
        EXPECT_EQ(command.method, c.method);
        EXPECT_EQ(command.path, c.path);
    }
}

TEST(ParseHelperArguments, RegistrationTakesNoPath)
{
    EXPECT_EQ(ParseHelperArguments({"--register"}).kind, HelperCommand::Kind::Register);
    EXPECT_EQ(ParseHelperArguments({"--unregister"}).kind, HelperCommand::Kind::Unregister);
    EXPECT_THROW(ParseHelperArguments({"--register", "/x"}), UsageError);
}

TEST(ParseHelperArguments, AnythingElseIsAUsageError)
{
    // An empty path is refused like a missing one, and switches are case-sensitive.
    const std::vector<std::string> cases[] = {
        {}, {"--view"}, {"--view", ""}, {"/photos/a.jpg"}, {"--open", "/photos"}, {"--VIEW", "/photos/a.jpg"},
    };
    for (const auto& args : cases) {
        // front() on an empty vector is undefined, hence the separate label for the case without
        // arguments.
        SCOPED_TRACE(args.empty() ? "(none)" : args.front());
        EXPECT_THROW(ParseHelperArguments(args), UsageError);
    }
}

} // namespace
} // namespace Corvexmenu
