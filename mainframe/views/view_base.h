// A view as the main frame sees it: something it activates into the right
// pane of its splitter, deactivates, refreshes and asks which bands of the
// bar area stand while it is active. Each view carries the command map that
// the frame asks before its own while the view is active. UI thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class wxEvent;
class wxWindow;

// The bands of the bar area that a view can ask for.
namespace Band {
constexpr UINT MenuBar = 30000;
constexpr UINT AddressBar = 30003;
constexpr UINT MainToolbar = 30004;
constexpr UINT Logo = 30005;
constexpr UINT PrintToolbar = 30006;
constexpr UINT WebToolbar = 30012;
constexpr UINT SearchBox = 30013;
constexpr UINT DateBoxes = 30014;
constexpr UINT TagBox = 30015;
} // namespace Band

class ViewBase : public QV::Referenced {
public:
    // Shows the view in `parent` (its window made on the first activation);
    // the view's window.
    virtual wxWindow* Activate(wxWindow* parent) = 0;
    // Hides the view's window; another view becomes active.
    virtual void Deactivate() = 0;
    virtual bool CanActivate() = 0;
    // Each tick of the frame's 50 ms timer while the frame shows.
    virtual void OnIdle() = 0;
    // An event offered before it is dispatched; true when the view took it.
    virtual bool PreTranslateMessage(wxEvent&) { return false; }
    virtual bool ShowsBand(UINT bandId) = 0;
    // The system colours or the options changed.
    virtual void Refresh() = 0;
    // The image was recalculated: lay it out again, scaled afresh when `centre`.
    virtual void SetScale(bool /*centre*/) {}
    // The window that takes the keyboard focus (null before the first activation).
    virtual wxWindow* GetWindow() = 0;
    // Re-read the open folder or step on; `filesMoved` after the shown files
    // were moved away.
    virtual void RefreshFolder(bool /*filesMoved*/) {}
    // The view's files for the file operations: full paths, one per entry (a
    // name may itself hold a line feed).
    virtual std::vector<std::wstring> GetDescription() { return {}; }

    CommandMap& GetCommandMap() { return m_commands; }
    const CommandMap& GetCommandMap() const { return m_commands; }

protected:
    // Deletes the view's commands first, while the view they point at still stands.
    ~ViewBase() override { m_commands.Clear(); }

    CommandMap m_commands;
};

// Refreshes each of `views` whose window exists (system colours or options changed).
inline void RefreshViewsWithWindows(std::initializer_list<ViewBase*> views)
{
    for (ViewBase* view : views)
        if (view != nullptr && view->GetWindow() != nullptr)
            view->Refresh();
}
