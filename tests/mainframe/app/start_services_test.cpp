/*
 * Runs the program's start-up steps and checks that they leave no seam unfilled, a seam being a
 * named place where one library calls a function or object that another part installs. The steps
 * are the two install calls and the construction of ApplicationState, and the seams are looked at
 * only after all three. Two checks complement each other: the first goes through the listed seams,
 * the second through a fixed list of names.
 */
#include "mainframe/app/start_services.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/file_fixtures.h"
#include "base/message_box.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "browser/content_checksum_thread.h"
#include "browser/image_state_windows.h"
#include "flickr/service_call.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/load_jpg.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "mainframe/app/application_state.h"
#include "platform/seam.h"

namespace {

TEST(StartServices, AfterStartUpEverySeamIsFilled)
{
    QV::Test::TempFolder temp;
    // Set before the first install call, so that settings looked up during start-up come from the
    // temporary folder and not from the user's own.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    InstallProgramServices();
    InstallToolkitServices();
    QV::Test::RecordingCoupling owner;
    ApplicationState state(owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty),
                           temp.Wide("cache.DB3"));

    const std::vector<const QV::SeamBase*> seams = QV::SeamBase::All();
    std::set<std::string> names;
    for (const QV::SeamBase* seam : seams) {
        // The names are gathered for the second check: a seam that is not listed is never visited
        // by this loop, so its absence would go unnoticed here.
        names.insert(seam->GetName());
        // An expectation rather than an assertion, so that one run names every unfilled seam.
        EXPECT_TRUE(seam->IsInstalled()) << seam->GetName() << " is not filled by start-up";
    }
    // The seams of every library are linked in and listed.
    for (const char* name : {"ScreenDeviceCaps", "MessageBoxHost", "MessageBoxHelp", "WaitCursorHook",
                             "TextHeightMeasure", "LosslessJpegTransformer", "LosslessJpegCropper",
                             "ImageDescriptionReader", "ReadImageFunction", "LoadImageFileFunction", "MetaFilePlayer",
                             "FilterSettingsDialogs", "KeptJpegRewriter", "JpegOptionsPage", "ImageStateWindows",
                             "ContentChecksumPosts",
                             "GalleryIconDrawer", "WebPageServices",
                             "FlickrServices", "ServiceCallWindow", "RegisterServer", "UnregisterServer", "SaveContactSheet",
                             "SelectTwainSource", "AcquireNative", "Acquire", "StartScreenCapture",
                             "StopScreenCapture", "SearchLoad", "RegistryTroubleTeller"})
        EXPECT_EQ(names.count(name), 1u) << name << " is not listed";

    // The other tests of this program answer their own boxes and questions.
    QV::SetMessageBoxHost(nullptr);
    // The seams are shared by the whole process, so what start-up put in them would otherwise stay
    // for the tests that run after this one.
    InstallImageStateWindows(nullptr);
    InstallContentChecksumPosts(nullptr);
    InstallServiceCallWindow(nullptr);
    QV::InstallFilterSettingsDialogs({});
    QV::InstallJpegOptionsPage(nullptr);
}

} // namespace
