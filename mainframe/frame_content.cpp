/*
 * Supplies the frame's default content: no tree pane, and a folder control as the view pane, built
 * on the coupling and state, which are held by reference and must outlive it.
 */
#include "mainframe/frame_content.h"

#include "browser/wx/folder_ctrl.h"
#include "mainframe/application_state.h"

namespace {

class DefaultFrameContent final : public FrameContent {
public:
    DefaultFrameContent(Coupling& coupling, ApplicationState& state) : m_coupling(coupling), m_state(state) {}

    wxWindow* CreateTreePane(wxWindow*) override { return nullptr; }
    wxWindow* CreateViewPane(wxWindow* parent) override
    {
        m_folderCtrl = new CFolderCtrl(parent, &m_coupling, m_state.GetFolderState());
        return m_folderCtrl;
    }
    // Null until CreateViewPane has run; a second run would replace the pointer with the newer
    // control.
    CFolderCtrl* GetFolderCtrl() override { return m_folderCtrl; }
    // The thumbnail control keeps its own tick.
    void OnIdle() override {}

private:
    Coupling& m_coupling;
    ApplicationState& m_state;
    CFolderCtrl* m_folderCtrl = nullptr;
};

} // namespace

std::unique_ptr<FrameContent> MakeDefaultFrameContent(Coupling& coupling, ApplicationState& state)
{
    return std::make_unique<DefaultFrameContent>(coupling, state);
}
