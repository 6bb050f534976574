/*
 * Drives CEmail from selected files to the mail client and checks what is handed over. The fixture
 * puts a recording client into g_MailState, and Mail runs the whole sequence on it: load, open the
 * zip, run the job over the folder, attach the zip, send. The tests then compare the recorded
 * names, paths and picture sizes with the files on disk. Other tests cover shrinking, zipping,
 * links that lead back into a folder, cancelling, and the permissions of the temporary folder.
 */
#include "ui/dialogs/email.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/fake_mail_client.h"
#include "base/process_globals.h"
#include "base/zip_reader.h"
#include "formats/image_loader_registry.h"
#include "tests/ui/selected_folder_fixture.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// What ImageMagick's tools print for a command.
std::string RunTool(const std::string& command)
{
    // Stays empty when the pipe cannot be opened. The tool's exit status is not looked at, so
    // callers judge by the text or by the file that was made.
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Single quotes keep blanks in a path from splitting it in the shell; the path itself must hold no
// single quote.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The mail client that checks, while it is handed the message, that every
// attachment can still be read.
class CheckingMailClient : public Platform::IMailClient {
public:
    // Appends one entry to each of the four lists for an attachment, so the same index means the
    // same attachment in all of them. A second mail adds to the first one's entries unless the
    // test clears them.
    Platform::MailResult Send(const Platform::MailMessage& message, const std::string&) override
    {
        for (const auto& attachment : message.attachments) {
            shown.push_back(attachment.shownName);
            // An attachment that identify cannot read still gets an entry, since its error output
            // is thrown away and the text is simply empty or short.
            sizes.push_back(RunTool("identify -format '%wx%h %m' " +
                                Quoted(Platform::WideToFileName(attachment.path)) + " 2>/dev/null"));
            paths.push_back(Platform::WideToFileName(attachment.path));
            readable.push_back(std::filesystem::is_regular_file(paths.back()));
        }
        return Platform::MailResult::HandedOver;
    }

    std::vector<std::wstring> shown;
    std::vector<std::string> sizes;
    std::vector<std::string> paths;
    std::vector<bool> readable;
};

class CEmailTest : public fx::SelectedFolderFixture {
protected:
    void SetUp() override
    {
        auto client = std::make_unique<CheckingMailClient>();
        // The plain pointer is taken before the move, because g_MailState owns the client
        // afterwards. It is valid until TearDown resets that owner.
        checking = client.get();
        g_MailState.client = std::move(client);
    }
    void TearDown() override { g_MailState.client.reset(); }

    void Picture(const std::string& name, int width, int height)
    {
        RunTool("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " gradient:red-blue " +
            Quoted(files.path / name));
        // Shows a missing or failing convert here, by name, rather than as an odd attachment later
        // on.
        ASSERT_TRUE(std::filesystem::exists(files.path / name)) << "ImageMagick's convert made no " << name;
    }

    // Mails the selected items the way the command does.
    void Mail(const std::vector<std::string>& selected, bool zip, bool shrink, int size)
    {
        RefPtr<Folder> folder = Open(selected);
        CEmail email(registry, zip, shrink, size);
        ASSERT_TRUE(email.Load());
        // Called whether or not a zip is wanted, as is AttachZip below; the flag given to the
        // constructor decides. AttachZip comes after the job, when the entries are in, and before
        // Send.
        ASSERT_TRUE(email.OpenZip());
        EXPECT_TRUE(RunEmailJob(email, *folder, status));
        email.AttachZip();
        EXPECT_TRUE(email.Send({}));
        // Copied out while the object still exists, so that a test can look for the files after it
        // is gone.
        tempFiles = email.GetTempFiles();
    }

    // The copies outlive the process for the mail program: they go to a
    // temporary folder of the test's own, removed with it.
    fx::TempFolder temporaries;
    // Declared after the folder it points to, so it is destroyed before that folder is.
    fx::TempPathOverride tmpdir{temporaries.path};
    const ImageLoaderRegistry registry;
    CheckingMailClient* checking = nullptr;
    fx::RecordingStatus status;
    std::vector<std::wstring> tempFiles;
};

TEST_F(CEmailTest, ShrinksOnlyImagesLargerThanTheSizeAndShowsTheirOwnNames)
{
    Picture("big.jpg", 3000, 2000);
    Picture("small.jpg", 800, 600);
    fx::WriteText(files.path / "notes.txt", "plain text");
    Mail({"big.jpg", "notes.txt", "small.jpg"}, false, true, 1024);
    EXPECT_EQ(checking->shown, (std::vector<std::wstring>{L"big.jpg", L"notes.txt", L"small.jpg"}));
    ASSERT_EQ(checking->sizes.size(), 3u);
    // The longer side comes down to 1024 and the other follows: 2000 * 1024 / 3000 = 682.7,
    // rounded to 683.
    EXPECT_EQ(checking->sizes[0], "1024x683 JPEG");
    // The scaled picture is a copy at another path, though it is shown as big.jpg; the two files
    // below go from their own paths.
    EXPECT_NE(checking->paths[0], (files.path / "big.jpg").string());
    EXPECT_EQ(checking->paths[1], (files.path / "notes.txt").string());
    EXPECT_EQ(checking->paths[2], (files.path / "small.jpg").string());
    EXPECT_EQ(checking->readable, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(status.texts, (std::vector<std::wstring>{L"Sent", L"Sent", L"Sent"}));
    // The scaled copy outlives the object: xdg-email's client reads it later.
    ASSERT_EQ(tempFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Platform::WideToFileName(tempFiles[0])));
    EXPECT_EQ(fx::ReadText(files.path / "notes.txt"), "plain text");
}

TEST_F(CEmailTest, WithoutShrinkEveryFileGoesAsItIs)
{
    Picture("big.jpg", 3000, 2000);
    Mail({"big.jpg"}, false, false, 1024);
    ASSERT_EQ(checking->paths.size(), 1u);
    EXPECT_EQ(checking->paths[0], (files.path / "big.jpg").string());
    EXPECT_TRUE(tempFiles.empty());
}

TEST_F(CEmailTest, ZipsFilesAndFoldersIntoOneArchive)
{
    fx::WriteText(files.path / "a.jpg", "first");
    std::filesystem::create_directory(files.path / "Sub");
    fx::WriteText(files.path / "Sub" / "b.jpg", "second");
    fx::WriteText(files.path / "left.jpg", "not selected");
    Mail({"a.jpg", "Sub"}, true, false, 1024);
    EXPECT_EQ(checking->shown, std::vector<std::wstring>{L"Files.zip"});
    ASSERT_EQ(checking->readable, std::vector<bool>{true});
    std::vector<std::string> names;
    for (const auto& entry : fx::ReadZip(checking->paths[0]))
        names.push_back(entry.name + "=" + entry.data);
    // The entry from the sub-folder keeps its path relative to the mailed folder, and left.jpg,
    // which was not selected, is absent.
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg=first", "Sub/b.jpg=second"}));
}

QV_TEST_STARTS_THREADS(CEmailTest, LinksBackToAFolderBeingAddedAreNotFollowed);

// A folder holding a link to itself and one back up from a sub-folder: each
// file goes once, attached or zipped.
TEST_F(CEmailTest, LinksBackToAFolderBeingAddedAreNotFollowed)
{
    std::filesystem::create_directories(files.path / "Sub" / "Inner");
    fx::WriteText(files.path / "Sub" / "a.jpg", "first");
    fx::WriteText(files.path / "Sub" / "Inner" / "b.jpg", "second");
    std::filesystem::create_directory_symlink(".", files.path / "Sub" / "self");
    std::filesystem::create_directory_symlink(files.path / "Sub", files.path / "Sub" / "Inner" / "up");

    Mail({"Sub"}, false, false, 1024);
    std::vector<std::wstring> shown = checking->shown;
    // Sorted because the order in which a folder's files are attached is not part of what is
    // tested.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));

    // The same client records both mails, so the first one's names and paths are dropped before
    // the second.
    checking->shown.clear();
    checking->paths.clear();
    Mail({"Sub"}, true, false, 1024);
    ASSERT_EQ(checking->paths.size(), 1u);
    std::vector<std::string> names;
    for (const auto& entry : fx::ReadZip(checking->paths[0]))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    // Inner comes before a.jpg because capital letters have lower character codes than small ones.
    EXPECT_EQ(names, (std::vector<std::string>{"Sub/Inner/b.jpg", "Sub/a.jpg"}));
}

TEST_F(CEmailTest, ACancelledJobStopsBeforeTheNextItem)
{
    fx::WriteText(files.path / "a.jpg", "first");
    fx::WriteText(files.path / "b.jpg", "second");
    RefPtr<Folder> folder = Open({"a.jpg", "b.jpg"});
    CEmail email(registry, false, false, 1024);
    ASSERT_TRUE(email.Load());
    status.cancelled = true;
    // The cancel is set before the job starts, yet a.jpg is attached: the job asks for it after an
    // item, gives false and leaves b.jpg out.
    EXPECT_FALSE(RunEmailJob(email, *folder, status));
    // Sending still works after a cancelled job and hands over what was attached until then.
    EXPECT_TRUE(email.Send({}));
    EXPECT_EQ(checking->shown, std::vector<std::wstring>{L"a.jpg"});
}

TEST_F(CEmailTest, TemporaryCopiesAreMadeInAPrivateFolder)
{
    const std::filesystem::path folder(Platform::WideToFileName(EmailTempFolder()));
    ASSERT_FALSE(folder.empty());
    // A second call must give the same folder, not make another one.
    EXPECT_EQ(EmailTempFolder(), Platform::FileNameToWide(folder.string()));
    const auto perms = std::filesystem::status(folder).permissions();
    // Masks out the owner's bits; a single right left to the group or to others makes the result
    // differ from none.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

} // namespace
