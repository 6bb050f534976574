// A panel option of the application settings that a command toggles, after
// which the application state's change event lets every view show the panels
// anew ("Show Description", "Advanced Image Details"). UI thread only.
#pragma once

#include "base/application_settings.h"
#include "base/process_globals.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"

class CommandShowTask : public CommandBase<ApplicationState> {
public:
    static constexpr UINT kAdvancedImageDetails = 40402;

    // The state outlives the command.
    CommandShowTask(ApplicationState& state, bool ApplicationSettings::*setting)
        : CommandBase<ApplicationState>(state), m_setting(setting)
    {
    }
    void Invoke() override
    {
        g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.*m_setting = !(settings.*m_setting); });
        m_owner.m_changeEvent.Invoke();
    }
    bool IsChecked() override { return g_Application.Settings().*m_setting; }

private:
    bool ApplicationSettings::*m_setting;
};

// The photo service's picture-of-interest panel, shown or hidden like the
// other panels: it needs nothing from the service to be toggled (the panel
// itself shows only while the computer is on line).
class CommandShowFlickrPicOfInterest : public CommandShowTask {
public:
    static constexpr UINT kId = 40313;

    explicit CommandShowFlickrPicOfInterest(ApplicationState& state)
        : CommandShowTask(state, &ApplicationSettings::ShowFlickrPicOfInterest)
    {
    }
};
