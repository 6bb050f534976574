/*
 * One command template serves the three batch tools: the tool type it is instantiated with selects
 * the RunWizard overload, and that overload opens the matching modal dialog. No tool object exists
 * until its command is invoked.
 */
#include "mainframe/commands/tool_commands.h"

#include <wx/splitter.h>

#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/views/normal_view.h"
#include "tools/wx/tool_convert_page.h"
#include "tools/wx/tool_jpeg_pages.h"
#include "tools/wx/tool_resize_page.h"

namespace {

// Each tool's wizard with its own pages.
int RunWizard(CToolConvert& tool, wxWindow* parent) { return DoModalConvert(tool, parent); }
int RunWizard(CToolResize& tool, wxWindow* parent) { return DoModalResize(tool, parent); }
int RunWizard(CToolJpeg& tool, wxWindow* parent) { return DoModalJpeg(tool, parent); }

// A tool built over the open folder for one run of its wizard.
template <class View, class Tool>
class CommandTool : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    void Invoke() override
    {
        ApplicationState& state = this->m_owner.GetState();
        // A local is enough because the modal wizard, which takes the tool by reference, returns
        // before this call ends.
        Tool tool(state.GetFolderState(), state.GetImageLoaderRegistry());
        // The dialog's parent is found by climbing from the view's splitter to its top-level
        // window.
        RunWizard(tool, wxGetTopLevelParent(this->m_owner.GetSplitter()));
    }
};

} // namespace

void RegisterToolCommands(CommandMap& map, NormalView& view)
{
    map.Register<CommandTool<NormalView, CToolConvert>>(ToolCommand::Convert, view);
    map.Register<CommandTool<NormalView, CToolResize>>(ToolCommand::Resize, view);
    map.Register<CommandTool<NormalView, CToolJpeg>>(ToolCommand::Jpeg, view);
}
