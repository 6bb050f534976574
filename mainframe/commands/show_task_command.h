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
