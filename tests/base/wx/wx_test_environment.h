// Starts wxWidgets once for the window tests of a test program (they run under
// a virtual display) and ends it after the last test. Each wx test program
// registers one, under its own name.
//
// A toolkit that does not start (no display) ends the program at once with a
// failure that names it: GoogleTest would otherwise report every window test
// as skipped, and ctest would count the program as passed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include "support/test_labels.h"

namespace QV::Test {

class WxTestEnvironment : public ::testing::Environment {
public:
    explicit WxTestEnvironment(const char* programName) : m_programName(programName)
    {
        // The toolkit starts threads of its own as windows are shown (GDBus,
        // the settings store, the accessibility bridge): every window test
        // runs under ThreadSanitizer.
        AddTestLabel(nullptr, nullptr, "threads");
    }

    void SetUp() override
    {
        char* argv[] = {const_cast<char*>(m_programName), nullptr};
        int argc = 1;
        // The file chooser and GTK keep their settings (size, last folder) in
        // the desktop's settings store: here a store in memory, so that tests
        // neither need nor touch the user's.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        WaitForTheDisplay();
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv)) {
            const char* display = std::getenv("DISPLAY");
            CannotStart("cannot open the display " +
                        (display != nullptr ? "\"" + std::string(display) + "\"" : std::string("(DISPLAY is unset)")));
        }
        m_started = true;
        if (!wxTheApp->CallOnInit())
            CannotStart("the application's start-up failed");
        // A wx assert would open a modal box on the virtual display and hang.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                              const wxString& message) {
            ADD_FAILURE_AT(file.utf8_str(), line) << function << ": " << condition << " " << message;
        });
    }

    void TearDown() override
    {
        if (!m_started)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
        m_started = false;
    }

private:
    // A virtual display may refuse a connection now and then (one that has
    // just started, one whose number a server that is ending still holds, or
    // one that resets as its last other client leaves and drops a connection
    // still being set up; the test main makes that a failed write, not a
    // SIGPIPE): the display is opened here, with a few seconds of tries, and
    // GTK then takes this connection as its display instead of opening one of
    // its own. No display named at all is a failure at once.
    static void WaitForTheDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        GdkDisplay* opened = nullptr;
        while ((opened = gdk_display_open(display)) == nullptr && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (opened != nullptr)
            gdk_display_manager_set_default_display(gdk_display_manager_get(), opened);
    }

    // scripts/test looks for "<program>: the toolkit could not start" to name
    // the programs whose window tests did not run.
    [[noreturn]] void CannotStart(const std::string& why)
    {
        std::fprintf(stderr, "%s: the toolkit could not start: %s. None of its window tests can run.\n", m_programName,
                     why.c_str());
        std::fflush(stderr);
        std::fflush(stdout);
        // Not exit(): the toolkit is half started, and its clean-up would crash.
        std::_Exit(EXIT_FAILURE);
    }

    const char* m_programName;
    bool m_started = false;
};

} // namespace QV::Test
