/*
 * Tests the e-mail options dialog by itself and then the whole command that mails the selected
 * files. For the dialog, Run notes what the controls show before the test's edits and then presses
 * a button. For the command, Run answers the dialog the command opens and can also cancel the
 * progress dialog. A fake mail client and a message box host record the outcome, so the tests
 * compare what was handed over and what the user was told.
 */
#include "ui/wx/dialogs/email_dlg.h"

#include <gtest/gtest.h>

#include "base/fake_mail_client.h"
#include "base/recording_message_box_host.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/when_shown.h"
#include "base/zip_reader.h"
#include "platform/text.h"
#include "formats/image_loader_registry.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/dialogs/email.h"
#include "ui/selected_folder_fixture.h"

namespace {

namespace fx = QV::Test;

class CEmailDlgTest : public fx::SettingsFixture {
protected:
    // What the controls held on opening, taken before the edits of the test, so it reflects the
    // stored settings alone.
    struct Shown {
        std::vector<std::string> sizes;
        std::string selected;
        bool zip = false, shrink = false, sizeEnabled = false;
    };

    Shown Run(const std::function<void(CEmailDlg&)>& edit, int answer, int* result = nullptr)
    {
        CEmailDlg dialog;
        Shown shown;
        // Has to be in place before DoModal, which blocks until the press at the end of this step.
        // `shown` is filled from inside that call and is complete when it returns.
        fx::WhenShown step(dialog, [&] {
            auto& size = fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE);
            for (const auto& entry : size.GetStrings())
                shown.sizes.push_back(entry.ToStdString());
            shown.selected = size.GetStringSelection().ToStdString();
            shown.zip = fx::ControlOf<wxCheckBox>(dialog, CEmailDlg::IDC_ZIP).GetValue();
            shown.shrink = fx::ControlOf<wxCheckBox>(dialog, CEmailDlg::IDC_SHRINK).GetValue();
            shown.sizeEnabled = size.IsEnabled();
            fx::SaveScreenshot(dialog, "email_dlg.png");
            edit(dialog);
            fx::Press(dialog, answer);
        });
        const int ended = dialog.DoModal(nullptr);
        // The dialog's own return value is optional, since most callers only want what was shown.
        if (result != nullptr)
            *result = ended;
        return shown;
    }
};

TEST_F(CEmailDlgTest, DefaultsWithoutStoredSettings)
{
    const Shown shown = Run([](CEmailDlg&) {}, CEmailDlg::IDCANCEL);
    // Sizes are padded to four characters, hence the space before 800; the comparison is by text,
    // so the space counts.
    EXPECT_EQ(shown.sizes, (std::vector<std::string>{" 800", "1024", "1280", "1600", "2048"}));
    EXPECT_EQ(shown.selected, "1024");
    EXPECT_FALSE(shown.zip);
    EXPECT_FALSE(shown.shrink);
    EXPECT_FALSE(shown.sizeEnabled);
}

TEST_F(CEmailDlgTest, AStoredSizeIsAddedAndSelected)
{
    // The values are the size, Zip and Shrink, in that order. 900 is not among the fixed sizes, so
    // it is added after 2048 rather than sorted in, padded like 800.
    QV::EmailSettings{900, true, true}.Store();
    const Shown shown = Run([](CEmailDlg&) {}, CEmailDlg::IDOK);
    EXPECT_EQ(shown.sizes, (std::vector<std::string>{" 800", "1024", "1280", "1600", "2048", " 900"}));
    EXPECT_EQ(shown.selected, " 900");
    EXPECT_TRUE(shown.zip && shown.shrink && shown.sizeEnabled);
}

TEST_F(CEmailDlgTest, CancelStillStoresTheOptions)
{
    int result = 0;
    Run(
        [](CEmailDlg& dialog) {
            // The size list is disabled while Shrink is off, so this comes first. Toggle also
            // sends the checkbox event, which the dialog needs to enable the list.
            fx::Toggle(dialog, CEmailDlg::IDC_SHRINK);
            EXPECT_TRUE(fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE).IsEnabled());
            // Index 3 of 800, 1024, 1280, 1600 and 2048 is 1600, the size expected in the settings
            // afterwards.
            fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE).SetSelection(3);
            fx::Toggle(dialog, CEmailDlg::IDC_ZIP);
        },
        CEmailDlg::IDCANCEL, &result);
    EXPECT_EQ(result, CEmailDlg::IDCANCEL);
    QV::EmailSettings stored;
    stored.Load();
    EXPECT_EQ(stored.Size, 1600);
    EXPECT_TRUE(stored.Zip);
    EXPECT_TRUE(stored.Shrink);
}

} // namespace

namespace {

// Presses Cancel in a progress dialog the next time it lets the toolkit work
// after it showed.
class CancelWhenProgressShows : public wxEventFilter {
public:
    // The toolkit calls this for events of every window before their handlers run. The cast yields
    // null for anything but a progress dialog, and the returned value lets each event go on as
    // usual.
    int FilterEvent(wxEvent& event) override
    {
        auto* progress = dynamic_cast<CProgressDlg*>(event.GetEventObject());
        if (event.GetEventType() == wxEVT_SHOW && progress != nullptr)
            progress->CallAfter([progress] {
                wxCommandEvent click(wxEVT_BUTTON, CProgressDlg::IDC_CANCEL);
                progress->GetEventHandler()->ProcessEvent(click);
            });
        return Event_Skip;
    }
};

class SendSelectedByEmailTest : public QV::Test::SelectedFolderFixture {
protected:
    // Runs the command over the selection with the dialog answered `answer`;
    // with `cancel`, Cancel is pressed in the progress dialog as soon as it
    // lets the toolkit work.
    bool Run(int answer, const std::vector<std::string>& selected = {"a.jpg"}, bool cancel = false)
    {
        // The command creates its dialog itself, so there is no reference to hand over and the
        // open windows are searched for it. Requiring a modal one ensures that the press has a
        // running loop to end.
        fx::WhenShown step([&] {
            for (auto* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CEmailDlg*>(top); dialog != nullptr && dialog->IsModal())
                    fx::Press(*dialog, answer);
        });
        // The toolkit keeps a bare pointer to this local object, so the filter must be removed
        // before the method returns.
        CancelWhenProgressShows canceller;
        if (cancel)
            wxEvtHandler::AddFilter(&canceller);
        QV::RefPtr<QV::Folder> folder = Open(selected);
        const bool result = SendSelectedByEmail(registry, *folder, nullptr);
        if (cancel)
            wxEvtHandler::RemoveFilter(&canceller);
        return result;
    }

    void SetUp() override
    {
        // One letter is enough content because these tests leave Shrink off and only names and
        // grouping matter; neither file is a real image.
        fx::WriteText(files.path / "a.jpg", "a");
        fx::WriteText(files.path / "b.txt", "b");
    }

    // The names the recipient sees.
    std::vector<std::wstring> Attached() const
    {
        std::vector<std::wstring> names;
        // With no message sent, at() throws and the test fails, where plain indexing would be
        // undefined.
        for (const auto& attachment : sent.messages.at(0).attachments)
            names.push_back(attachment.shownName);
        return names;
    }

    // The copies outlive the process for the mail program: they go to a
    // temporary folder of the test's own, removed with it.
    fx::TempFolder temporaries;
    // Declared after the folder whose path it takes, and so destroyed before that folder.
    fx::TempPathOverride tmpdir{temporaries.path};
    const ImageLoaderRegistry registry;
    fx::RecordingMessageBoxHost boxes;
    fx::SentMail sent;
};

TEST_F(SendSelectedByEmailTest, HandsTheSelectionToTheMailClient)
{
    // Messages are recorded in `sent`, which outlives this client; the second argument is the
    // result the command gets for its hand-over.
    fx::FakeMailState client(sent, QV::Platform::MailResult::HandedOver);
    EXPECT_TRUE(Run(CEmailDlg::IDOK));
    ASSERT_EQ(sent.messages.size(), 1u);
    ASSERT_EQ(sent.messages[0].attachments.size(), 1u);
    EXPECT_EQ(sent.messages[0].attachments[0].shownName, L"a.jpg");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SendSelectedByEmailTest, TheSelectionGoesAsAttachmentsOrAsOneZip)
{
    fx::FakeMailState client(sent, QV::Platform::MailResult::HandedOver);
    EXPECT_TRUE(Run(CEmailDlg::IDOK, {"a.jpg", "b.txt"}));
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(Attached(), (std::vector<std::wstring>{L"a.jpg", L"b.txt"}));

    // Turns Zip on with Shrink off. The dialog loads these settings and OK keeps them, so the
    // second run packs both files into one attachment.
    QV::EmailSettings{1024, true, false}.Store();
    sent.messages.clear();
    EXPECT_TRUE(Run(CEmailDlg::IDOK, {"a.jpg", "b.txt"}));
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(Attached(), (std::vector<std::wstring>{L"Files.zip"}));
    std::vector<std::string> entries;
    // Read after the command has returned, so this also shows that the archive stays on disk for
    // the mail program.
    for (const fx::ZipEntry& entry : fx::ReadZip(QV::Platform::WideToFileName(sent.messages[0].attachments[0].path)))
        entries.push_back(entry.name);
    EXPECT_EQ(entries, (std::vector<std::string>{"a.jpg", "b.txt"}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SendSelectedByEmailTest, ACancelledJobIsReportedAndStillOffersWhatWasAttached)
{
    QV::EmailSettings{1024, true, false}.Store();
    fx::FakeMailState client(sent, QV::Platform::MailResult::HandedOver);
    // The return value is left unchecked; the test looks at the message box and at the mail that
    // is handed over despite the cancel.
    Run(CEmailDlg::IDOK, {"a.jpg", "b.txt"}, true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Mapi Send Failed");
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(Attached(), (std::vector<std::wstring>{L"Files.zip"}));
}

TEST_F(SendSelectedByEmailTest, CancelInTheDialogPreparesNoMail)
{
    fx::FakeMailState client(sent, QV::Platform::MailResult::HandedOver);
    EXPECT_FALSE(Run(CEmailDlg::IDCANCEL));
    EXPECT_TRUE(sent.messages.empty());
    // Backing out of the options is no failure, so the command returns false without a message
    // box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SendSelectedByEmailTest, AFailedHandOverIsReportedWithTheRoutesReason)
{
    // A reason follows the general text after a blank line; an empty reason leaves the general
    // text alone, with no trailing line breaks.
    const struct {
        const char* name;
        const wchar_t* reason;
        const wchar_t* shown;
    } cases[] = {
        {"a reason", L"No mail program is set up on this computer: xdg-email found none to hand the message to.",
         L"Mapi Send Failed\n\nNo mail program is set up on this computer: xdg-email found none to hand the "
         L"message to."},
        {"none known", L"", L"Mapi Send Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::FakeMailState client(sent, QV::Platform::MailResult::Failed, c.reason);
        // The host lives for the whole test, so the box of the previous case must go or the count
        // of one would fail in the second round.
        boxes.shown.clear();
        EXPECT_FALSE(Run(CEmailDlg::IDOK));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.shown);
    }
}

} // namespace
