// Printing the folder through stand-ins for GTK's dialogs: the print dialog
// stand-in prints the pages it is told into a PDF file, as GTK's "Print to
// File" would, and the page setup stand-in answers an orientation.
#include "tools/wx/folder_printer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/frame.h>
#include <wx/print.h>

#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "base/tool_output.h"
#include "platform/wx/printers.h"
#include "tools/print_folder_fixture.h"
#include "tools/wx/pdf_printer.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Stands in for both dialogs: it notes what the printer code offers, then answers from the fields
// a test has set. The notes are taken before the confirm check, so a cancelled dialog is recorded
// too.
class FakePrintDialogs final : public IPrintDialogs {
public:
    bool HasPrinter() override { return hasPrinter; }

    PrintDialogResult Print(wxWindow*, wxPrintDialogData& data, wxPrintout& printout) override
    {
        ++prints;
        offered = {data.GetMinPage(), data.GetMaxPage(), data.GetFromPage(), data.GetToPage()};
        if (!confirm)
            return PrintDialogResult::NotPrinted;
        // Needed by the call only; what it records is dropped on return.
        fx::RecordingStatus status;
        return PrintToPdf(printout, data.GetPrintData(), pdf, status, from, to) ? PrintDialogResult::Printed
                                                                               : PrintDialogResult::NotPrinted;
    }

    bool PageSetup(wxWindow*, wxPageSetupDialogData& data) override
    {
        ++setups;
        // Read before the answer is stored below, which overwrites the same field.
        offeredOrientation = data.GetPrintData().GetOrientation();
        // Leaves the data untouched, as a cancelled dialog would.
        if (!confirm)
            return false;
        data.GetPrintData().SetOrientation(orientation);
        return true;
    }

    // What the user has and does.
    bool hasPrinter = true;
    // One switch for both dialogs: false cancels printing and page setup alike.
    bool confirm = true;
    int from = 0;  // 0 and 0: every page offered
    int to = 0;
    wxPrintOrientation orientation = wxLANDSCAPE;
    std::wstring pdf;
    // What the dialogs were given.
    int prints = 0;
    int setups = 0;
    std::array<int, 4> offered{};  // min, max, from, to
    wxPrintOrientation offeredOrientation = wxPORTRAIT;
};

class CFolderPrinterTest : public fx::PrintFolderFixture {
protected:
    // The PDF goes into the fixture's temporary folder, where tests check whether it exists.
    CFolderPrinterTest() { dialogs.pdf = temp.Wide("printed.pdf"); }

    // Every item's file a picture that loads.
    void MakeReadableFolder(int count)
    {
        // Creates the items first; the loop then overwrites their files by name, image01.jpg
        // onwards. The names must match those MakeFolder gives, or the items would keep files that
        // do not load.
        MakeFolder(count);
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "image%02d.jpg", i);
            // The bytes are a BMP under a .jpg name, so the tests rely on loading going by content
            // rather than extension.
            fx::WriteText(folder / name, fx::BmpFile(30, 20, fx::kBluePixel));
        }
    }
    std::optional<std::string> PrintedText() const
    {
        // The closing "-" makes pdftotext write to standard output instead of a file. An empty
        // result is taken by the caller to mean that the tool is not installed.
        return fx::ToolOutput("pdftotext '" + temp.Native("printed.pdf") + "' -");
    }

    fx::RecordingMessageBoxHost boxes;
    // Declared before the printer, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    FakePrintDialogs dialogs;
    CFolderPrinter printer{job, dialogs};
};

TEST_F(CFolderPrinterTest, WithoutAPrinterBothCommandsShowTheErrorAndNothingElse)
{
    MakeFolder(3);
    dialogs.hasPrinter = false;
    printer.Print(nullptr);
    printer.PageSetup(nullptr);
    // Both counts start at 0 and only go up, so a sum of 0 means neither dialog was opened.
    EXPECT_EQ(dialogs.prints + dialogs.setups, 0);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const MessageBoxParams& box : boxes.shown) {
        EXPECT_EQ(box.text, L"Print operation failed, no printer may be installed.\n\nYou can install a new printer "
                            L"from your computers Control Panel.");
        EXPECT_EQ(box.style, MB_ICONHAND | MB_HELP);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path / "printed.pdf"));
}

TEST_F(CFolderPrinterTest, TheDialogOffersEveryPageAndOnlyTheChosenOnesArePrintedFromTheFiles)
{
    // 25 images fill three pages in the fixture's layout, which is where the 3 in the expected
    // range and page texts comes from.
    MakeReadableFolder(25);
    dialogs.from = 2;
    dialogs.to = 3;
    printer.Print(nullptr);
    // Minimum 1, maximum 3, and a preset range of 1 to 3: the dialog opens with the whole job
    // chosen.
    EXPECT_EQ(dialogs.offered, (std::array<int, 4>{1, 3, 1, 3}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(job.LoadFullImages) << "only while printing";
    // Read after the checks that need no outside tool, so those still count where the test is
    // skipped.
    const auto text = PrintedText();
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The total stays 3 although two pages are printed: the footer numbers pages within the job,
    // not within the chosen range.
    EXPECT_EQ(text->find("Page 1 of 3"), std::string::npos) << *text;
    EXPECT_NE(text->find("Page 2 of 3"), std::string::npos) << *text;
    EXPECT_NE(text->find("Page 3 of 3"), std::string::npos) << *text;
}

TEST_F(CFolderPrinterTest, APrintedFileThatCannotBeReadStopsThePrintingWithItsError)
{
    // The files hold no picture, though their thumbnails draw.
    MakeFolder(2);
    // The dialog is confirmed here, so the failure comes while the pages are printed, when the
    // full files are loaded.
    printer.Print(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Failed to load, possibly not an image or unsupported image type");
    // No partly written PDF may stay behind, and the check below wants the full-image setting back
    // off after a failure as well as after a success.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "printed.pdf"));
    EXPECT_FALSE(job.LoadFullImages);
}

TEST_F(CFolderPrinterTest, NothingToPrintOpensNoDialogAndSaysWhy)
{
    const struct {
        const char* name;
        int files;
        bool selectedOnly;
        const wchar_t* told;
    } cases[] = {
        {"none selected",
         3,
         true,
         L"Nothing was printed: no image is selected, and the print options print the selected images only "
         L"(\"Selected Images Only\")."},
        {"no image", 0, false, L"Nothing was printed: the folder holds no images."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder(c.files);
        job.PrintSelected = c.selectedOnly;
        // The host is shared by all cases, so the previous message has to go before the next is
        // counted.
        boxes.shown.clear();
        printer.Print(nullptr);
        // Never reset between the cases, so it also shows that no earlier case opened the dialog.
        EXPECT_EQ(dialogs.prints, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.told);
        EXPECT_FALSE(std::filesystem::exists(temp.path / "printed.pdf"));
    }
    // One selected image is something to print.
    MakeReadableFolder(3);
    // Set again because the last case left it false, which would print all three images and prove
    // nothing about the selection.
    job.PrintSelected = true;
    // Selects one item and clears the others.
    ForEachItem([](int i, FolderItem& item) { item.Select(i == 1); });
    boxes.shown.clear();
    printer.Print(nullptr);
    // The first dialog of the whole test: the two refused cases added nothing to the count.
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(temp.path / "printed.pdf"));
}

TEST_F(CFolderPrinterTest, PageSetupTurnsTheSheetAndACancelChangesNothing)
{
    MakeFolder(4);
    // The sides differ from the top and bottom, so margins swapped along with the sheet would show
    // in the check of the top one below.
    job.PrintMargin = RECT{500, 750, 500, 750};
    dialogs.confirm = false;
    printer.PageSetup(nullptr);
    EXPECT_FALSE(job.PrintLandscape);
    // Taller than wide: the page is still upright after the cancel.
    EXPECT_LT(job.GetPageRect().right, job.GetPageRect().bottom);

    dialogs.confirm = true;
    printer.PageSetup(nullptr);
    EXPECT_EQ(dialogs.offeredOrientation, wxPORTRAIT);
    EXPECT_TRUE(job.PrintLandscape);
    EXPECT_GT(job.GetPageRect().right, job.GetPageRect().bottom) << "laid out for the turned sheet";
    EXPECT_EQ(job.PrintMargin.top, 750) << "GTK's page setup edits no margins";

    // Turning back shows that the dialog starts from the landscape stored by the previous call,
    // not from a fixed default.
    dialogs.orientation = wxPORTRAIT;
    printer.PageSetup(nullptr);
    EXPECT_EQ(dialogs.offeredOrientation, wxLANDSCAPE) << "the dialog opens on the job's orientation";
    EXPECT_FALSE(job.PrintLandscape);
    EXPECT_EQ(dialogs.prints, 0);
}

// Presses "Preview" in GTK's print dialog once it shows (a preview needs no
// printer chosen).
struct PreviewPress {
    // Tells the test that the dialog really appeared; without it the later checks would pass for a
    // preview that was never asked for.
    bool pressed = false;
    // True once the timer has ended itself, in which case the test must not remove it again.
    bool answered = false;

    // Timer callback, run by the main loop while the print dialog is open. It looks through the
    // top-level windows and asks to be called again until it finds the dialog.
    static gboolean Look(gpointer self)
    {
        auto& press = *static_cast<PreviewPress*>(self);
        GList* windows = gtk_window_list_toplevels();
        bool done = false;
        for (GList* window = windows; window != nullptr && !done; window = window->next) {
            // A dialog can be listed before it is on screen, so one not yet mapped is left for a
            // later tick.
            if (!GTK_IS_PRINT_UNIX_DIALOG(window->data) || !gtk_widget_get_mapped(GTK_WIDGET(window->data)))
                continue;
            press.pressed = true;
            // APPLY is the response GTK's print dialog gives for its Preview button.
            gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_APPLY);
            done = true;
        }
        // Frees the list only; the windows in it belong to GTK.
        g_list_free(windows);
        press.answered = done;
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
};

// The files GTK's own preview leaves in the temporary folder.
std::set<std::string> PreviewFiles()
{
    std::set<std::string> found;
    // With an error code the iterator does not throw on a folder that cannot be opened; the loop
    // is skipped and the set stays empty.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_get_tmp_dir(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("preview", 0) == 0 && entry.path().extension() == ".pdf")
            found.insert(name);
    }
    return found;
}

// GTK's preview without its previewer would write the pages into a PDF file,
// fail to show it and leave the file; the print is ended instead, nothing is
// written, and the user is sent to the print view.
TEST_F(CFolderPrinterTest, GtksPreviewWithoutAPreviewerLeavesNoFileAndSaysSo)
{
    if (!QV::Platform::HasPrinter())
        GTEST_SKIP() << "GTK lists no printer, not even its \"Print to File\"";
    MakeReadableFolder(2);
    GtkSettings* settings = gtk_settings_get_default();
    gchar* command = nullptr;
    // Returns a newly allocated string, kept to restore the setting and freed after that.
    g_object_get(settings, "gtk-print-preview-command", &command, nullptr);
    // The settings object is shared by the whole process, so the change would reach later tests if
    // it were not undone.
    g_object_set(settings, "gtk-print-preview-command", "qv-no-such-previewer --preview %f", nullptr);
    // Files from earlier previews may already be there, so the test compares before and after
    // instead of expecting none.
    const std::set<std::string> before = PreviewFiles();

    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "print");
    owner->Show();
    const std::unique_ptr<IPrintDialogs> gtk = MakeGtkPrintDialogs();
    CFolderPrinter gtkPrinter(job, *gtk);
    PreviewPress press;
    // Started before Print, which does not return until the dialog is answered. The timer holds a
    // pointer to "press", so it must be gone before this function ends.
    const guint look = g_timeout_add(50, &PreviewPress::Look, &press);
    gtkPrinter.Print(owner);
    // A source that returned G_SOURCE_REMOVE no longer exists, and removing its id again would
    // make GLib complain.
    if (!press.answered)
        g_source_remove(look);
    owner->Destroy();
    // Restored ahead of the checks, because a failing ASSERT leaves the function at once and would
    // skip it.
    g_object_set(settings, "gtk-print-preview-command", command, nullptr);
    g_free(command);

    ASSERT_TRUE(press.pressed);
    EXPECT_EQ(PreviewFiles(), before);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"Nothing was printed: the desktop has no print previewer (\"qv-no-such-previewer\" is not installed). "
              L"The print view shows the pages as they will print, on the paper chosen in the print dialog.");
    EXPECT_FALSE(job.LoadFullImages);
}

} // namespace
