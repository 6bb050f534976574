#include "base/wx/when_shown.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include <wx/app.h>
#include <wx/dialog.h>

#include "base/message_box.h"

namespace {

using QV::Test::DialogStep;
using QV::Test::WhenShown;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

// What the dialog's modal loop answered; outside the checked statements, which
// may not reach the test's own variables.
int g_answer = 0;

TEST(WhenShown, TheStepRunsInsideTheModalLoopAndItsAnswerEndsIt)
{
    wxDialog dialog(nullptr, wxID_ANY, "Step");
    bool wasModal = false;
    const WhenShown shown(dialog, [&] {
        wasModal = dialog.IsModal();
        dialog.EndModal(IDOK);
    });
    EXPECT_EQ(dialog.ShowModal(), IDOK);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(shown.HasRun());
}

// The step waits for what the test waits for, however long the toolkit takes.
TEST(WhenShown, TheStepWaitsUntilTheDialogIsReady)
{
    wxDialog dialog(nullptr, wxID_ANY, "Ready");
    int looks = 0;
    int looksWhenRun = 0;
    const WhenShown shown(dialog, [&] {
        looksWhenRun = looks;
        dialog.EndModal(IDOK);
    }, [&] { return ++looks == 5; });
    EXPECT_EQ(dialog.ShowModal(), IDOK);
    EXPECT_EQ(looksWhenRun, 5);
}

// An answer the toolkit carries out later (as the chooser's "accept") is
// waited for, not cut short by a Cancel.
TEST(WhenShown, AnAnswerGivenAfterTheStepIsWaitedFor)
{
    wxDialog dialog(nullptr, wxID_ANY, "Later");
    const WhenShown shown(dialog, [&] { wxTheApp->CallAfter([&] { dialog.EndModal(IDOK); }); });
    EXPECT_EQ(dialog.ShowModal(), IDOK);
}

// A failed check, or a throw, ends the step early: the dialog closes as by
// Cancel, and the test reports what failed instead of hanging.
TEST(WhenShown, AFailedStepClosesItsDialogAndReportsWhy)
{
    EXPECT_FATAL_FAILURE(
        {
            wxDialog dialog(nullptr, wxID_ANY, "Fails");
            const WhenShown shown(dialog, [&] {
                ASSERT_TRUE(false) << "the failed check";
                dialog.EndModal(IDOK);
            });
            g_answer = dialog.ShowModal();
        },
        "the failed check");
    EXPECT_EQ(g_answer, IDCANCEL);

    EXPECT_NONFATAL_FAILURE(
        {
            wxDialog dialog(nullptr, wxID_ANY, "Throws");
            const WhenShown shown([] { throw std::runtime_error("no such control"); });
            g_answer = dialog.ShowModal();
        },
        "the step threw: no such control");
    EXPECT_EQ(g_answer, IDCANCEL);
}

TEST(WhenShown, ADialogThatNeverGetsReadyIsClosedAtTheLimit)
{
    EXPECT_NONFATAL_FAILURE(
        {
            wxDialog dialog(nullptr, wxID_ANY, "Never ready");
            const auto step = DialogStep::Start([&] { return dialog.IsModal() ? &dialog : nullptr; },
                                                [] { return false; }, [&](wxDialog&) { dialog.EndModal(IDOK); },
                                                "the chosen folder", DialogStep::Open::WaitForEnd,
                                                std::chrono::milliseconds(100));
            g_answer = dialog.ShowModal();
            step->Cancel();
        },
        "the dialog never showed the chosen folder");
    EXPECT_EQ(g_answer, IDCANCEL);
}

// The step of the next dialog to show: not one that was open already.
TEST(WhenShown, WithoutADialogTheStepIsForTheNextOneToShow)
{
    wxDialog outer(nullptr, wxID_ANY, "Outer");
    wxDialog inner(&outer, wxID_ANY, "Inner");
    wxDialog* stepFor = nullptr;
    std::unique_ptr<WhenShown> onInner;
    const WhenShown onOuter(outer, [&] {
        onInner = std::make_unique<WhenShown>([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
                    stepFor = dialog;
            inner.EndModal(IDOK);
        });
        EXPECT_EQ(inner.ShowModal(), IDOK);
        outer.EndModal(IDOK);
    });
    EXPECT_EQ(outer.ShowModal(), IDOK);
    EXPECT_EQ(stepFor, &inner);
}

} // namespace
