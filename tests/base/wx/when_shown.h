// Runs a test's step inside a dialog's modal loop: the toolkit's timers run in
// any event loop, so a timer looks for the dialog until it shows and shows
// what the test waits for (a chooser's folder, a control's value), then runs
// the step. A dialog is never answered after a fixed delay: on a loaded
// machine the toolkit may not have got that far yet.
//
// A step that fails (an ASSERT returning early, an exception), a dialog that
// never gets ready, and one that stays open after its step longer than the
// limit, end with the dialog closed as by Cancel, so that the test goes on to
// report what failed instead of hanging until ctest's time-out.
#pragma once

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "base/message_box.h"
#include "base/wx/wait_for.h"

namespace QV::Test {

// One step waiting for its dialog; owns itself until it has run or given up,
// so that a step left waiting by a test that ended stops at the next test.
class DialogStep {
public:
    using Find = std::function<wxDialog*()>;
    using Ready = std::function<bool()>;
    using Step = std::function<void(wxDialog&)>;
    // What follows a step that went well and left its dialog open: waiting for
    // the dialog to end (answers that the toolkit carries out asynchronously,
    // as the file chooser's "accept"), or Cancel at once.
    enum class Open { WaitForEnd, Cancel };

    static std::shared_ptr<DialogStep> Start(Find find, Ready ready, Step step, std::string waitsFor,
                                             Open open = Open::WaitForEnd, std::chrono::milliseconds limit = kWaitLimit)
    {
        std::shared_ptr<DialogStep> started(
            new DialogStep(std::move(find), std::move(ready), std::move(step), std::move(waitsFor), open, limit));
        started->m_self = started;
        started->m_timer.Start(10);
        return started;
    }

    // Stops waiting; a step that has not run does not run.
    void Cancel()
    {
        m_timer.Stop();
        m_drawn.reset();
        m_self.reset();
    }
    bool HasRun() const { return m_ran; }

    // The newest modal dialog that `before` does not hold.
    static wxDialog* NewModalDialog(const std::vector<wxWindow*>& before)
    {
        wxDialog* newest = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog != nullptr && dialog->IsModal() && std::find(before.begin(), before.end(), window) == before.end())
                newest = dialog;
        }
        return newest;
    }
    static std::vector<wxWindow*> ModalDialogs()
    {
        std::vector<wxWindow*> modal;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
                modal.push_back(window);
        return modal;
    }

private:
    DialogStep(Find find, Ready ready, Step step, std::string waitsFor, Open open, std::chrono::milliseconds limit)
        : m_find(std::move(find)), m_ready(std::move(ready)), m_step(std::move(step)), m_waitsFor(std::move(waitsFor)),
          m_open(open), m_limit(limit), m_end(std::chrono::steady_clock::now() + limit),
          m_test(::testing::UnitTest::GetInstance()->current_test_info())
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    }

    void Look()
    {
        // A step of a test that has ended: its dialog will not come.
        if (::testing::UnitTest::GetInstance()->current_test_info() != m_test)
            return Finish();
        const bool late = std::chrono::steady_clock::now() > m_end;
        if (m_ran)
            return LookForEnd(late);
        wxDialog* dialog = m_find();
        if (dialog == nullptr) {
            if (late) {
                ADD_FAILURE() << "no dialog showed within " << m_limit.count() << " ms";
                Finish();
            }
            return;
        }
        // Modal, but maybe not yet on the screen with its size and layout:
        // ready once it has painted.
        if (m_drawn == nullptr || m_drawnDialog != dialog) {
            m_drawn = std::make_unique<DrawWatch>(*dialog);
            m_drawnDialog = dialog;
            dialog->Refresh();
        }
        if (m_drawn->Count() == 0 || (m_ready && !m_ready())) {
            if (late) {
                ADD_FAILURE() << "the dialog never showed " << m_waitsFor << " within " << m_limit.count()
                              << " ms: closed";
                Finish();
                dialog->EndModal(IDCANCEL);
            }
            return;
        }
        // Stopped while the step runs, which may run event loops of its own.
        m_timer.Stop();
        m_drawn.reset();
        m_ran = true;
        m_dialog = dialog;
        const bool failed = RunStep(*dialog);
        if (m_dialog == nullptr || !m_dialog->IsModal())
            return Finish();
        if (failed || m_open == Open::Cancel) {
            Finish();
            m_dialog->EndModal(IDCANCEL);
            return;
        }
        m_end = std::chrono::steady_clock::now() + m_limit;
        m_timer.Start(10);
    }

    // After a step that went well: the dialog's answer is on its way.
    void LookForEnd(bool late)
    {
        if (m_dialog == nullptr || !m_dialog->IsModal())
            return Finish();
        if (late) {
            ADD_FAILURE() << "the dialog stayed open " << m_limit.count() << " ms after the step: closed";
            Finish();
            m_dialog->EndModal(IDCANCEL);
        }
    }

    // True when the step ended early: a fatal check (ASSERT) failed in it,
    // or it threw. A failed EXPECT lets the step go on to its answer.
    bool RunStep(wxDialog& dialog)
    {
        // Sees the failures of the step's thread, also where a test of this
        // harness checks them itself, and passes them on.
        const ::testing::internal::HasNewFatalFailureHelper fatal;
        try {
            m_step(dialog);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the step threw: " << error.what();
            return true;
        } catch (...) {
            ADD_FAILURE() << "the step threw something that is not a std::exception";
            return true;
        }
        return fatal.has_new_fatal_failure();
    }

    // Lets go of itself once the timer's handler has returned.
    void Finish()
    {
        m_timer.Stop();
        m_drawn.reset();
        if (m_self)
            wxTheApp->CallAfter([self = std::move(m_self)] {});
    }

    Find m_find;
    Ready m_ready;
    Step m_step;
    std::string m_waitsFor;
    Open m_open;
    std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::time_point m_end;
    const ::testing::TestInfo* m_test;
    bool m_ran = false;
    // The paints of the dialog found, while the step waits for it.
    std::unique_ptr<DrawWatch> m_drawn;
    const wxDialog* m_drawnDialog = nullptr;
    // Gone when the test destroys the dialog after its modal loop.
    wxWeakRef<wxDialog> m_dialog;
    std::shared_ptr<DialogStep> m_self;
    wxTimer m_timer;
};

// A step for the next dialog to show modally (one that was not showing when
// this was made), or for the dialog given. Lives on the test's stack: when it
// goes, a step that has not run never will.
class WhenShown {
public:
    // `ready`, when given, is what the dialog must show before the step runs;
    // `waitsFor` names it in the failure when it never does.
    explicit WhenShown(std::function<void()> step, std::function<bool()> ready = nullptr,
                       std::string waitsFor = "what the test waits for")
        : m_step(DialogStep::Start([before = DialogStep::ModalDialogs()] { return DialogStep::NewModalDialog(before); },
                                   std::move(ready), [step = std::move(step)](wxDialog&) { step(); },
                                   std::move(waitsFor)))
    {
    }
    WhenShown(wxDialog& dialog, std::function<void()> step, std::function<bool()> ready = nullptr,
              std::string waitsFor = "what the test waits for")
        : m_step(DialogStep::Start([&dialog] { return dialog.IsModal() ? &dialog : nullptr; }, std::move(ready),
                                   [step = std::move(step)](wxDialog&) { step(); }, std::move(waitsFor)))
    {
    }
    ~WhenShown() { m_step->Cancel(); }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    bool HasRun() const { return m_step->HasRun(); }

private:
    std::shared_ptr<DialogStep> m_step;
};

} // namespace QV::Test
