// "Generate HTML" (40061) of the web view: the gallery writer's wizard over
// the open folder with the view's gallery settings, modal over the main
// window; the tool reads and writes its own settings and goes with the run.
// The view gives GetState(), GetWebSettings() and GetDialogOwner(). UI thread only.
#pragma once

#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "web/wx/tool_web_pages.h"

namespace WebCommand {
constexpr UINT GenerateHTML = 40061;
} // namespace WebCommand

template <class View>
class CommandWebGenerateHTML : public CommandBase<View> {
public:
    using CommandBase<View>::CommandBase;
    void Invoke() override
    {
        ApplicationState& state = this->m_owner.GetState();
        RunWebGalleryWizard(this->m_owner.GetDialogOwner(), state.GetFolderState(), state.GetImageLoaderRegistry(),
                            &state.GetThumbnailCache(), this->m_owner.GetWebSettings());
    }
};
