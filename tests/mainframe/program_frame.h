// The main window with the program's own content, for the window tests.
#pragma once

#include <memory>
#include <string>

#include <wx/weakref.h>

#include "base/wx/wait_for.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/frame/main_frame.h"

namespace QV::Test {

// The browser view with its image pane and thumbnail control, over an
// application state without image loaders whose thumbnail cache is `cache`;
// its window is not made yet.
inline CMainFrame* NewProgramFrame(const std::wstring& cache)
{
    return new CMainFrame(std::wstring(), false, [cache](Coupling& owner) {
        return std::make_unique<ApplicationState>(
            owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), cache);
    });
}

// Closes the window, if it is still there, and waits until it is gone; false
// when it outlived the wait.
inline bool CloseFrame(wxWeakRef<CMainFrame>& frame)
{
    if (!frame)
        return true;
    frame->Close(true);
    return WaitFor([&] { return !frame; });
}

} // namespace QV::Test
