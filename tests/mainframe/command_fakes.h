// Commands and views that record what is done to them, for the command and
// view-switch tests.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "mainframe/commands/command.h"
#include "mainframe/views/view_base.h"

namespace QV::Test {

// A command that counts its calls (and how often its state was asked) and
// answers the states it is given; it counts its own deletion in `deleted`
// when given one.
class RecordingCommand : public QV::ICommand {
public:
    explicit RecordingCommand(int* deleted = nullptr) : m_deleted(deleted) {}
    ~RecordingCommand() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void Invoke() override { ++invoked; }
    bool IsChecked() override { return checked; }
    bool IsEnabled() override
    {
        ++asked;
        return enabled;
    }

    int invoked = 0;
    int asked = 0;
    bool checked = false;
    bool enabled = true;

private:
    int* m_deleted;
};

// A view that answers the bands it is given and records its activations.
class FakeView : public ViewBase {
public:
    explicit FakeView(std::set<UINT> bands = {}) : bands(std::move(bands)) {}

    wxWindow* Activate(wxWindow* parent) override
    {
        if (activationFails)
            throw std::runtime_error("the view cannot be shown");
        ++activated;
        activatedIn = parent;
        window = FakeWindow();
        return window;
    }
    void Deactivate() override { ++deactivated; }
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    bool ShowsBand(UINT bandId) override { return bands.count(bandId) != 0; }
    void Refresh() override { ++refreshed; }
    wxWindow* GetWindow() override { return window; }

    // A distinct window handle per view that nothing dereferences.
    wxWindow* FakeWindow() { return reinterpret_cast<wxWindow*>(&m_windowTag); }

    std::set<UINT> bands;
    wxWindow* window = nullptr;
    wxWindow* activatedIn = nullptr;
    int activated = 0;
    int deactivated = 0;
    int refreshed = 0;
    bool activationFails = false;

private:
    char m_windowTag = 0;
};

} // namespace QV::Test
