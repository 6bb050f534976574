// The slide-show view's own commands: stepping (which stops playing), play,
// pause, leaving the show for the browser, and the information panel. The
// class templates are only declared here; each view that has such a command
// gives its own class. UI thread only.
#pragma once

#include "base/coupling.h"
#include "base/process_globals.h"
#include "browser/image_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/frame_commands.h"
#include "mainframe/views/slide_show_view.h"

namespace SlideShowCommand {
constexpr UINT NextImage = 40142;
constexpr UINT PreviousImage = 40147;
constexpr UINT Play = 40145;
constexpr UINT Pause = 40146;
constexpr UINT Stop = 40154;
constexpr UINT Information = 40168;
} // namespace SlideShowCommand

template <class View>
class CommandShowNextImage;
template <class View>
class CommandShowPreviousImage;
template <class View>
class CommandShowPlay;
template <class View>
class CommandShowPause;
template <class View>
class CommandShowStop;
template <class View>
class CommandShowInformation;

template <>
class CommandShowNextImage<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.ShowNext(); }
};

template <>
class CommandShowPreviousImage<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.ShowPrevious(); }
};

template <>
class CommandShowPlay<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.GetImageState().StartSlideShow(); }
    bool IsChecked() override { return m_owner.GetImageState().IsPlaying(); }
};

template <>
class CommandShowPause<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.StopPlaying(); }
    bool IsChecked() override { return !m_owner.GetImageState().IsPlaying(); }
};

// The show ends and the frame goes back to the browser view.
template <>
class CommandShowStop<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        m_owner.GetImageState().StopSlideShow();
        m_owner.GetState().GetCommandHost().ExecuteCommand(FrameCommand::NormalMode);
    }
};

template <>
class CommandShowInformation<SlideShowView> : public CommandBase<SlideShowView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.ShowInformation = !settings.ShowInformation; });
        m_owner.RefreshOverlays();
    }
    bool IsChecked() override { return g_Application.Settings().ShowInformation; }
};
