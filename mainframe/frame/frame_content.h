// What the main window shows: the left pane of its splitter (the folder tree)
// and the active view beside it. The views and their switching replace the
// default content; until then the frame shows the thumbnail control.
#pragma once

#include <memory>

class wxWindow;
class CFolderCtrl;
class Coupling;
class ApplicationState;
class NormalView;

class FrameContent {
public:
    virtual ~FrameContent() = default;
    // The panes, made once as children of the frame's splitter. The tree
    // pane may be null (the pane then shows the workspace colour).
    virtual wxWindow* CreateTreePane(wxWindow* parent) = 0;
    virtual wxWindow* CreateViewPane(wxWindow* parent) = 0;
    // The thumbnail control the workers' notifications refresh; null for none.
    virtual CFolderCtrl* GetFolderCtrl() = 0;
    // The active view's idle slot, from the frame's timer.
    virtual void OnIdle() = 0;
};

// The folder tree and the thumbnail control, over the application state's folder document.
std::unique_ptr<FrameContent> MakeDefaultFrameContent(Coupling& coupling, ApplicationState& state);

// The folder tree beside the browser view, whose thumbnail control the
// workers' notifications refresh and whose idle slot the frame's timer drives.
std::unique_ptr<FrameContent> MakeNormalViewContent(ApplicationState& state, NormalView& view);
