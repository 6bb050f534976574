// Starts wxWidgets once for the window tests of a test program (they run under
// a virtual display) and ends it after the last test. Each wx test program
// registers one, under its own name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace QV::Test {

class WxTestEnvironment : public ::testing::Environment {
public:
    explicit WxTestEnvironment(const char* programName) : m_programName(programName) {}

    void SetUp() override
    {
        char* argv[] = {const_cast<char*>(m_programName), nullptr};
        int argc = 1;
        // The file chooser and GTK keep their settings (size, last folder) in
        // the desktop's settings store: here a store in memory, so that tests
        // neither need nor touch the user's.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wxWidgets cannot start: is there a display?";
        m_started = true;
        ASSERT_TRUE(wxTheApp->CallOnInit());
        // A wx assert would open a modal box on the virtual display and hang.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                              const wxString& message) {
            ADD_FAILURE_AT(file.utf8_str(), line) << function << ": " << condition << " " << message;
        });
    }

    void TearDown() override
    {
        // A start that failed (no display) has nothing to end: the failure
        // is already reported, and ending wx now would crash instead.
        if (!m_started)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
        m_started = false;
    }

private:
    const char* m_programName;
    bool m_started = false;
};

} // namespace QV::Test
