#include "base/file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/compress_file.h"
#include "base/own_writes.h"
#include "base/path_helpers.h"
#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/recording_status.h"
#include "base/tool_output.h"
#include "base/scoped_env.h"
#include "platform/file_handle.h"
#include "support/before_open.h"
#include "support/before_rename.h"
#include "support/no_hard_links.h"
#include "support/other_account.h"
#include "support/test_labels.h"

namespace {

using QV::CFile;
using QV::CFileTemp;
using QV::Test::PermissionsApply;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::TempPathOverride;
using QV::Test::WriteText;

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// What the user is told of a save refused because another program changed
// the picture's name meanwhile.
const std::wstring kNameChanged = L"The picture's name was changed by another program during the save.";

std::wstring NameOf(QV::IStreamCommon& stream)
{
    std::wstring name;
    stream.GetFileName(name);
    return name;
}

TEST(CFile, ReadsBackWhatWasWrittenAndReportsTheEndWithZeroBytes)
{
    TempFolder folder;
    const std::wstring path = folder.Wide("a.bin");
    {
        CFile out;
        ASSERT_TRUE(out.OpenWrite(path));
        DWORD written = 0;
        EXPECT_TRUE(out.Write("hello world", 11, &written));
        EXPECT_EQ(written, 11u);
        EXPECT_TRUE(out.Flush());
    }  // the destructor closes the file

    CFile in;
    ASSERT_TRUE(in.OpenRead(path));
    EXPECT_EQ(NameOf(in), path);
    ULONGLONG size = 0;
    EXPECT_EQ(in.GetSize(size), 11u);
    char buffer[32] = {};
    DWORD read = 77;
    EXPECT_TRUE(in.Read(buffer, 0, &read));
    EXPECT_EQ(read, 77u) << "a read of 0 bytes leaves the count alone";
    EXPECT_TRUE(in.Read(buffer, 5, &read));
    EXPECT_EQ(std::string(buffer, read), "hello");
    EXPECT_TRUE(in.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), " world");
    EXPECT_TRUE(in.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(in.Close(nullptr));
    EXPECT_TRUE(in.Close(nullptr)) << "closing a closed file does nothing";
    EXPECT_FALSE(in.Read(buffer, 1, &read));
}

TEST(CFile, SeeksByOriginAndStepsBackOneByte)
{
    TempFolder folder;
    WriteText(folder.path / "ten", "0123456789");
    struct Case {
        int origin;
        LONGLONG distance;
        ULONGLONG expected;
        char next;  // the byte read afterwards
    };
    const Case cases[] = {
        {FILE_BEGIN, 3, 3, '3'},
        {FILE_CURRENT, 2, 6, '6'},                            // from 4, after the byte read before
        {FILE_END, -4, 6, '6'},                               // the end plus the distance
        {7, 1, 1, '1'},                                       // an unknown origin counts from the start
        {FILE_CURRENT, -1, 1, '1'},                           // one byte back, as libtiff and FreeImage step
        {FILE_CURRENT, -100, INVALID_SET_FILE_POINTER, '2'},  // before the start: no move
        {FILE_BEGIN, 100, 100, '?'},                          // beyond the end is a position, with nothing to read
        {FILE_CURRENT, INT64_MAX, INVALID_SET_FILE_POINTER, '?'},
    };
    CFile file;
    ASSERT_TRUE(file.OpenRead(folder.Wide("ten")));
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.origin, c.distance), c.expected) << c.origin << "," << c.distance;
        char byte = '?';
        DWORD read = 0;
        file.Read(&byte, 1, &read);
        EXPECT_EQ(byte, c.next) << c.origin << "," << c.distance;
    }
}

// Files over 4 GiB: positions, sizes and a byte past 4 GiB through every file
// stream. The file is sparse, so it takes no room on the disk.
TEST(CFile, PositionsBeyondFourGiB)
{
    constexpr ULONGLONG kSize = 5ull << 30;
    constexpr ULONGLONG kMark = (4ull << 30) + 7;
    TempFolder folder;
    const std::string path = folder.Native("big.bin");
    {
        std::ofstream(path, std::ios::binary) << "x";
        std::filesystem::resize_file(path, kSize);
        CFileTemp out;  // the temporary output seeks as far
        ASSERT_TRUE(out.OpenWrite(folder.Wide("copy.bin")));
        EXPECT_EQ(out.Seek(FILE_BEGIN, kMark), kMark);
        EXPECT_TRUE(out.Write("Z", 1, nullptr));
        ULONGLONG size = 0;
        EXPECT_EQ(out.GetSize(size), kMark + 1);
        out.Abort();
    }
    std::unique_ptr<CFile> streams[] = {std::make_unique<CFile>(), std::make_unique<QV::CCompressFile>()};
    ASSERT_TRUE(streams[0]->OpenRead(folder.Wide("big.bin")));
    ASSERT_TRUE(static_cast<QV::CCompressFile&>(*streams[1]).OpenRead(folder.Wide("big.bin")));
    for (auto& stream : streams) {
        ULONGLONG size = 0;
        EXPECT_EQ(stream->GetSize(size), kSize);
        EXPECT_EQ(stream->Seek(FILE_END, 0), kSize);
        EXPECT_EQ(stream->Seek(FILE_BEGIN, kMark), kMark);
        EXPECT_EQ(stream->Seek(FILE_CURRENT, -1), kMark - 1);
        EXPECT_EQ(stream->Seek(FILE_CURRENT, -LONGLONG(kMark)), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(stream->Seek(FILE_CURRENT, 0), kMark - 1) << "a failed seek does not move";
    }
}

TEST(CFile, FailuresAreResults)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.Native("pipe.jpg").c_str(), 0600), 0);
    CFile file;
    EXPECT_FALSE(file.OpenRead(folder.Wide("missing")));
    EXPECT_FALSE(file.OpenRead(folder.Wide(""))) << "a folder is not a file";
    EXPECT_FALSE(file.OpenRead(folder.Wide("pipe.jpg"))) << "a FIFO must neither open nor block";
    EXPECT_FALSE(file.OpenWrite(folder.Wide("no/such/folder")));

    char byte = 0;
    DWORD count = 0;
    EXPECT_FALSE(file.Read(&byte, 1, &count));
    EXPECT_FALSE(file.Write(&byte, 1, &count));
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(file.Seek(FILE_BEGIN, 0), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(file.Close(nullptr));
}

// Commits in every situation a save meets: the temporary file lies beside the
// target, private until it is in place; only a file we may write in a folder
// that takes no new file is written by a copy from the user's temporary
// folder. A commit that fails leaves no temporary file anywhere.
TEST(CFileTemp, CommitReplacesTheTargetOnlyWithTheFinishedOutput)
{
    enum class Target { None, Writable, ReadOnly, Link, HardLink, Folder, Pipe };
    struct Case {
        const char* name;
        bool readOnlyFolder;
        Target target;
        bool opened;
        bool committed;
        std::wstring error;
    };
    const Case cases[] = {
        {"new target", false, Target::None, true, true, L""},
        {"existing target", false, Target::Writable, true, true, L""},
        {"read-only folder, writable target", true, Target::Writable, true, true, L""},
        {"link at the target", false, Target::Link, true, true, L""},
        {"target with a second name", false, Target::HardLink, true, true, L""},
        {"read-only target", false, Target::ReadOnly, true, false, L"Permission denied"},
        {"read-only folder, link at the target", true, Target::Link, false, false, L"Permission denied"},
        {"read-only folder, read-only target", true, Target::ReadOnly, false, false, L"Permission denied"},
        {"read-only folder, new target", true, Target::None, false, false, L"Permission denied"},
        {"target is a folder", false, Target::Folder, true, false, L"Is a directory"},
        {"target is a named pipe", false, Target::Pipe, true, false,
         L"It is not a file but a named pipe, a socket or a device: a picture can be saved only into a file."},
        {"folder under a file", false, Target::None, false, false, L"Not a directory"},
    };
    ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        TempFolder folder;
        TempPathOverride tempPath(temp.path);
        auto target = folder.path / "photo.jpg";
        const auto real = folder.path / "real.jpg";
        if (c.target == Target::Writable || c.target == Target::ReadOnly) {
            WriteText(target, "old");
            ::chmod(target.c_str(), c.target == Target::ReadOnly ? 0444 : 0640);
        } else if (c.target == Target::Link || c.target == Target::HardLink) {
            WriteText(real, "old");
            if (c.target == Target::Link)
                std::filesystem::create_symlink(real, target);
            else
                std::filesystem::create_hard_link(real, target);
        } else if (c.target == Target::Folder) {
            std::filesystem::create_directory(target);
        } else if (c.target == Target::Pipe) {
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        }
        if (std::string(c.name) == "folder under a file") {
            WriteText(folder.path / "file", "a file");
            target = folder.path / "file" / "photo.jpg";
        }
        if (c.readOnlyFolder)
            ::chmod(folder.path.c_str(), 0555);

        QV::Test::RecordingStatus status;
        bool result = false;
        {
            PermissionsApply permissions;
            CFileTemp file;
            const bool opened = file.OpenWrite(target.wstring());
            ASSERT_EQ(opened, c.opened);
            if (!opened) {
                EXPECT_EQ(QV::Platform::SystemErrorText(QV::Platform::GetLastError()), c.error);
            } else {
                const std::filesystem::path temporary = NameOf(file);
                EXPECT_NE(temporary, target);
                EXPECT_EQ(ModeOf(temporary), 0600u) << "no one else reads an unfinished output";
                if (temporary.parent_path() == folder.path) {
                    EXPECT_EQ(temporary.filename().string().front(), '.') << "hidden from folder views beside the target";
                }
                ASSERT_TRUE(file.Write("new", 3, nullptr));
                result = file.Close(&status);
            }
        }
        EXPECT_EQ(result, c.committed);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path)) << "nothing is left in the temporary folder";
        EXPECT_TRUE(folder.TempFiles().empty()) << "nor beside the target";
        if (c.committed) {
            EXPECT_TRUE(status.calls.empty());
            EXPECT_EQ(ReadText(target), "new");
        } else if (c.opened) {
            EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.error});
        }
        switch (c.target) {
        case Target::Writable:
            EXPECT_EQ(ModeOf(target), 0640u) << "the target keeps its permissions";
            break;
        case Target::ReadOnly:
            EXPECT_EQ(ReadText(target), "old");
            EXPECT_EQ(ModeOf(target), 0444u);
            break;
        case Target::Link:
            EXPECT_EQ(ReadText(real), "old") << "never written through the link";
            EXPECT_EQ(std::filesystem::is_symlink(target), !c.committed) << "the link itself is replaced";
            if (c.committed) {
                EXPECT_EQ(ModeOf(target), ModeOf(real)) << "with the permissions of what it led to";
            }
            break;
        case Target::HardLink:
            EXPECT_EQ(ReadText(real), "new") << "one file under two names";
            break;
        case Target::None:
            if (c.committed) {
                EXPECT_EQ(ModeOf(target), 0644u) << "a new target gets the usual permissions";
            }
            break;
        case Target::Folder:
            EXPECT_TRUE(std::filesystem::is_directory(target));
            break;
        case Target::Pipe:
            EXPECT_TRUE(std::filesystem::is_fifo(target));
            break;
        }
    }
}

// A file the user chose to replace, reached through a link: the link stays
// as it is, and the file it leads to (through a chain of links, into another
// folder) takes the new content with its own permissions; the temporary file
// lies beside that file. A link that leads nowhere gets the file it names,
// where that file's folder exists. The program's own names (the default)
// still replace a link itself.
TEST(CFileTemp, WritingTheLinkedFileKeepsTheLinkAndReplacesWhatItLeadsTo)
{
    namespace fs = std::filesystem;
    enum class Expect { Written, LinkReplaced, Refused };
    struct Case {
        const char* name;
        CFileTemp::LinkAtTarget link;
        const char* linkTo;  // relative to the folder of the link
        bool readOnlyFolder; // the folder of the file the link leads to
        Expect expect;
        std::wstring error;
    };
    const Case cases[] = {
        {"link in the same folder", CFileTemp::LinkAtTarget::WriteItsFile, "real.jpg", false, Expect::Written, L""},
        {"chain of links into another folder", CFileTemp::LinkAtTarget::WriteItsFile, "chain.jpg", false,
         Expect::Written, L""},
        {"file in a folder that takes no new file", CFileTemp::LinkAtTarget::WriteItsFile, "pictures/photo.jpg",
         true, Expect::Written, L""},
        {"link leading nowhere", CFileTemp::LinkAtTarget::WriteItsFile, "pictures/new.jpg", false, Expect::Written,
         L""},
        {"link leading into no folder", CFileTemp::LinkAtTarget::WriteItsFile, "gone/new.jpg", false,
         Expect::Refused, L"No such file or directory"},
        {"loop of links", CFileTemp::LinkAtTarget::WriteItsFile, "photo.jpg", false, Expect::Refused,
         L"Too many levels of symbolic links"},
        {"the program's own name", CFileTemp::LinkAtTarget::Replace, "real.jpg", false, Expect::LinkReplaced, L""},
    };
    ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        TempFolder folder;
        TempPathOverride tempPath(temp.path);
        fs::create_directory(folder.path / "pictures");
        WriteText(folder.path / "real.jpg", "old");
        WriteText(folder.path / "pictures" / "photo.jpg", "old");
        ::chmod((folder.path / "real.jpg").c_str(), 0640);
        ::chmod((folder.path / "pictures" / "photo.jpg").c_str(), 0604);
        fs::create_symlink("pictures/photo.jpg", folder.path / "chain.jpg");
        const auto link = folder.path / "photo.jpg";
        fs::create_symlink(c.linkTo, link);
        // Where the link leads at last.
        const fs::path file = std::string(c.linkTo) == "chain.jpg" ? folder.path / "pictures" / "photo.jpg"
                                                                  : folder.path / c.linkTo;
        std::error_code loop;
        const mode_t mode = fs::exists(file, loop) ? ModeOf(file) : 0644;
        if (c.readOnlyFolder)
            ::chmod((folder.path / "pictures").c_str(), 0555);

        QV::Test::RecordingStatus status;
        bool committed = false;
        {
            PermissionsApply permissions;
            CFileTemp output;
            const bool opened = output.OpenWrite(link.wstring(), c.link);
            ASSERT_EQ(opened, c.expect != Expect::Refused);
            if (!opened) {
                EXPECT_EQ(QV::Platform::SystemErrorText(QV::Platform::GetLastError()), c.error);
            } else {
                const fs::path temporary = NameOf(output);
                if (!c.readOnlyFolder && c.expect == Expect::Written) {
                    EXPECT_EQ(temporary.parent_path(), fs::canonical(file.parent_path())) << "beside the file written";
                }
                ASSERT_TRUE(output.Write("new", 3, nullptr));
                committed = output.Close(&status);
            }
        }
        if (c.readOnlyFolder)
            ::chmod((folder.path / "pictures").c_str(), 0755);
        EXPECT_EQ(committed, c.expect != Expect::Refused);
        EXPECT_TRUE(status.calls.empty());
        switch (c.expect) {
        case Expect::Written:
            ASSERT_TRUE(fs::is_symlink(link)) << "the link stays a link";
            EXPECT_EQ(fs::read_symlink(link), c.linkTo) << "leading where it led";
            EXPECT_EQ(ReadText(file), "new");
            EXPECT_EQ(ModeOf(file), mode) << "the permissions of the file the link leads to";
            EXPECT_TRUE(QV::OwnWrites::IsOwn(link.wstring(), QV::GetFileWriteTime(link.wstring())))
                << "the program's own write, asked about by the link's name";
            break;
        case Expect::LinkReplaced:
            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_EQ(ReadText(link), "new");
            EXPECT_EQ(ReadText(file), "old") << "never written through";
            break;
        case Expect::Refused:
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_FALSE(fs::exists(folder.path / "gone"));
            break;
        }
        if (std::string(c.linkTo) != "pictures/photo.jpg" && std::string(c.linkTo) != "chain.jpg") {
            EXPECT_EQ(ReadText(folder.path / "pictures" / "photo.jpg"), "old");
        }
        EXPECT_TRUE(std::filesystem::is_empty(temp.path)) << "nothing is left in the temporary folder";
        EXPECT_TRUE(folder.TempFiles().empty());
        for (const auto& entry : fs::directory_iterator(folder.path / "pictures")) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".QV")) << entry.path();
        }
    }
}

// In a folder everyone may write (mode 1777, as /tmp) a link another account
// made is never written through, whether it leads to a file of the user's
// or to none: the open is refused as the kernel refuses such a link, and
// nothing is written anywhere. The user's own link there is written through
// and stays a link.
TEST(CFileTemp, NeverWritesThroughALinkAnotherAccountMadeInASharedFolder)
{
    namespace fs = std::filesystem;
    TempFolder temp;
    TempFolder home;
    TempPathOverride tempPath(temp.path);
    const fs::path shared = home.path / "share";
    if (const std::string why = QV::Test::ShareWithOtherAccount(shared, 01777); !why.empty())
        GTEST_SKIP() << why;
    fs::create_directory(home.path / "autostart");
    struct Case {
        const char* name;
        const char* leadsTo;  // in the user's home folder
        bool othersLink;
    };
    const Case cases[] = {
        {"another account's link to the user's file", "notes.txt", true},
        {"another account's link to no file", "autostart/photo.desktop", true},
        {"the user's own link", "notes.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(home.path / "notes.txt", "notes");
        const fs::path link = shared / "photo.jpg";
        const fs::path file = home.path / c.leadsTo;
        if (c.othersLink) {
            ASSERT_TRUE(QV::Test::AsOtherAccount([&] { return ::symlink(file.c_str(), link.c_str()) == 0; }));
        } else {
            fs::create_symlink(file, link);
        }

        CFileTemp output;
        const bool opened = output.OpenWrite(link.wstring(), CFileTemp::LinkAtTarget::WriteItsFile);
        const int error = errno;
        ASSERT_EQ(opened, !c.othersLink);
        if (opened) {
            ASSERT_TRUE(output.Write("new", 3, nullptr));
            EXPECT_TRUE(output.Close(nullptr));
            EXPECT_EQ(ReadText(file), "new");
        } else {
            EXPECT_EQ(QV::Platform::SystemErrorText(error), L"Permission denied");
            EXPECT_EQ(ReadText(home.path / "notes.txt"), "notes");
            EXPECT_FALSE(fs::exists(home.path / "autostart" / "photo.desktop"));
        }
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(link), file);
        EXPECT_TRUE(fs::is_empty(temp.path) && fs::is_empty(home.path / "autostart") && home.TempFiles().empty())
            << "no temporary file is left";
        for (const auto& entry : fs::directory_iterator(shared)) {
            EXPECT_EQ(entry.path(), link) << "nothing else is made in the shared folder";
        }
        fs::remove(link);
    }
}

// The name saved to is looked up again at the commit: when it no longer
// leads to the file found at the open (another account swapped the picture
// for its link, the user's link was turned elsewhere, a file appeared where
// a link led nowhere), nothing is written, the temporary file goes and the
// commit says why.
TEST(CFileTemp, ACommitWritesNothingWhereTheNameNoLongerLeadsToTheFileOpened)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* linkAtOpen;  // what photo.jpg leads to at the open; none: a picture of its own
        std::function<void(const fs::path& folder)> change;
        bool byOtherAccount;
        std::wstring reason;
    };
    const Case cases[] = {
        {"the picture swapped for another account's link", nullptr,
         [](const fs::path& folder) {
             ASSERT_TRUE(QV::Test::AsOtherAccount([&] {
                 return ::symlink("notes.txt", (folder / ".swap").c_str()) == 0 &&
                        ::rename((folder / ".swap").c_str(), (folder / "photo.jpg").c_str()) == 0;
             }));
         },
         true, kNameChanged},
        {"the user's link turned to another file", "a.jpg",
         [](const fs::path& folder) {
             fs::remove(folder / "photo.jpg");
             fs::create_symlink("notes.txt", folder / "photo.jpg");
         },
         false, kNameChanged},
        {"a file made where the link led nowhere", "new.jpg",
         [](const fs::path& folder) { WriteText(folder / "new.jpg", "theirs"); }, false, kNameChanged},
    };
    const std::string whyNoOtherAccount = QV::Test::WhyNoOtherAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        TempFolder home;
        TempPathOverride tempPath(temp.path);
        // A folder the user shares with a group, or keeps alone.
        const fs::path folder = home.path / "share";
        if (c.byOtherAccount) {
            if (!whyNoOtherAccount.empty())
                continue;
            ASSERT_EQ(QV::Test::ShareWithOtherAccount(folder, 02775), "");
        } else {
            fs::create_directory(folder);
        }
        WriteText(folder / "notes.txt", "notes");
        WriteText(folder / "a.jpg", "a");
        if (c.linkAtOpen != nullptr)
            fs::create_symlink(c.linkAtOpen, folder / "photo.jpg");
        else
            WriteText(folder / "photo.jpg", "picture");

        QV::Test::RecordingStatus status;
        CFileTemp output;
        ASSERT_TRUE(output.OpenWrite((folder / "photo.jpg").wstring(), CFileTemp::LinkAtTarget::WriteItsFile));
        ASSERT_TRUE(output.Write("new", 3, nullptr));
        c.change(folder);
        EXPECT_FALSE(output.Close(&status));
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.reason});
        EXPECT_EQ(output.GetFailure(), c.reason);
        EXPECT_EQ(ReadText(folder / "notes.txt"), "notes");
        EXPECT_EQ(ReadText(folder / "a.jpg"), "a");
        if (fs::exists(folder / "new.jpg")) {
            EXPECT_EQ(ReadText(folder / "new.jpg"), "theirs");
        }
        EXPECT_TRUE(fs::is_symlink(folder / "photo.jpg")) << "the name holds what it was changed to";
        EXPECT_TRUE(fs::is_empty(temp.path)) << "no temporary file is left";
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".QV")) << entry.path();
        }
    }
    if (!whyNoOtherAccount.empty())
        GTEST_SKIP() << "the other account's case: " << whyNoOtherAccount;
}

// The scene of a race over a picture's name: the user's temporary folder,
// and in a home of the test's own the user's private notes (no one else may
// write there) beside a folder "share" holding "other.jpg" to swap in,
// shared with another account (02775) where a case asks.
class NameRaceScene {
public:
    explicit NameRaceScene(bool sharedWithOtherAccount)
    {
        if (sharedWithOtherAccount)
            m_why = QV::Test::ShareWithOtherAccount(folder, 02775);
        else
            std::filesystem::create_directory(folder);
        WriteText(notes, "notes");
        ::chmod(notes.c_str(), 0600);
        WriteText(folder / "other.jpg", "other");
    }
    // Empty when the scene was made; else why not.
    const std::string& Why() const { return m_why; }

    // Nothing temporary is left in the temporary folder, nor hidden beside the picture.
    void ExpectNothingTemporaryLeft() const
    {
        EXPECT_TRUE(std::filesystem::is_empty(temp.path)) << "no temporary file is left";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".QV")) << entry.path();
        }
    }

    TempFolder temp;
    TempFolder home;
    const TempPathOverride tempPath{temp.path};
    const std::filesystem::path folder = home.path / "share";
    const std::filesystem::path notes = home.path / "notes.txt";

private:
    std::string m_why;
};

// A commit that copies into the picture (here one with a second name) writes
// only into the file found at the open, even when its name is changed after
// the commit's own check, right before the copy opens it: swapped for a link
// to a file of the user's, or for another file, by the user's programs or by
// another account that shares the folder. Nothing is written, and the commit
// says that the name no longer leads to the file saved.
TEST(CFileTemp, ACopyWritesOnlyIntoTheFileOpenedWhenItsNameIsSwappedBeforeTheCopy)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        CFileTemp::LinkAtTarget link;
        const char* swappedFor;  // a link to notes.txt, or another file
        bool byOtherAccount;
    };
    const Case cases[] = {
        {"a link, the user's file written", CFileTemp::LinkAtTarget::WriteItsFile, "link", false},
        {"a link, a name of the program's own", CFileTemp::LinkAtTarget::Replace, "link", false},
        {"another file", CFileTemp::LinkAtTarget::WriteItsFile, "file", false},
        {"a link made by another account", CFileTemp::LinkAtTarget::WriteItsFile, "link", true},
    };
    const std::string whyNoOtherAccount = QV::Test::WhyNoOtherAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.byOtherAccount && !whyNoOtherAccount.empty())
            continue;
        const NameRaceScene scene(c.byOtherAccount);
        ASSERT_EQ(scene.Why(), "");
        const fs::path& folder = scene.folder;
        const fs::path& notes = scene.notes;
        WriteText(folder / "photo.jpg", "picture");
        fs::create_hard_link(folder / "photo.jpg", folder / "also.jpg");
        if (c.byOtherAccount) {
            ASSERT_EQ(::chown((folder / "photo.jpg").c_str(), QV::Test::kOtherAccount, QV::Test::kOtherAccount), 0);
            ::chmod((folder / "photo.jpg").c_str(), 0664);
        }
        const auto swap = [&] {
            if (std::string(c.swappedFor) == "file") {
                fs::rename(folder / "other.jpg", folder / "photo.jpg");
                return true;
            }
            return ::symlink(notes.c_str(), (folder / ".swap").c_str()) == 0 &&
                   ::rename((folder / ".swap").c_str(), (folder / "photo.jpg").c_str()) == 0;
        };

        QV::Test::RecordingStatus status;
        CFileTemp output;
        ASSERT_TRUE(output.OpenWrite((folder / "photo.jpg").wstring(), c.link));
        ASSERT_TRUE(output.Write("new content", 11, nullptr));
        bool swapped = false;
        {
            const QV::Test::BeforeOpenForWriting racer("photo.jpg", [&] {
                swapped = c.byOtherAccount ? QV::Test::AsOtherAccount(swap) : swap();
            });
            EXPECT_FALSE(output.Close(&status));
            ASSERT_TRUE(racer.Ran()) << "the copy opened the name";
        }
        ASSERT_TRUE(swapped);
        EXPECT_EQ(output.GetFailure(), kNameChanged);
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{kNameChanged});
        EXPECT_EQ(ReadText(notes), "notes");
        EXPECT_EQ(ReadText(folder / "photo.jpg"), std::string(c.swappedFor) == "file" ? "other" : "notes");
        EXPECT_EQ(ReadText(folder / "also.jpg"), "picture") << "the picture itself is not written either";
        scene.ExpectNothingTemporaryLeft();
    }
    if (!whyNoOtherAccount.empty())
        GTEST_SKIP() << "the other account's case: " << whyNoOtherAccount;
}

// The commit looks at the name once and renames only over what it found:
// when the name is changed right between that look and the rename (the
// picture moved aside for a link to a private file of the user's, by
// another account sharing the folder or by the user's programs; for another
// file or a folder; a free name taken), the rename is undone or refused, whatever the
// link rule and also where the file system answers as FAT through FUSE. The
// private file is never written nor its permissions given to anything, the
// picture keeps its content and permissions, and the save is told failed
// with the reason.
TEST(CFileTemp, ARenameReplacesOnlyWhatTheCommitLookedAtWhenTheNameIsSwappedRightBeforeIt)
{
    namespace fs = std::filesystem;
    enum class Swap { ForLink, ForFile, ForFolder, FreeNameTaken };
    struct Case {
        const char* name;
        CFileTemp::LinkAtTarget link;
        Swap swap;
        bool byOtherAccount;
        bool answeredAsFat;
    };
    const Case cases[] = {
        {"the user's file, for another account's link", CFileTemp::LinkAtTarget::WriteItsFile, Swap::ForLink, true,
         false},
        {"the user's file, for a link", CFileTemp::LinkAtTarget::WriteItsFile, Swap::ForLink, false, false},
        {"the user's file, for another file", CFileTemp::LinkAtTarget::WriteItsFile, Swap::ForFile, false, false},
        {"the user's new file, its free name taken", CFileTemp::LinkAtTarget::WriteItsFile, Swap::FreeNameTaken,
         false, false},
        {"a name of the program's own, for a link", CFileTemp::LinkAtTarget::Replace, Swap::ForLink, false, false},
        {"a name replaced by a copy, for a link", CFileTemp::LinkAtTarget::ReplaceTheName, Swap::ForLink, false,
         false},
        {"a name replaced by a copy, for another file", CFileTemp::LinkAtTarget::ReplaceTheName, Swap::ForFile,
         false, false},
        {"a name replaced by a copy, for a folder", CFileTemp::LinkAtTarget::ReplaceTheName, Swap::ForFolder, false,
         false},
        {"the user's file, for a link, answered as FAT", CFileTemp::LinkAtTarget::WriteItsFile, Swap::ForLink, false,
         true},
        {"the user's new file, its free name taken, answered as FAT", CFileTemp::LinkAtTarget::WriteItsFile,
         Swap::FreeNameTaken, false, true},
    };
    const std::string whyNoOtherAccount = QV::Test::WhyNoOtherAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.byOtherAccount && !whyNoOtherAccount.empty())
            continue;
        const NameRaceScene scene(c.byOtherAccount);
        ASSERT_EQ(scene.Why(), "");
        const fs::path& folder = scene.folder;
        const fs::path& notes = scene.notes;
        struct stat notesBefore {};
        ::stat(notes.c_str(), &notesBefore);
        const fs::path picture = folder / "photo.jpg";
        struct stat pictureBefore {};
        if (c.swap != Swap::FreeNameTaken) {
            WriteText(picture, "picture");
            ::chmod(picture.c_str(), 0664);
            ::stat(picture.c_str(), &pictureBefore);
        }
        const fs::path aside = folder / ".moved";
        const auto swap = [&] {
            switch (c.swap) {
            case Swap::ForLink:
                return ::rename(picture.c_str(), aside.c_str()) == 0 && ::symlink(notes.c_str(), picture.c_str()) == 0;
            case Swap::ForFile:
                return ::rename(picture.c_str(), aside.c_str()) == 0 &&
                       ::rename((folder / "other.jpg").c_str(), picture.c_str()) == 0;
            case Swap::ForFolder:
                return ::rename(picture.c_str(), aside.c_str()) == 0 && ::mkdir(picture.c_str(), 0755) == 0;
            case Swap::FreeNameTaken:
                break;
            }
            const int file = ::open(picture.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            return file >= 0 && ::write(file, "theirs", 6) == 6 && ::close(file) == 0;
        };
        std::optional<QV::Test::NoHardLinks> fat;
        if (c.answeredAsFat)
            fat.emplace();

        QV::Test::RecordingStatus status;
        CFileTemp output;
        ASSERT_TRUE(output.OpenWrite(picture.wstring(), c.link));
        ASSERT_TRUE(output.Write("new content", 11, nullptr));
        bool swapped = false;
        {
            const QV::Test::BeforeRenameOnto racer("photo.jpg", [&] {
                swapped = c.byOtherAccount ? QV::Test::AsOtherAccount(swap) : swap();
            });
            EXPECT_FALSE(output.Close(&status)) << "never told done while the picture holds no edit";
            ASSERT_TRUE(racer.Ran()) << "the commit renamed onto the name";
        }
        fat.reset();
        ASSERT_TRUE(swapped);
        EXPECT_EQ(output.GetFailure(), kNameChanged);
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{kNameChanged});
        struct stat notesAfter {};
        ::stat(notes.c_str(), &notesAfter);
        EXPECT_EQ(ReadText(notes), "notes") << "the private file is never written";
        EXPECT_EQ(notesAfter.st_mode, notesBefore.st_mode);
        EXPECT_EQ(notesAfter.st_ino, notesBefore.st_ino);
        switch (c.swap) {
        case Swap::ForLink:
            EXPECT_TRUE(fs::is_symlink(picture)) << "the name holds what it was changed to";
            break;
        case Swap::ForFile:
            EXPECT_EQ(ReadText(picture), "other");
            break;
        case Swap::ForFolder:
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(picture)) && fs::is_empty(picture));
            break;
        case Swap::FreeNameTaken:
            EXPECT_EQ(ReadText(picture), "theirs");
            break;
        }
        if (c.swap != Swap::FreeNameTaken) {
            struct stat pictureAfter {};
            ::lstat(aside.c_str(), &pictureAfter);
            EXPECT_EQ(ReadText(aside), "picture") << "the picture keeps its content";
            EXPECT_EQ(pictureAfter.st_ino, pictureBefore.st_ino);
            EXPECT_EQ(pictureAfter.st_mode, pictureBefore.st_mode) << "and its permissions";
            EXPECT_EQ(pictureAfter.st_gid, pictureBefore.st_gid);
        }
        scene.ExpectNothingTemporaryLeft();
    }
    if (!whyNoOtherAccount.empty())
        GTEST_SKIP() << "the other account's case: " << whyNoOtherAccount;
}

// The new file takes the permission bits of the file it replaces, a private
// one included, or those of a model the writer names.
TEST(CFileTemp, TheNewFileTakesThePermissionsOfTheOneItReplacesOrOfItsModel)
{
    TempFolder folder;
    const auto target = folder.path / "private.jpg";
    WriteText(target, "old");
    ::chmod(target.c_str(), 0600);
    {
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(folder.Wide("private.jpg")));
        file.Write("new", 3, nullptr);
        ASSERT_TRUE(file.Close(nullptr));
    }
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);

    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("new.png")));
    file.SetNoReplace([](std::wstring&) { return false; });
    file.SetPermissionsFrom(folder.Wide("private.jpg"));
    file.Write("new", 3, nullptr);
    ASSERT_TRUE(file.Close(nullptr));
    EXPECT_EQ(ModeOf(folder.path / "new.png"), 0600u);
}

// An original let go (to the Trash, say) just before the new file takes its
// name: the new file is in place with the original's permissions; when the
// let-go refuses, nothing changes; when the new file then cannot take the
// name, the original is put back as it was; when not even that can be (the
// name was taken meanwhile), the new file is kept and named.
TEST(CFileTemp, LettingGoOfTheTargetPutsTheOriginalBackWhenTheNewFileCannotTakeItsPlace)
{
    enum class Then { Committed, Refused, NewFileLost, NameTaken };
    for (const Then then : {Then::Committed, Then::Refused, Then::NewFileLost, Then::NameTaken}) {
        SCOPED_TRACE(static_cast<int>(then));
        TempFolder folder;
        TempFolder away;
        const auto target = folder.path / "photo.jpg";
        WriteText(target, "original");
        ::chmod(target.c_str(), 0640);
        QV::Test::RecordingStatus status;
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
        const std::filesystem::path temporary = NameOf(file);
        file.SetLetGoOfTarget([&](const std::wstring& path) {
            EXPECT_EQ(path, folder.Wide("photo.jpg"));
            if (then == Then::Refused)
                return false;
            std::filesystem::rename(target, away.path / "photo.jpg");
            if (then == Then::NewFileLost)
                std::filesystem::remove(temporary);
            if (then == Then::NameTaken) {
                WriteText(target, "theirs");
                WriteText(folder.path / "photo (2).jpg", "the user's");
            }
            return true;
        });
        file.Write("converted", 9, nullptr);
        EXPECT_EQ(file.Close(&status), then == Then::Committed);

        switch (then) {
        case Then::Committed:
            EXPECT_EQ(ReadText(target), "converted");
            EXPECT_EQ(ModeOf(target), 0640u);
            EXPECT_EQ(ReadText(away.path / "photo.jpg"), "original");
            break;
        case Then::Refused:
            EXPECT_TRUE(status.calls.empty()) << "the let-go says why itself";
            EXPECT_EQ(ReadText(target), "original");
            break;
        case Then::NewFileLost:
            EXPECT_TRUE(file.RestoredOriginal());
            EXPECT_EQ(file.GetFailure(), L"No such file or directory");
            EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"No such file or directory"});
            EXPECT_EQ(ReadText(target), "original");
            EXPECT_EQ(ModeOf(target), 0640u);
            break;
        case Then::NameTaken:
            EXPECT_FALSE(file.RestoredOriginal());
            EXPECT_EQ(file.GetFailure(), L"File exists");
            EXPECT_EQ(ReadText(target), "theirs");
            // Under a visible name of its own, which no sweep of leftovers takes.
            ASSERT_EQ(file.GetKeptPath(), folder.Wide("photo (3).jpg"));
            EXPECT_EQ(ReadText(folder.path / "photo (3).jpg"), "converted");
            EXPECT_EQ(ModeOf(folder.path / "photo (3).jpg"), 0640u);
            EXPECT_EQ(ReadText(folder.path / "photo (2).jpg"), "the user's");
            EXPECT_FALSE(std::filesystem::exists(temporary));
            break;
        }
        EXPECT_TRUE(folder.TempFiles().empty()) << "no second name of the original is left";
    }
}

// Where neither the no-replace rename nor a hard link is had (FAT and exFAT
// through FUSE), every kind of commit still works, and none leaves a hidden
// file: a new file takes its name, or the next one when another program took
// it meanwhile; a replace; and a let-go, whose original is guarded by a
// hidden copy (with its permissions and times) that puts it back when the new
// file cannot take its place. A failure names the real error.
TEST(CFileTemp, CommitsWhereTheFileSystemHasNoHardLinksNorANoReplaceRename)
{
    namespace fs = std::filesystem;
    enum class Commit { NewFile, NewFileNameTaken, Replace, LetGo, LetGoNewFileLost, LetGoNameTaken };
    for (const Commit commit : {Commit::NewFile, Commit::NewFileNameTaken, Commit::Replace, Commit::LetGo,
                                Commit::LetGoNewFileLost, Commit::LetGoNameTaken}) {
        SCOPED_TRACE(static_cast<int>(commit));
        TempFolder folder;
        TempFolder away;
        const auto target = folder.path / "photo.jpg";
        WriteText(folder.path / "other.jpg", "other");
        const bool newFile = commit == Commit::NewFile || commit == Commit::NewFileNameTaken;
        if (!newFile) {
            WriteText(target, "original");
            ::chmod(target.c_str(), 0640);
            const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
            ::utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
        const QV::Test::NoHardLinks fat;
        QV::Test::RecordingStatus status;
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
        const fs::path temporary = NameOf(file);
        if (newFile)
            file.SetNoReplace([&](std::wstring& next) {
                next = folder.Wide("photo (2).jpg");
                return true;
            });
        if (commit == Commit::NewFileNameTaken)
            WriteText(target, "theirs");
        if (commit == Commit::LetGo || commit == Commit::LetGoNewFileLost || commit == Commit::LetGoNameTaken)
            file.SetLetGoOfTarget([&](const std::wstring&) {
                fs::rename(target, away.path / "photo.jpg");
                if (commit == Commit::LetGoNewFileLost)
                    fs::remove(temporary);
                if (commit == Commit::LetGoNameTaken)
                    WriteText(target, "theirs");
                return true;
            });
        ASSERT_TRUE(file.Write("new", 3, nullptr));
        const bool committed = file.Close(&status);
        EXPECT_GT(QV::Test::NoHardLinks::Refused(), commit == Commit::Replace ? -1 : 0);

        EXPECT_EQ(ReadText(folder.path / "other.jpg"), "other");
        switch (commit) {
        case Commit::NewFile:
        case Commit::Replace:
        case Commit::LetGo:
            EXPECT_TRUE(committed);
            EXPECT_TRUE(status.calls.empty());
            EXPECT_EQ(ReadText(target), "new");
            if (commit != Commit::NewFile) {
                EXPECT_EQ(ModeOf(target), 0640u);
            }
            if (commit == Commit::LetGo) {
                EXPECT_EQ(ReadText(away.path / "photo.jpg"), "original");
            }
            break;
        case Commit::NewFileNameTaken:
            EXPECT_TRUE(committed);
            EXPECT_EQ(ReadText(target), "theirs");
            EXPECT_EQ(ReadText(folder.path / "photo (2).jpg"), "new");
            break;
        case Commit::LetGoNewFileLost: {
            EXPECT_FALSE(committed);
            EXPECT_TRUE(file.RestoredOriginal());
            EXPECT_EQ(file.GetFailure(), L"No such file or directory") << "not the refused hard link's error";
            EXPECT_EQ(ReadText(target), "original");
            struct stat info {};
            ::stat(target.c_str(), &info);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
            EXPECT_EQ(info.st_mtim.tv_sec, 1100000000) << "put back as it was";
            EXPECT_TRUE(file.GetKeptPath().empty());
            break;
        }
        case Commit::LetGoNameTaken:
            EXPECT_FALSE(committed);
            EXPECT_FALSE(file.RestoredOriginal());
            EXPECT_EQ(file.GetFailure(), L"File exists");
            EXPECT_EQ(ReadText(target), "theirs");
            ASSERT_EQ(file.GetKeptPath(), folder.Wide("photo (2).jpg"));
            EXPECT_EQ(ReadText(folder.path / "photo (2).jpg"), "new");
            EXPECT_FALSE(fs::exists(temporary));
            break;
        }
        EXPECT_TRUE(folder.TempFiles().empty()) << "no hidden copy, placeholder or output is left";
    }
}

// The hidden copy that guards an original where no hard link can be made is
// as young as the commit while it guards; the original put back from it
// (the new file could not take its place) is the original as it was: its
// owner, its extended attributes and access control list, its permission
// bits and its write time. The access control list is read back by getfacl.
TEST(CFileTemp, AnOriginalPutBackFromItsCopyKeepsItsOwnerAttributesAccessListAndTime)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    TempFolder away;
    const fs::path target = folder.path / "photo.jpg";
    WriteText(target, "original");
    ::chmod(target.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? QV::Test::kOtherAccount : ::geteuid();
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
    if (::setxattr(target.c_str(), "user.rating", "5", 1, 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    const std::string acl = "'" + target.string() + "'";
    const auto accessList = [](const fs::path& path) {
        return QV::Test::ToolOutput("getfacl --omit-header --absolute-names --numeric '" + path.string() + "'")
            .value_or("getfacl is missing");
    };
    if (!QV::Test::ToolOutput("setfacl -m u:" + std::to_string(QV::Test::kOtherAccount) + ":rw " + acl))
        GTEST_SKIP() << "setfacl is missing";
    const std::string list = accessList(target);
    const mode_t mode = ModeOf(target);
    ASSERT_NE(list.find("user:" + std::to_string(QV::Test::kOtherAccount)), std::string::npos) << list;
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    struct timespec started {};
    ::clock_gettime(CLOCK_REALTIME, &started);

    const QV::Test::NoHardLinks fat;
    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
    const fs::path temporary = NameOf(file);
    long long copyWritten = 0;
    file.SetLetGoOfTarget([&](const std::wstring&) {
        for (const auto& entry : fs::directory_iterator(folder.path))
            if (entry.path() != target && ReadText(entry.path()) == "original") {
                struct stat info {};
                ::stat(entry.path().c_str(), &info);
                copyWritten = info.st_mtim.tv_sec;
            }
        fs::rename(target, away.path / "photo.jpg");
        fs::remove(temporary);
        return true;
    });
    ASSERT_TRUE(file.Write("new", 3, nullptr));
    EXPECT_FALSE(file.Close(nullptr));
    EXPECT_GE(copyWritten, started.tv_sec) << "the copy is as young as the commit";

    ASSERT_TRUE(file.RestoredOriginal());
    EXPECT_EQ(ReadText(target), "original");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(info.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    char rating[8] = {};
    EXPECT_EQ(::getxattr(target.c_str(), "user.rating", rating, sizeof rating), 1);
    EXPECT_STREQ(rating, "5");
    EXPECT_EQ(accessList(target), list);
    EXPECT_TRUE(folder.TempFiles().empty());
}

// The new file lost and the original not put back (another program took the
// name): no kept file is named when there is none.
TEST(CFileTemp, ALetGoCommitNamesAKeptFileOnlyWhenItIsThere)
{
    TempFolder folder;
    TempFolder away;
    const auto target = folder.path / "photo.jpg";
    WriteText(target, "original");
    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
    const std::filesystem::path temporary = NameOf(file);
    file.SetLetGoOfTarget([&](const std::wstring&) {
        std::filesystem::rename(target, away.path / "photo.jpg");
        std::filesystem::remove(temporary);
        WriteText(target, "theirs");
        return true;
    });
    file.Write("new", 3, nullptr);
    EXPECT_FALSE(file.Close(nullptr));
    EXPECT_FALSE(file.RestoredOriginal());
    EXPECT_EQ(file.GetKeptPath(), L"");
    EXPECT_EQ(file.GetFailure(), L"No such file or directory");
    EXPECT_EQ(ReadText(target), "theirs");
    EXPECT_EQ(ReadText(away.path / "photo.jpg"), "original");
    EXPECT_TRUE(folder.TempFiles().empty());
}

// Without hard links the original is guarded by a copy: when that copy does
// not fit (here the file-size limit, as a full disk would refuse it), the
// original is not let go at all, and the reason is the copy's.
TEST(CFileTemp, AnOriginalThatCannotBeGuardedIsNotLetGo)
{
    TempFolder folder;
    const std::string original(100000, 'o');
    WriteText(folder.path / "photo.jpg", original);
    const auto commitOverTheLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const QV::Test::NoHardLinks fat;
        QV::Test::RecordingStatus status;
        CFileTemp file;
        bool letGo = false;
        if (!file.OpenWrite(folder.Wide("photo.jpg")) || !file.Write("new", 3, nullptr))
            return false;
        file.SetLetGoOfTarget([&](const std::wstring&) { return letGo = true; });
        const struct rlimit limit = {65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return !file.Close(&status) && !letGo && status.Of(L"SetItemError") == std::vector<std::wstring>{L"File too large"};
    };
    EXPECT_EXIT(std::_Exit(commitOverTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), original);
    EXPECT_TRUE(folder.TempFiles().empty());
}

TEST(CFileTemp, DestructionCommitsAfterANormalEndOnly)
{
    struct Case {
        const char* name;
        void (*end)(CFileTemp&);
        bool committed;
    };
    const Case cases[] = {
        {"destroyed without Close", [](CFileTemp&) {}, true},
        {"aborted", [](CFileTemp& file) { file.Abort(); }, false},
        {"writer failed", [](CFileTemp&) { throw std::runtime_error("writer failed"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto target = folder.path / "photo.jpg";
        WriteText(target, "old");
        try {
            CFileTemp file;
            ASSERT_TRUE(file.OpenWrite(target.wstring()));
            file.Write("partial", 7, nullptr);
            c.end(file);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ReadText(target), c.committed ? "partial" : "old");
        EXPECT_TRUE(folder.TempFiles().empty());
    }
}

TEST(CFileTemp, NeverWritesThroughAFilePlantedUnderTheNextName)
{
    TempFolder folder;
    TempPathOverride tempPath(folder.path);
    const auto victim = folder.path / "victim";
    WriteText(victim, "precious");
    // The counter is process-wide: the name after this one is the next temporary name.
    std::wstring current;
    QV::GetTempFileName(current);
    const auto number = std::stoul(current.substr(current.size() - 8, 4), nullptr, 16);
    char next[16];
    std::snprintf(next, sizeof next, ".QV%04lX.TMP", (number + 1) & 0xFFFF);
    std::filesystem::create_symlink(victim, folder.path / next);

    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
    EXPECT_NE(NameOf(file), folder.Wide(next));
    file.Write("new", 3, nullptr);
    EXPECT_TRUE(file.Close(nullptr));
    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "new");
}

// A target with a second name is written by a copy. When the new content
// does not fit (here: the file-size limit, as a quota or a full disk would
// refuse it), the target stays exactly as it was and the commit fails.
TEST(CFileTemp, ACopyThatDoesNotFitLeavesTheTargetAsItWas)
{
    TempFolder temp;
    TempFolder folder;
    TempPathOverride tempPath(temp.path);
    const std::string old(10000, 'o');
    WriteText(folder.path / "real.jpg", old);
    std::filesystem::create_hard_link(folder.path / "real.jpg", folder.path / "photo.jpg");
    // In a child process: the limit holds for the whole process.
    const auto commitOverTheLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);  // the limit then fails the call instead of ending the process
        QV::Test::RecordingStatus status;
        CFileTemp file;
        const std::string content(200000, 'n');
        if (!file.OpenWrite(folder.Wide("photo.jpg")) || !file.Write(content.data(), 200000, nullptr))
            return false;
        const struct rlimit limit = {65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool committed = file.Close(&status);
        return !committed && status.Of(L"SetItemError") == std::vector<std::wstring>{L"File too large"} &&
               ReadText(folder.path / "real.jpg") == old;
    };
    EXPECT_EXIT(std::_Exit(commitOverTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), old);
    EXPECT_EQ(ReadText(folder.path / "real.jpg"), old);
    EXPECT_TRUE(folder.TempFiles().empty() && std::filesystem::is_empty(temp.path)) << "no temporary file is left";
}

// Where no room can be reserved (FAT through FUSE, which also answers a full
// disk with "Operation not permitted"), a commit that has to copy into the
// user's file (a second name, a folder that takes no new file) onto a disk
// too full for the new content fails with the true reason, and the file keeps
// its old content exactly; no temporary file is left on the disk or in the
// user's temporary folder. Where it fits, the copy is whole.
TEST(CFileTemp, ACopyOntoAFullDiskWithoutReservedRoomLeavesTheTargetAsItWas)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool secondName;
        bool fullFolder;
        unsigned long long room;
        bool fits;
    };
    const Case cases[] = {
        {"a second name", true, false, 16 * 1024, false},
        {"a full folder", false, true, 16 * 1024, false},
        {"a second name in a full folder", true, true, 16 * 1024, false},
        {"a second name, room enough", true, false, 160 * 1024, true},
        {"a full folder, room enough", false, true, 160 * 1024, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Its own folder, the picture, its second name (a memory file system
        // counts names) and the filler; more for a folder that takes new ones.
        QV::Test::SmallFileSystem disk(512, test.fullFolder ? (test.secondName ? 4 : 3) : 8);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        TempFolder temp;
        const TempPathOverride tempPath(temp.path);
        const auto target = disk.folder.path / "photo.jpg";
        const std::string old(24 * 1024, 'o');
        const std::string content(64 * 1024, 'n');
        WriteText(target, old);
        if (test.secondName)
            fs::create_hard_link(target, disk.folder.path / "also.jpg");
        disk.Fill(test.room);

        QV::Test::NoHardLinks fat;
        fat.AnswerFullDiskWithEperm();
        QV::Test::RecordingStatus status;
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(QV::Platform::FileNameToWide(target.string())));
        file.Write(content.data(), static_cast<DWORD>(content.size()), nullptr);
        EXPECT_EQ(file.Close(&status), test.fits);
        if (test.fits) {
            EXPECT_TRUE(ReadText(target) == content);
        } else {
            EXPECT_EQ(file.GetFailure(), L"No space left on device");
            EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"No space left on device"});
            EXPECT_EQ(fs::file_size(target), old.size());
            EXPECT_TRUE(ReadText(target) == old) << "the old content exactly";
        }
        if (test.secondName) {
            EXPECT_TRUE(ReadText(disk.folder.path / "also.jpg") == ReadText(target)) << "one file under two names";
        }
        EXPECT_TRUE(disk.folder.TempFiles().empty() && fs::is_empty(temp.path)) << "no temporary file is left";
    }
}

// A copy into the user's file (here one with a second name) that gives up
// leaves it exactly as it was, its size and times too, and the program does
// not then take it for a change on disk; the failure says what the system's
// reason alone would not: that the folder where the old content is kept
// meanwhile could not take it (naming it), or where the old content is when
// it could not be put back.
TEST(CFileTemp, ACopyThatGivesUpLeavesTheTargetAsItWasOrSaysWhereTheOldContentIs)
{
    namespace fs = std::filesystem;
    enum class Fault { WriteFailsPartWay, DataFolderFull, MediumGoesBad };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"a write failing part-way", Fault::WriteFailsPartWay},
        {"no room in the user's data folder", Fault::DataFolderFull},
        {"every write failing from some point on", Fault::MediumGoesBad},
    };
    const struct timespec then[2] = {{1000000000, 0}, {1200000000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Test::SmallFileSystem roomyData(1024, 16);
        QV::Test::FullFileSystem fullData;
        if (!roomyData.Mounted() || !fullData.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        TempFolder folder;
        // The user's data folder, where the old content is kept meanwhile.
        const TempFolder& data = c.fault == Fault::DataFolderFull ? fullData.folder : roomyData.folder;
        const QV::Test::ScopedEnv dataFolder("XDG_DATA_HOME", data.path.string());
        const std::filesystem::path kept = data.path / "Quorvandale" / "Kept while copying";
        const auto target = folder.path / "photo.jpg";
        const std::string old(200000, 'o');
        WriteText(target, old);
        fs::create_hard_link(target, folder.path / "also.jpg");
        ::utimensat(AT_FDCWD, target.c_str(), then, 0);
        const std::string content(300000, 'n');

        QV::Test::RecordingStatus status;
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(QV::Platform::FileNameToWide(target.string())));
        ASSERT_TRUE(file.Write(content.data(), static_cast<DWORD>(content.size()), nullptr));
        QV::Test::NoHardLinks fuse;
        if (c.fault == Fault::WriteFailsPartWay)
            fuse.FailWritesAfter(folder.path.c_str(), 50000, ENOSPC);
        else if (c.fault == Fault::MediumGoesBad)
            fuse.FailEveryWriteAfter(folder.path.c_str(), 100000, EIO);
        EXPECT_FALSE(file.Close(&status));
        std::wstring expected;
        switch (c.fault) {
        case Fault::WriteFailsPartWay:
            expected = L"No space left on device";
            break;
        case Fault::DataFolderFull:
            expected = QV::Platform::FileNameToWide(kept.string()) +
                       L"/ could not take a copy of the old content: No space left on device";
            expected = L"The folder " + expected;
            break;
        case Fault::MediumGoesBad:
            expected = L"Input/output error. The old content could not be put back; it is kept in " +
                       QV::Platform::FileNameToWide((kept / "photo (old content).jpg").string());
            break;
        }
        EXPECT_EQ(file.GetFailure(), expected);
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{expected});
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        if (c.fault == Fault::MediumGoesBad) {
            EXPECT_TRUE(ReadText(kept / "photo (old content).jpg") == old);
        } else {
            EXPECT_EQ(static_cast<std::size_t>(info.st_size), old.size());
            EXPECT_TRUE(ReadText(target) == old) << "the old content exactly";
            EXPECT_EQ(info.st_mtim.tv_sec, then[1].tv_sec) << "not re-dated";
            EXPECT_EQ(info.st_mtim.tv_nsec, then[1].tv_nsec);
            EXPECT_EQ(info.st_atim.tv_sec, then[0].tv_sec);
            EXPECT_TRUE(fs::is_empty(kept)) << "nothing is left of the old content kept aside";
        }
        const auto changed = [&] {
            QV::Platform::FileInformation now;
            return QV::Platform::GetFileInformation(QV::Platform::FileNameToWide(target.string()), now) &&
                   !QV::OwnWrites::IsOwn(QV::Platform::FileNameToWide(target.string()), now.lastWriteTime);
        };
        if (c.fault != Fault::DataFolderFull) {
            EXPECT_FALSE(changed()) << "the program's own doing, not a change on disk to ask about";
        }
        EXPECT_TRUE(folder.TempFiles().empty()) << "no temporary file is left";
    }
}

// A write cut short by the file-size limit (as a full disk or a quota would
// cut it) is remembered: even when the writer goes on and closes normally, the
// target keeps its content and the partial temporary file goes.
TEST(CFileTemp, AFailedWriteIsNeverCommitted)
{
    TempFolder folder;
    const std::string old(1000, 'o');
    WriteText(folder.path / "photo.png", old);
    const auto writeOverTheLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QV::Test::RecordingStatus status;
        bool closed = true;
        {
            CFileTemp file;
            if (!file.OpenWrite(folder.Wide("photo.png")))
                return false;
            const std::string content(50000, 'n');
            for (int i = 0; i < 3; ++i)
                file.Write(content.data(), 50000, nullptr);  // the second one is cut short
            closed = file.Close(&status);
        }
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            files += entry.is_regular_file();
        return !closed && status.Of(L"SetItemError") == std::vector<std::wstring>{L"File too large"} &&
               ReadText(folder.path / "photo.png") == old && files == 1;
    };
    EXPECT_EXIT(std::_Exit(writeOverTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText(folder.path / "photo.png"), old);
}

// An output whose temporary file vanished before the commit (a cleaner of the
// temporary folder) was not saved: that is a failure, not a success.
TEST(CFileTemp, AVanishedTemporaryFileIsAFailedCommit)
{
    TempFolder folder;
    WriteText(folder.path / "photo.jpg", "old");
    QV::Test::RecordingStatus status;
    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
    file.Write("new", 3, nullptr);
    std::filesystem::remove(std::filesystem::path(NameOf(file)));
    EXPECT_FALSE(file.Close(&status));
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"No such file or directory"});
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "old");
}

TEST(CFileTemp, ANoReplaceCommitTakesTheNextNameWhenTheTargetAppearedMeanwhile)
{
    TempFolder temp;
    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(temp.Wide("new.txt")));
    int asked = 0;
    file.SetNoReplace([&](std::wstring& target) {
        target = temp.Wide("new " + std::to_string(++asked + 1) + ".txt");
        return asked < 3;
    });
    ASSERT_TRUE(file.Write("mine", 4, nullptr));
    // Another program takes the name, and the next one, after the check.
    WriteText(temp.path / "new.txt", "theirs");
    WriteText(temp.path / "new 2.txt", "theirs too");
    ASSERT_TRUE(file.Close(nullptr));
    EXPECT_EQ(file.GetTargetPath(), temp.Wide("new 3.txt"));
    EXPECT_EQ(ReadText(temp.path / "new.txt"), "theirs");
    EXPECT_EQ(ReadText(temp.path / "new 2.txt"), "theirs too");
    EXPECT_EQ(ReadText(temp.path / "new 3.txt"), "mine");
    WriteText(temp.path / "made.txt", "");
    EXPECT_EQ(std::filesystem::status(temp.path / "new 3.txt").permissions(),
              std::filesystem::status(temp.path / "made.txt").permissions())
        << "the permissions any new file gets, not the temporary file's";
    // No further name: the commit fails and nothing is replaced.
    CFileTemp second;
    ASSERT_TRUE(second.OpenWrite(temp.Wide("new.txt")));
    second.SetNoReplace([](std::wstring&) { return false; });
    ASSERT_TRUE(second.Write("again", 5, nullptr));
    EXPECT_FALSE(second.Close(nullptr));
    EXPECT_EQ(ReadText(temp.path / "new.txt"), "theirs");
}

TEST(CFileTemp, ACommitCheckReadsTheNewContentAndALeftTargetKeepsItsOwn)
{
    TempFolder temp;
    for (const bool usable : {false, true}) {
        WriteText(temp.path / "photo.jpg", "old");
        CFileTemp file;
        ASSERT_TRUE(file.OpenWrite(temp.Wide("photo.jpg")));
        std::string seen;
        file.SetCommitCheck([&](const std::wstring& written) {
            seen = ReadText(std::filesystem::path(QV::Platform::WideToFileName(written)));
            return usable;
        });
        ASSERT_TRUE(file.Write("new", 3, nullptr));
        EXPECT_EQ(file.Close(nullptr), usable);
        EXPECT_EQ(seen, "new");
        EXPECT_EQ(ReadText(temp.path / "photo.jpg"), usable ? "new" : "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 1) << "no temporary file left";
    }
}

TEST(GetTempFileName, GivesDistinctNamesInTheTemporaryFolderAcrossThreads)
{
    TempFolder folder;
    TempPathOverride tempPath(folder.path);
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::vector<std::wstring>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kEach; ++i)
                QV::GetTempFileName(names[t].emplace_back());
        });
    for (auto& thread : threads)
        thread.join();

    std::set<std::wstring> unique;
    for (const auto& list : names)
        unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kEach));
    const std::wstring& sample = names[0][0];
    EXPECT_EQ(sample.rfind(folder.Wide("QV"), 0), 0u) << QV::Platform::WideToUtf8(sample);
    EXPECT_EQ(sample.substr(sample.size() - 4), L".TMP");
    EXPECT_TRUE(folder.TempFiles().empty()) << "only names are made";
}
QV_TEST_STARTS_THREADS(GetTempFileName, GivesDistinctNamesInTheTemporaryFolderAcrossThreads);

} // namespace
