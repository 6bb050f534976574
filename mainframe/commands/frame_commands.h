// The frame's own commands: the ones that work the same in every view (the
// options sheet, file associations, bug report, help, the view switches, the
// show/hide toggles of the panes and bars, full screen and the thumbnail
// pause). Each is a template over the frame, which provides what it calls:
//   RunViewOptions() -> int (1 for OK), OnSettingChange(), RunFileAssociation(),
//   ActivateView(ViewBase&), GetActiveView(), GetSlideShowView(),
//   GetImageState() (GetImage().Pages, ShowNext()), UpdateBands(),
//   IsFullScreenMode(), SetFullScreen(bool), GetDecodeThumbsThread()
//   (SetPaused, IsPaused), PostClose().
// RegisterFrameCommands fills the frame's map. UI thread only.
#pragma once

#include "base/application.h"
#include "base/process_globals.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/command_map.h"
#include "mainframe/views/view_base.h"

class ApplicationState;
class FolderState;

// Frame command ids.
namespace FrameCommand {
constexpr UINT About = 57664;
constexpr UINT AppTest = 40333;
constexpr UINT HomePage = 40080;
constexpr UINT SearchAdvanced = 40331;
constexpr UINT Options = 40157;
constexpr UINT FileAssociation = 40156;
constexpr UINT BugReport = 40077;
constexpr UINT HelpTopics = 57667;
constexpr UINT NormalMode = 40176;
constexpr UINT ImageFullScreen = 40184;
constexpr UINT WebMode = 40186;
constexpr UINT RunTests = 40231;
constexpr UINT PrintMode = 40179;
constexpr UINT ShowAddress = 40330;
constexpr UINT ShowFolders = 40185;
constexpr UINT Thumbnails = 40302;
constexpr UINT ArrangeIcons = 40164;
constexpr UINT PauseThumbnailing = 40177;
constexpr UINT Exit = 57665;
constexpr UINT FullScreen = 40172;
constexpr UINT StatusBar = 59393;
} // namespace FrameCommand

// The about box over the active window.
class CommandAppAbout : public QV::ICommand {
public:
    void Invoke() override;
};

// The gallery test's dialog over the active window, over the open folder.
class CommandAppTest : public QV::ICommand {
public:
    explicit CommandAppTest(ApplicationState& state) : m_state(state) {}
    void Invoke() override;

private:
    ApplicationState& m_state;
};

// The product's web site in the user's browser.
class CommandHelpQuorvandaleHomePage : public QV::ICommand {
public:
    void Invoke() override;
};

// The search dialog over the active window; a search button starts its
// search of the open folder or of the pictures folder.
class CommandViewSearch : public QV::ICommand {
public:
    explicit CommandViewSearch(FolderState& folders) : m_folders(folders) {}
    void Invoke() override;

private:
    FolderState& m_folders;
};

// The options sheet; after OK the frame refreshes as for a change of the
// system settings, so that changed options show at once.
template <class T>
class CommandOptions : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override
    {
        if (this->m_owner.RunViewOptions() == 1)
            this->m_owner.OnSettingChange();
    }
};

// The file-association dialog; it writes the associations itself.
template <class T>
class CommandFileAssociation : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override { this->m_owner.RunFileAssociation(); }
};

// Mails the bug report through the user's mail client.
template <class T>
class CommandHelpBugReport : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override { g_Application.SendBugReport(); }
};

// The help at its default topic.
template <class T>
class CommandHelpFinder : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override { g_Application.ShowHelp(0); }
};

// Switches to its view.
template <class T>
class CommandView : public CommandBase<T> {
public:
    CommandView(T& owner, ViewBase& view) : CommandBase<T>(owner), m_view(view) {}
    void Invoke() override { this->m_owner.ActivateView(m_view); }

private:
    ViewBase& m_view;
};

// The image full screen: the slide-show view with the image already shown,
// or the next image of the folder when the slide show was active already or
// no image is loaded.
template <class T>
class CommandShowImageFullScreen : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override
    {
        ViewBase& slideShow = this->m_owner.GetSlideShowView();
        if (this->m_owner.GetActiveView() != &slideShow) {
            this->m_owner.ActivateView(slideShow);
            if (!this->m_owner.GetImageState().GetImage().Pages.empty())
                return;
        }
        this->m_owner.GetImageState().ShowNext();
    }
};

// Inverts an application setting that shows or hides a part of the frame,
// then shows the frame's parts again; checked while the setting is on. The
// setting is saved with the others when the program ends.
template <class T>
class CommandToggleFramePart : public CommandBase<T> {
public:
    CommandToggleFramePart(T& owner, bool ApplicationSettings::*setting) : CommandBase<T>(owner), m_setting(setting) {}
    void Invoke() override
    {
        g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.*m_setting = !(settings.*m_setting); });
        this->m_owner.UpdateBands();
    }
    bool IsChecked() override { return g_Application.SettingValue(m_setting); }

private:
    bool ApplicationSettings::*m_setting;
};

template <class T>
class CommandShowAddressBar : public CommandToggleFramePart<T> {
public:
    explicit CommandShowAddressBar(T& owner) : CommandToggleFramePart<T>(owner, &ApplicationSettings::ShowAddress) {}
};

template <class T>
class CommandShowFolders : public CommandToggleFramePart<T> {
public:
    explicit CommandShowFolders(T& owner) : CommandToggleFramePart<T>(owner, &ApplicationSettings::ShowFolders) {}
};

template <class T>
class CommandShowStatusBar : public CommandToggleFramePart<T> {
public:
    explicit CommandShowStatusBar(T& owner) : CommandToggleFramePart<T>(owner, &ApplicationSettings::ShowStatusBar) {}
};

// Pauses or resumes the thumbnail worker; checked while paused. The pause is
// not stored: every start begins unpaused.
template <class T>
class CommandViewPause : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override
    {
        auto& worker = this->m_owner.GetDecodeThumbsThread();
        worker.SetPaused(!worker.IsPaused());
    }
    bool IsChecked() override { return this->m_owner.GetDecodeThumbsThread().IsPaused(); }
};

// Closes the main window after the command returns.
template <class T>
class CommandFileExit : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override { this->m_owner.PostClose(); }
};

// Full-screen mode on or off; checked while on.
template <class T>
class CommandFullScreen : public CommandBase<T> {
public:
    using CommandBase<T>::CommandBase;
    void Invoke() override { this->m_owner.SetFullScreen(!this->m_owner.IsFullScreenMode()); }
    bool IsChecked() override { return this->m_owner.IsFullScreenMode(); }
};

// The commands the frame registers as it is constructed.
template <class T>
void RegisterFrameCommands(CommandMap& map, T& frame, ViewBase& normal, ViewBase& web, ViewBase& test, ViewBase& print)
{
    map.Register<CommandAppAbout>(FrameCommand::About);
    map.Register<CommandOptions<T>>(FrameCommand::Options, frame);
    map.Register<CommandFileAssociation<T>>(FrameCommand::FileAssociation, frame);
    map.Register<CommandHelpBugReport<T>>(FrameCommand::BugReport, frame);
    map.Register<CommandHelpFinder<T>>(FrameCommand::HelpTopics, frame);
    map.Register<CommandHelpQuorvandaleHomePage>(FrameCommand::HomePage);
    map.Register<CommandView<T>>(FrameCommand::NormalMode, frame, normal);
    map.Register<CommandShowImageFullScreen<T>>(FrameCommand::ImageFullScreen, frame);
    map.Register<CommandView<T>>(FrameCommand::WebMode, frame, web);
    map.Register<CommandView<T>>(FrameCommand::RunTests, frame, test);
    map.Register<CommandView<T>>(FrameCommand::PrintMode, frame, print);
    map.Register<CommandShowAddressBar<T>>(FrameCommand::ShowAddress, frame);
    map.Register<CommandShowFolders<T>>(FrameCommand::ShowFolders, frame);
    map.Register<CommandAlwaysEnable>(FrameCommand::Thumbnails);
    map.Register<CommandAlwaysEnable>(FrameCommand::ArrangeIcons);
    map.Register<CommandViewPause<T>>(FrameCommand::PauseThumbnailing, frame);
}

// The commands the frame's command part registers when the window is made.
template <class T>
void RegisterFrameWindowCommands(CommandMap& map, T& frame)
{
    map.Register<CommandFileExit<T>>(FrameCommand::Exit, frame);
    map.Register<CommandFullScreen<T>>(FrameCommand::FullScreen, frame);
    map.Register<CommandShowStatusBar<T>>(FrameCommand::StatusBar, frame);
}
