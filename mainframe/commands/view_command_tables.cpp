/*
 * Fills the command maps of the browser and slide-show views. Both go through
 * RegisterImageCommandImpl for the image commands they share, then differ in the rest: the browser
 * view adds folder, tool, selection and account commands, while the slide show adds stepping,
 * playing and its panels. Commands keep a reference to their owner, either the view or its
 * application state.
 */
#include "mainframe/commands/view_command_tables.h"

#include "base/application_settings.h"
#include "mainframe/commands/filter_commands.h"
#include "mainframe/commands/flickr_commands.h"
#include "mainframe/commands/image_commands.h"
#include "mainframe/commands/selection_job_commands.h"
#include "mainframe/commands/show_task_command.h"
#include "mainframe/commands/slide_show_commands.h"
#include "mainframe/commands/tool_commands.h"
#include "mainframe/commands/view_file_commands.h"
#include "mainframe/views/normal_view.h"
#include "mainframe/views/slide_show_view.h"

template <class View>
void RegisterImageCommandImpl(CommandMap& map, View& view)
{
    RegisterImageCommands(map, view);
    RegisterViewFileCommands(map, view);
    RegisterFilterCommands(map, view);
    RegisterFlickrImageCommands(map, view.GetState());
}

// The template's body is visible only in this file, so these two lines emit the code that the
// header's extern declarations promise. Another view type used elsewhere needs its own pair.
template void RegisterImageCommandImpl<NormalView>(CommandMap&, NormalView&);
template void RegisterImageCommandImpl<SlideShowView>(CommandMap&, SlideShowView&);

void NormalView::RegisterCommands()
{
    // Folder, files and selection; view options, search and tags, panels,
    // capture and scanning.
    RegisterBrowserCommands(m_commands, *this);
    RegisterImageCommandImpl(m_commands, *this);
    // The batch tools.
    RegisterToolCommands(m_commands, *this);
    // The jobs that edit the selected files.
    RegisterSelectionJobCommands(m_commands, *this);
    // The photo service's account and picture of interest.
    RegisterFlickrBrowserCommands(m_commands, m_state);
}

void SlideShowView::RegisterCommands()
{
    m_commands.Register<CommandShowNextImage<SlideShowView>>(SlideShowCommand::NextImage, *this);
    m_commands.Register<CommandShowPreviousImage<SlideShowView>>(SlideShowCommand::PreviousImage, *this);
    m_commands.Register<CommandShowPlay<SlideShowView>>(SlideShowCommand::Play, *this);
    m_commands.Register<CommandShowPause<SlideShowView>>(SlideShowCommand::Pause, *this);
    m_commands.Register<CommandShowStop<SlideShowView>>(SlideShowCommand::Stop, *this);
    m_commands.Register<CommandShowInformation<SlideShowView>>(SlideShowCommand::Information, *this);
    // Unlike its neighbours, this command is owned by the application state, because it announces
    // the change through that state's event. The member pointer tells it which setting to flip.
    m_commands.Register<CommandShowTask>(CommandShowTask::kAdvancedImageDetails, m_state,
                                         &ApplicationSettings::ShowAdvancedImageDetails);
    RegisterImageCommandImpl(m_commands, *this);
}
