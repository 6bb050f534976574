// Starts wxWidgets once for the window tests of this program (they run under a
// virtual display) and ends it after the last test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char name[] = "formats_wx_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The file chooser keeps its settings (size, last folder) in the
        // desktop's settings store: here a store in memory, so that tests
        // neither need nor touch the user's.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wxWidgets cannot start: is there a display?";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        // A wx assert would open a modal box on the virtual display and hang.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                              const wxString& message) {
            ADD_FAILURE_AT(file.utf8_str(), line) << function << ": " << condition << " " << message;
        });
    }
    void TearDown() override
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

[[maybe_unused]] ::testing::Environment* const g_wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment());

} // namespace
