/*
 * Runs an image state against the real toolkit windows: the save question, the save dialog, the
 * clipboard, the fade over a view and the checksum worker's answer. The fixture installs those
 * windows, and the tests drive the state and look at the dialogs, files, settings and events that
 * result. Modal dialogs are answered by expectation objects, so nothing waits for a user, while
 * work that ends later is awaited by running the event loop until a condition holds. The windows,
 * the posts and the application settings are global, so whatever a test changes there is put back.
 */
#include "browser/wx/image_state_windows_wx.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/weakref.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/wait_for.h"
#include "browser/wx/yes_no_dlg.h"
#include "imaging/wx/fade_in.h"
#include "formats/wx/image_file_dialog.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/base/wx/shared_clipboard.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Answers the save question with a button, after checking what it asks.
class ExpectSaveQuestion : public wxExpectModalBase<CYesNoDlg, ExpectSaveQuestion> {
public:
    ExpectSaveQuestion(int answer, std::wstring text) : m_answer(answer), m_text(std::move(text)) {}

protected:
    // The testing hook calls this in place of showing the dialog, and the returned value becomes
    // the result the caller gets from ShowModal.
    int OnInvoked(CYesNoDlg* dialog) const override
    {
        // A dialog that is never shown gets no init event of its own, so it is sent here before
        // the text and the preview are read.
        dialog->InitDialog();
        const auto* question = dynamic_cast<wxStaticText*>(dialog->FindWindow(CYesNoDlg::IDC_TEXT));
        EXPECT_NE(question, nullptr);
        // EXPECT_NE records a failure but goes on, so the pointer is guarded before its label is
        // read.
        if (question != nullptr) {
            EXPECT_EQ(question->GetLabelText().ToStdWstring(), m_text);
        }
        EXPECT_FALSE(dialog->GetPreview().Pages.empty()) << "a picture of the edited image";
        return m_answer;
    }

private:
    int m_answer;
    std::wstring m_text;
};

// The image state with the toolkit's windows installed instead of the fakes
// (and the checksum worker's posts with them: a picture shown starts it).
class ImageStateWindowsWxTest : public ::testing::Test {
protected:
    // The members, the state among them, are already built when this body runs. The destructor's
    // body runs before they are destroyed, so the windows and posts are taken out while the state
    // still exists.
    ImageStateWindowsWxTest() { InstallWxImageStateWindows(); }
    ~ImageStateWindowsWxTest() override
    {
        InstallImageStateWindows(nullptr);
        InstallContentChecksumPosts(nullptr);
    }

    // a.jpg open and edited once.
    void OpenAndEdit(const std::wstring& loaderName)
    {
        // The file gives the test bytes to compare after a save. Opening the image leaves it
        // unedited, and setting it again under "Negate" makes the edit whose label the save
        // question lists.
        fx::TestPicture{}.WriteTo(temp.path / "a.jpg");
        Image edited;
        edited.CreatePage(RECT{0, 0, 5, 4}, PixelFormat24);
        edited.LoaderName = loaderName;
        state.OpenImage(edited, temp.Wide("a.jpg"));
        state.SetImage(edited, L"Negate");
    }

    // Declaration order matters: the environment entry takes its folder from temp, and the state
    // takes references to the coupling and the registry, so it comes last and is destroyed first.
    fx::TempFolder temp;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeSteerableRegistry();
    fx::ImageStateCoupling coupling;
    fx::RecordingMessageBoxHost boxes;
    ImageState state{coupling, coupling, coupling, coupling, *registry};
};

// A picture shown from a file starts the checksum worker.
QV_SUITE_STARTS_THREADS(ImageStateWindowsWxTest);

TEST_F(ImageStateWindowsWxTest, TheSaveQuestionIsAnsweredInItsDialog)
{
    struct Case {
        const char* name;
        int answer;
        bool goOn;
        bool saved;
    };
    const Case cases[] = {
        {"Yes saves", IDYES, true, true},
        {"No discards", IDNO, true, false},
        {"Cancel stays", IDCANCEL, false, false},
        {"a dialog that cannot be made stays", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the file and opens it anew in each round, so that a save or a leftover edit from
        // the round before cannot decide this one.
        OpenAndEdit(fx::TestPictureLoader::kKey);
        const std::string before = fx::ReadText(temp.path / "a.jpg");
        bool goOn = false;
        wxTEST_DIALOG(goOn = state.QuerySaveChanges(),
                      ExpectSaveQuestion(c.answer, L"Save changes to 'a.jpg'?\n\nChanges: Negate."));
        EXPECT_EQ(goOn, c.goOn);
        EXPECT_EQ(fx::ReadText(temp.path / "a.jpg") != before, c.saved);
        // Going on and being saved are separate: after "No" the caller may go on, yet the file is
        // unchanged and the image still counts as edited. Only "Yes" clears the edit.
        EXPECT_EQ(state.IsEdited(), !c.saved);
    }
}

TEST_F(ImageStateWindowsWxTest, SavingAnImageWithoutAFormatOpensTheSaveDialog)
{
    // The program's own formats, which the dialog offers.
    const ImageLoaderRegistry builtIn;
    ImageState withFormats(coupling, coupling, coupling, coupling, builtIn);
    // No loader name is set here, unlike in OpenAndEdit, so Save has no format to write with and
    // must ask for one.
    Image edited;
    edited.CreatePage(RECT{0, 0, 5, 4}, PixelFormat24);
    withFormats.OpenImage(edited, temp.Wide("scan.xyz"));
    withFormats.SetImage(edited, L"Negate");

    // The expectation fills in copy.png but answers with Cancel, so Save has to return false
    // despite the path.
    wxTEST_DIALOG(EXPECT_FALSE(withFormats.Save()), wxExpectModal<wxFileDialog>(temp.Wide("copy.png"), wxID_CANCEL));
    // An assertion rather than an expectation, because the next line indexes the first box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, 0x4021u);
    EXPECT_TRUE(withFormats.IsEdited()) << "cancelling the dialog keeps the edits";
}

TEST_F(ImageStateWindowsWxTest, CopyPutsTheImageOnTheClipboard)
{
    // Declared first and so released last, after the locker below has closed the clipboard.
    const QV::Test::SharedClipboardLock clipboardLock;
    Image picture;
    picture.CreatePage(RECT{0, 0, 3, 2}, PixelFormat24);
    state.OpenImage(picture, L"/pictures/p.jpg");
    state.CopyToClipboard();
    // Opened only after the copy, so the test does not hold the clipboard while the state writes
    // to it. The locker offers just operator!, hence the double negation below.
    wxClipboardLocker clipboard;
    ASSERT_TRUE(!!clipboard);
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("image/png")));
    wxTheClipboard->Clear();
}

// The checksum worker's answers reach the state through the event loop: a
// rewrite that kept the file's size and times is found once the worker has
// read the file, and told then.
TEST_F(ImageStateWindowsWxTest, TheChecksumWorkersAnswerComesThroughTheEventLoop)
{
    namespace fs = std::filesystem;
    const fs::path file = temp.path / "a.jpg";
    fx::TestPicture{}.WriteTo(file);
    Image picture;
    picture.CreatePage(RECT{0, 0, 3, 2}, PixelFormat24);
    state.OpenImage(picture, temp.Wide("a.jpg"));
    // The first reading must be finished before the file is rewritten, or the worker could take
    // the new bytes as its starting point.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !state.IsReadingChecksum(); }));

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    fx::TestPicture theirs;
    theirs.width = 41;
    // Another change time than the file's last, whatever the clock's step.
    for (struct stat now = before; now.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                                   now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;) {
        // utimensat puts back the access and modification times but cannot set the change time,
        // which the system stamps from its own clock. If the clock has not stepped since the first
        // stat, the stamp comes out equal and the loop writes again.
        theirs.WriteTo(file);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
    }
    int found = 0;
    struct Counter {
        int* count;
        void On() { ++*count; }
    } counter{&found};
    state.ChangeOnDiskFound.Add(&counter, &Counter::On);
    // The first call cannot know the answer yet and reports Unchanged. The event then tells that
    // the worker is done, and the second call returns the result.
    EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Unchanged);
    EXPECT_TRUE(QV::Test::WaitFor([&] { return found == 1; }));
    EXPECT_EQ(state.TakeChangeOnDisk(), ImageState::DiskChange::Other);
    // The counter is local while the state belongs to the fixture and outlives it, so the listener
    // must be removed before the test returns.
    state.ChangeOnDiskFound.Remove(&counter);
}

TEST_F(ImageStateWindowsWxTest, ANewImageFadesInOverTheViewOnlyWithEffects)
{
    const bool savedEffects = g_Application.Settings().UseEffects;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "View");
    auto* view = new wxWindow(frame, wxID_ANY);
    view->Bind(wxEVT_PAINT, [view](wxPaintEvent&) {
        wxPaintDC dc(view);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    });
    frame->SetClientSize(wxSize(120, 80));
    frame->Show();
    ASSERT_TRUE(fx::WaitFor([&] { return view->IsShownOnScreen(); })) << "the view never showed";
    coupling.view = view;
    Image picture;
    picture.CreatePage(RECT{0, 0, 3, 2}, PixelFormat24);
    for (const bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects" : "no effects");
        // The setting has to be in place before the image is opened, since the fade is checked
        // straight after that call.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.UseEffects = effects; });
        state.OpenImage(picture, L"/pictures/p.jpg");
        EXPECT_EQ(IsFading(*view), effects);
        EXPECT_EQ(state.GetFilePath(), L"/pictures/p.jpg");
        // Waiting here keeps the first round's fade from being mistaken for one in the round
        // without effects, where the condition holds at once.
        EXPECT_TRUE(fx::WaitFor([&] { return !IsFading(*view); })) << "the fade never ended";
    }
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.UseEffects = savedEffects; });
    // Destroying a frame is deferred to the event loop; the weak reference turns null once it is
    // really deleted, so the window does not linger into the next test.
    const wxWeakRef<wxFrame> gone(frame);
    frame->Destroy();
    EXPECT_TRUE(fx::WaitFor([&] { return gone == nullptr; }));
}

} // namespace
