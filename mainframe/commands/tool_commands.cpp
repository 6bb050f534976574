#include "mainframe/commands/tool_commands.h"

#include <wx/splitter.h>

#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/views/normal_view.h"
#include "tools/wx/tool_convert_page.h"
#include "tools/wx/tool_resize_page.h"

namespace {

// One tool's wizard: `RunWizard` shows it with the tool's settings.
template <class Tool, int (*RunWizard)(Tool&, wxWindow*)>
class CommandTool : public CommandBase<NormalView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        ApplicationState& state = m_owner.GetState();
        Tool tool(state.GetFolderState(), state.GetImageLoaderRegistry());
        RunWizard(tool, wxGetTopLevelParent(m_owner.GetSplitter()));
    }
};

} // namespace

void RegisterToolCommands(CommandMap& map, NormalView& view)
{
    map.Register<CommandTool<CToolConvert, DoModalConvert>>(ToolCommand::Convert, view);
    map.Register<CommandTool<CToolResize, DoModalResize>>(ToolCommand::Resize, view);
}
