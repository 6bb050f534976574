// The automation object through which a test script drives the main window:
// commands by their menu names, the open folder, the selection, a search, and
// whether background work (a search, an image load) still runs. It keeps no
// state and no reference to the window: each call acts on the one main frame
// (g_MainFrame) and does nothing while there is none. Served on the session
// bus by AutomationServer, which also answers WaitForIdle and TextSearch once
// IsIdle holds, without a nested loop.
#pragma once

#include <cstdint>
#include <string>

class CMainTestDriver {
public:
    // Posts the command whose menu text (without "&", cut at the tab) is
    // `name`, compared exactly; it runs after this call has returned. An
    // unknown name does nothing.
    void ExecCommand(const std::wstring& name);
    // The open folder's path (a URI for a location that is not a file path).
    std::wstring GetFolderPath();
    // Opens the path as CQuorvandale::OpenFolder does, without raising the
    // window; throws as it does when the path cannot be opened.
    void PutFolderPath(const std::wstring& path);
    // Selects the item of that name (any case); throws (std::runtime_error,
    // with the reason) when the open folder has none, leaving the selection.
    void Select(const std::wstring& name);
    int32_t GetItemCount();
    // Empties the open folder and searches it and its sub-folders for the
    // text alone (every other criterion off); the caller then waits for IsIdle.
    void TextSearch(const std::wstring& text);
    // Stops the thumbnail pass and reads the open folder again, sorted anew.
    void RefreshFolder();
    // The path of the image the image document holds; empty for none.
    std::wstring GetImageFileName();

    // No search runs and no image is being loaded. Thumbnail passes that are
    // not searches are not waited for.
    static bool IsIdle();
};
