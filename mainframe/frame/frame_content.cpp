/*
 * Supplies the main window's panes in two variants, both putting a new folder tree over the
 * application state's folder document. One builds the thumbnail control itself; the other lets the
 * normal view make its window and asks that view for the control. The frame works with either
 * through FrameContent.
 */
#include "mainframe/frame/frame_content.h"

#include "browser/wx/folder_ctrl.h"
#include "browser/wx/folder_tree_view.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command_table.h"
#include "mainframe/views/normal_view.h"

namespace {

class DefaultFrameContent final : public FrameContent {
public:
    DefaultFrameContent(Coupling& coupling, ApplicationState& state) : m_coupling(coupling), m_state(state) {}

    wxWindow* CreateTreePane(wxWindow* parent) override { return new FolderTreeView(parent, m_state.GetFolderState()); }
    wxWindow* CreateViewPane(wxWindow* parent) override
    {
        m_folderCtrl = new CFolderCtrl(parent, &m_coupling, m_state.GetFolderState());
        m_folderCtrl->checkableCommand = IsCheckableCommand;
        // New images (pasted, captured, scanned) are saved in the program's formats.
        m_folderCtrl->SetImageLoaderRegistry(&m_state.GetImageLoaderRegistry());
        return m_folderCtrl;
    }
    // Null until CreateViewPane() has run, so callers test it first.
    CFolderCtrl* GetFolderCtrl() override { return m_folderCtrl; }
    // The thumbnail control keeps its own tick.
    void OnIdle() override {}

private:
    Coupling& m_coupling;
    ApplicationState& m_state;
    // Not owned: the parent window deletes the control, so this must not be used once the panes
    // are destroyed.
    CFolderCtrl* m_folderCtrl = nullptr;
};

class NormalViewContent final : public FrameContent {
public:
    NormalViewContent(ApplicationState& state, NormalView& view) : m_state(state), m_view(view) {}

    wxWindow* CreateTreePane(wxWindow* parent) override { return new FolderTreeView(parent, m_state.GetFolderState()); }
    wxWindow* CreateViewPane(wxWindow* parent) override { return m_view.Activate(parent); }
    CFolderCtrl* GetFolderCtrl() override { return m_view.GetFolderCtrl(); }
    // The frame's timer drives the active view's idle slot itself.
    void OnIdle() override {}

private:
    ApplicationState& m_state;
    // A plain reference that does not keep the view alive: the frame's destructor lets go of the
    // view before it resets the content, so cleanup added to this class must not touch it.
    NormalView& m_view;
};

} // namespace

std::unique_ptr<FrameContent> MakeNormalViewContent(ApplicationState& state, NormalView& view)
{
    return std::make_unique<NormalViewContent>(state, view);
}

std::unique_ptr<FrameContent> MakeDefaultFrameContent(Coupling& coupling, ApplicationState& state)
{
    return std::make_unique<DefaultFrameContent>(coupling, state);
}
