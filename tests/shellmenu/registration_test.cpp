/*
 * Checks Register and Unregister directly, without the helper program, on places that all lie in a
 * temporary folder. Each test builds a Places, runs one or both calls and then looks at the files:
 * their text, their mode bits, and the menu entries as KeyFile reads them. The failure tests fix
 * how far the work gets: the user's menus are handled even when the extension's folder refuses,
 * and the error text says so.
 */
#include "shellmenu/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "tests/shellmenu/menu_file.h"

namespace Corvexmenu {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using Test::KeyFile;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::WriteText;

// A helper whose path needs every kind of quoting an Exec line knows.
constexpr const char* kHelperFolder = "build \"one\" $HOME `x` 100% a\\b";

// Gathers the paths of one registration inside the test's TempFolder, which must outlive it, and
// derives the names of the files that Register should write.
struct Places {
    explicit Places(const TempFolder& temp)
        : places{temp.Native("system/nautilus/extensions-4"), temp.Native("data"), temp.Native("libcorvexmenu.so"),
                 temp.Native(std::string(kHelperFolder) + "/corvexmenu-open")}
    {
        // Only the extension's file is created. The helper is just a path to be written into
        // menus; nothing here makes a file for it.
        WriteText(places.module, "the extension");
    }
    std::string ServiceMenu(const char* name) const { return places.dataHome + "/kio/servicemenus/" + name; }
    std::string NemoAction(const char* name) const { return places.dataHome + "/nemo/actions/" + name; }
    std::string InstalledModule() const { return places.extensionFolder + "/libcorvexmenu.so"; }

    // Public and changeable, so that a test can spoil one place at a time.
    RegistrationPlaces places;
};

// What `step` throws; "(no error)" when it throws nothing.
std::string ErrorOf(const std::function<void()>& step)
{
    // Catches RegistrationError alone; an exception of another type escapes and fails the test.
    try {
        step();
    } catch (const RegistrationError& error) {
        return error.what();
    }
    return "(no error)";
}

// Keeps the permission bits and drops the file type, so a regular file with st_mode 0100644 gives
// 0644. The result is -1 when stat fails, which matches no expected mode.
int Mode(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Compares each written key with its expected text. KeyFile::Get gives "(none)" for a missing key,
// so a key left out fails the comparison as a wrong one does.
TEST(Register, InstallsTheExtensionAndTheMenusOfDolphinAndNemo)
{
    TempFolder temp;
    const Places at(temp);
    Register(at.places);

    EXPECT_EQ(ReadText(at.InstalledModule()), "the extension");
    EXPECT_EQ(Mode(at.InstalledModule()), 0644);
    const std::string helper = at.places.helper;

    struct ServiceMenuCase {
        const char* file;
        const char* mimeTypes;
        const char* actions;
        // The action completes the group's name: "View" is looked up under "Desktop Action View".
        std::vector<std::vector<std::string>> rows;  // action, caption, switch
    };
    const ServiceMenuCase serviceMenus[] = {
        {"corvexmenu-file.desktop", "image/jpeg;image/gif;image/png;image/bmp;image/tiff;", "View;ViewFullscreen;",
         {{"View", "View Image", "--view"}, {"ViewFullscreen", "View Image Fullscreen", "--fullscreen"}}},
        {"corvexmenu-folder.desktop", "inode/directory;", "Browse;SlideShow;",
         {{"Browse", "Browse Folder", "--browse"}, {"SlideShow", "SlideShow Folder", "--slideshow"}}},
    };
    for (const ServiceMenuCase& menu : serviceMenus) {
        SCOPED_TRACE(menu.file);
        const KeyFile file(at.ServiceMenu(menu.file));
        ASSERT_TRUE(file.loaded);
        // Dolphin ignores a service menu of the user's that is not executable.
        EXPECT_EQ(Mode(at.ServiceMenu(menu.file)), 0755);
        EXPECT_EQ(file.Get("Desktop Entry", "Type"), "Service");
        EXPECT_EQ(file.Get("Desktop Entry", "MimeType"), menu.mimeTypes);
        EXPECT_EQ(file.Get("Desktop Entry", "Actions"), menu.actions);
        EXPECT_EQ(file.Get("Desktop Entry", "X-KDE-Submenu"), "Quorvandale");
        for (const auto& row : menu.rows) {
            const std::string group = "Desktop Action " + row[0];
            EXPECT_EQ(file.Get(group.c_str(), "Name"), row[1]);
            // Exec undoes the quoting, so the helper's path must come back as one argument with
            // its quotes, '$', backquotes and backslash intact. Its '%' has to be written as "%%"
            // to return single, while the field code "%F" stays as it is.
            EXPECT_EQ(file.Exec(group.c_str()), (std::vector<std::string>{helper, row[2], "%F"}));
        }
    }

    struct NemoCase {
        const char* file;
        const char* name;
        const char* comment;
        const char* helperSwitch;
        const char* extensions;
    };
    const NemoCase actions[] = {
        {"corvexmenu-view.nemo_action", "View Image", "View %f with Quorvandale", "--view",
         "jpg;jpeg;gif;png;bmp;tif;tiff;"},
        {"corvexmenu-viewfullscreen.nemo_action", "View Image Fullscreen", "View %f with Quorvandale", "--fullscreen",
         "jpg;jpeg;gif;png;bmp;tif;tiff;"},
        {"corvexmenu-browse.nemo_action", "Browse Folder", "Browse %f with Quorvandale", "--browse", "dir;"},
        {"corvexmenu-slideshow.nemo_action", "SlideShow Folder", "Browse %f with Quorvandale", "--slideshow", "dir;"},
    };
    for (const NemoCase& action : actions) {
        SCOPED_TRACE(action.file);
        const KeyFile file(at.NemoAction(action.file));
        ASSERT_TRUE(file.loaded);
        EXPECT_EQ(file.Get("Nemo Action", "Name"), action.name);
        EXPECT_EQ(file.Get("Nemo Action", "Comment"), action.comment);
        EXPECT_EQ(file.Exec("Nemo Action"), (std::vector<std::string>{helper, action.helperSwitch, "%F"}));
        EXPECT_EQ(file.Get("Nemo Action", "Selection"), "notnone");
        // Nemo picks entries by file extension where Dolphin uses MIME types; "dir" stands for
        // folders.
        EXPECT_EQ(file.Get("Nemo Action", "Extensions"), action.extensions);
    }
}

TEST(Register, AgainReplacesWhatIsThere)
{
    TempFolder temp;
    const Places at(temp);
    Register(at.places);
    WriteText(at.places.module, "a newer extension");
    // "edited" is neither a group nor a key, so it does not load as a key file. Loading after the
    // second Register thus proves that the text was replaced, and mode 0755 that the 0600 set here
    // was too.
    WriteText(at.ServiceMenu("corvexmenu-file.desktop"), "edited");
    ::chmod(at.ServiceMenu("corvexmenu-file.desktop").c_str(), 0600);
    Register(at.places);
    EXPECT_EQ(ReadText(at.InstalledModule()), "a newer extension");
    EXPECT_TRUE(KeyFile(at.ServiceMenu("corvexmenu-file.desktop")).loaded);
    EXPECT_EQ(Mode(at.ServiceMenu("corvexmenu-file.desktop")), 0755);
    // Nothing of the replacing is left beside the files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(at.places.extensionFolder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Register, AsAUserRegistersTheUsersMenusAndFailsOnTheSystemsFolder)
{
    TempFolder temp;
    const Places at(temp);
    // Made in advance, so that it can be closed to writing before Register looks at it.
    std::filesystem::create_directories(at.places.extensionFolder);
    ::chmod(at.places.extensionFolder.c_str(), 0555);
    {
        // Root passes over mode bits, and then 0555 would stop nothing; the guard lives just for
        // the call that has to be refused.
        QV::Test::PermissionsApply asUser;
        EXPECT_THAT(ErrorOf([&] { Register(at.places); }),
                    AllOf(HasSubstr(at.InstalledModule()), HasSubstr("run as root"),
                          HasSubstr("the menus of Dolphin and Nemo are registered")));
    }
    // The failure is partial: the extension is missing, but the menus were written and stay.
    EXPECT_FALSE(std::filesystem::exists(at.InstalledModule()));
    EXPECT_TRUE(KeyFile(at.ServiceMenu("corvexmenu-folder.desktop")).loaded);
    EXPECT_TRUE(KeyFile(at.NemoAction("corvexmenu-slideshow.nemo_action")).loaded);
}

TEST(Register, FailsNamingWhatItCouldNotWrite)
{
    TempFolder temp;
    Places at(temp);
    WriteText(temp.Native("file"), "");
    // A regular file stands where a parent folder is needed, so creating the menu folder fails.
    at.places.dataHome = temp.Native("file/data");
    EXPECT_THAT(ErrorOf([&] { Register(at.places); }), HasSubstr(temp.Native("file/data/kio/servicemenus")));
    // A failure at the menus leaves the extension uninstalled, while a failure at the extension
    // leaves the menus in place: the menus come first.
    EXPECT_FALSE(std::filesystem::exists(at.InstalledModule()));

    // The menus are UTF-8 text and cannot name a helper whose path is not.
    at.places.dataHome = temp.Native("data");
    // The data folder is usable again, so the helper's path is the only fault left. The byte e9
    // followed by '/' is no valid UTF-8 sequence.
    at.places.helper = temp.Native("caf\xe9/corvexmenu-open");
    EXPECT_THAT(ErrorOf([&] { Register(at.places); }), HasSubstr("valid UTF-8"));
    // A bare name would depend on the folder or search path of whatever runs the menu entry.
    at.places.helper = "corvexmenu-open";
    EXPECT_THAT(ErrorOf([&] { Register(at.places); }), HasSubstr("absolute"));
}

TEST(Unregister, RemovesEveryFileAndKeepsTheFolders)
{
    TempFolder temp;
    const Places at(temp);
    Register(at.places);
    Unregister(at.places);
    EXPECT_FALSE(std::filesystem::exists(at.InstalledModule()));
    // These folders may hold other programs' entries, so Unregister takes its own files and leaves
    // the folders, here empty.
    for (const char* folder : {"kio/servicemenus", "nemo/actions"}) {
        SCOPED_TRACE(folder);
        const std::string path = at.places.dataHome + "/" + folder;
        ASSERT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
    }
    EXPECT_TRUE(std::filesystem::is_directory(at.places.extensionFolder));
    // Files already gone are no fault.
    EXPECT_NO_THROW(Unregister(at.places));
}

TEST(Unregister, AsAUserRemovesTheUsersMenusAndFailsOnTheSystemsFolder)
{
    TempFolder temp;
    const Places at(temp);
    // Registers while the folder can still be written; the mode is changed afterwards.
    Register(at.places);
    ::chmod(at.places.extensionFolder.c_str(), 0555);
    {
        QV::Test::PermissionsApply asUser;
        EXPECT_THAT(ErrorOf([&] { Unregister(at.places); }),
                    AllOf(HasSubstr("run as root"), HasSubstr("the menus of Dolphin and Nemo are removed")));
    }
    // Deleting a file needs write permission on its folder, not on the file, so the extension
    // stays. The menus lie elsewhere and are gone despite the error.
    EXPECT_TRUE(std::filesystem::exists(at.InstalledModule()));
    EXPECT_FALSE(std::filesystem::exists(at.ServiceMenu("corvexmenu-file.desktop")));
}

} // namespace
} // namespace Corvexmenu
