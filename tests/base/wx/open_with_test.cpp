// "Open With..." over a desktop entry of the test's own whose program records
// the argument it was started with.
#include "base/wx/open_with.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "base/file_fixtures.h"
#include "base/wx/wait_for.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one starts with its own folder, no
// "launched" file and an empty `asked`.
class OpenWithTest : public ::testing::Test {
protected:
    OpenWithTest()
    {
        // Written under another name and then renamed, so that a reader never sees half of it.
        const fs::path script = temp.path / "record.sh";
        // printf with '%s' writes the argument byte for byte and adds no line feed, so the record
        // can be compared with the file name exactly.
        QV::Test::WriteText(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + temp.Native("launched.part") + "\" && mv \"" +
                                        temp.Native("launched.part") + "\" \"" + temp.Native("launched") + "\"\n");
        // The desktop entry's Exec line starts the script directly, which needs the execute
        // permission.
        fs::permissions(script, fs::perms::owner_all);
        QV::Test::WriteText(temp.path / "recorder.desktop",
                            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + script.string() + "\" %f\n");
    }

    // A chooser that records what it was asked about and answers `answer`.
    QV::ApplicationChooser Chooser(std::optional<std::string> answer)
    {
        // The path is recorded even when the answer is nullopt. The lambda holds `this`, so it
        // must not be called after the fixture is gone.
        return [this, answer](wxWindow*, const std::wstring& path) {
            asked.push_back(path);
            return answer;
        };
    }

    QV::Test::TempFolder temp;
    std::vector<std::wstring> asked;
};

TEST_F(OpenWithTest, TheChosenApplicationGetsTheFileWhoseNameHoldsALineFeed)
{
    // The name holds a line feed and a UTF-8 letter, so it arrives whole only if no step splits at
    // lines or changes the encoding.
    const std::string name = temp.Native("two\nlines k\xc3\xb6ln.png");
    QV::Test::WriteText(name, "picture");
    const std::wstring path = QV::Platform::FileNameToWide(name);
    ASSERT_TRUE(QV::OpenWith(nullptr, path, Chooser(temp.Native("recorder.desktop"))));
    EXPECT_EQ(asked, std::vector<std::wstring>{path});
    // A true result does not mean that the program has finished, hence the wait for its record.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return fs::exists(temp.path / "launched"); })) << "the program never ran";
    EXPECT_EQ(QV::Test::ReadText(temp.path / "launched"), name);
}

TEST_F(OpenWithTest, NothingStartsWhenTheChooserIsCancelledOrTheApplicationIsUnknown)
{
    const std::string name = temp.Native("a.png");
    QV::Test::WriteText(name, "picture");
    const std::wstring path = QV::Platform::FileNameToWide(name);
    EXPECT_FALSE(QV::OpenWith(nullptr, path, Chooser(std::nullopt)));
    // The first call stands for a cancelled chooser, the second for an answer that names no
    // application. Both must ask the chooser, which the count of 2 below checks.
    EXPECT_FALSE(QV::OpenWith(nullptr, path, Chooser("no-such-application-quorvandale-test.desktop")));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(fs::exists(temp.path / "launched"));
}

// Answers the first shown application chooser with `response`; stays until one shows.
gboolean AnswerChooser(gpointer seen)
{
    GList* windows = gtk_window_list_toplevels();
    bool answered = false;
    for (GList* window = windows; window != nullptr && !answered; window = window->next)
        if (GTK_IS_APP_CHOOSER_DIALOG(window->data) && gtk_widget_get_mapped(GTK_WIDGET(window->data))) {
            // The response sent is fixed to cancel; the function's argument is only the flag that
            // reports success. The loop stops after it, since answering may destroy windows that
            // the list still names.
            gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
            answered = true;
        }
    // Only the list belongs to the caller, not the windows in it.
    g_list_free(windows);
    *static_cast<bool*>(seen) = answered;
    return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_F(OpenWithTest, TheDesktopsChooserShowsForTheFileAndCancelChoosesNothing)
{
    const std::string name = temp.Native("a.png");
    QV::Test::WriteText(name, "picture");
    bool seen = false;
    // Set up before the chooser is called, because that call returns only once its dialog has been
    // answered.
    g_timeout_add(10, AnswerChooser, &seen);
    EXPECT_EQ(QV::AppChooserDialog()(nullptr, QV::Platform::FileNameToWide(name)), std::nullopt);
    EXPECT_TRUE(seen);
}

} // namespace
