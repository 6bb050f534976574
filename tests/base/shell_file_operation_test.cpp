#include "base/shell_file_operation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/fat_image.h"
#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"
#include "support/before_rename.h"
#include "support/no_hard_links.h"
#include "support/other_account.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;

class RecordingOperationHost : public IFileOperationHost {
public:
    bool ConfirmDelete(const std::vector<std::wstring>& paths, bool toTrash) override
    {
        deleteAsked.push_back({paths.size(), toTrash});
        return confirmDelete;
    }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring& target) override
    {
        overwriteAsked.push_back(Platform::WideToUtf8(fs::path(target).filename().wstring()));
        return overwriteAnswer;
    }
    void ReportError(const std::wstring& path, const std::wstring& message) override
    {
        EXPECT_FALSE(message.empty());
        errors.push_back(path);
        messages.push_back(message);
    }

    bool confirmDelete = true;
    OverwriteAnswer overwriteAnswer = OverwriteAnswer::No;
    std::vector<std::pair<std::size_t, bool>> deleteAsked;
    std::vector<std::string> overwriteAsked;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> messages;
};

class ShellFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "src" / "tree" / "deep");
        fs::create_directories(root / "dst");
        Write(root / "src" / "one.jpg", "new one");
        Write(root / "src" / "two.jpg", "new two");
        Write(root / "src" / "line\nbreak.jpg", "newline");
        Write(root / "src" / "tree" / "deep" / "leaf.png", "leaf");
        Write(root / "dst" / "one.jpg", "old one");
    }
    static void Write(const fs::path& path, const std::string& text) { QV::Test::WriteText(path, text); }
    static std::string Read(const fs::path& path) { return QV::Test::ReadText(path); }
    std::wstring W(const fs::path& path) const { return Platform::Utf8ToWide(path.string()); }

    int Run(UINT func, std::vector<fs::path> sources, const fs::path& to, WORD flags = 0)
    {
        std::vector<std::wstring> paths;
        for (const fs::path& source : sources)
            paths.push_back(W(source));
        ShellFileOperation operation(std::move(paths));
        operation.m_fileOp.wFunc = func;
        operation.m_fileOp.pTo = to.empty() ? std::wstring() : W(to);
        operation.m_fileOp.fFlags = flags;
        const int result = operation.Run(host);
        aborted = operation.m_fileOp.fAnyOperationsAborted;
        return result;
    }

    void ExpectReplaceKeepsTheOldFile(UINT func, const fs::path& folder, const std::string& old);

    QV::Test::TempFolder temp;
    const fs::path& root = temp.path;
    RecordingOperationHost host;
    bool aborted = false;
};

TEST_F(ShellFileOperationTest, CopyAsksBeforeEveryOverwrite)
{
    struct Case {
        const char* name;
        OverwriteAnswer answer;
        int expectedResult;
        const char* expectedOne;
        bool twoCopied;
    };
    const Case cases[] = {
        {"no skips the item", OverwriteAnswer::No, 0, "old one", true},
        {"yes overwrites", OverwriteAnswer::Yes, 0, "new one", true},
        {"cancel stops everything", OverwriteAnswer::Cancel, static_cast<int>(ERROR_CANCELLED), "old one", false},
    };
    for (const Case& c : cases) {
        Write(root / "dst" / "one.jpg", "old one");
        fs::remove(root / "dst" / "two.jpg");
        host = RecordingOperationHost();
        host.overwriteAnswer = c.answer;
        EXPECT_EQ(Run(FO_COPY, {root / "src" / "one.jpg", root / "src" / "two.jpg"}, root / "dst", FOF_NOCONFIRMATION),
                  c.expectedResult)
            << c.name;
        EXPECT_EQ(host.overwriteAsked, std::vector<std::string>{"one.jpg"}) << c.name;
        EXPECT_EQ(Read(root / "dst" / "one.jpg"), c.expectedOne) << c.name;
        EXPECT_EQ(fs::exists(root / "dst" / "two.jpg"), c.twoCopied) << c.name;
        EXPECT_EQ(aborted, c.answer == OverwriteAnswer::Cancel) << c.name;
        EXPECT_EQ(Read(root / "src" / "one.jpg"), "new one") << c.name;
    }
}

TEST_F(ShellFileOperationTest, MoveMergesFoldersAndKeepsOddNames)
{
    fs::create_directories(root / "dst" / "tree" / "deep");
    Write(root / "dst" / "tree" / "deep" / "leaf.png", "old leaf");
    Write(root / "dst" / "tree" / "kept.txt", "kept");
    host.overwriteAnswer = OverwriteAnswer::Yes;

    EXPECT_EQ(Run(FO_MOVE, {root / "src" / "tree", root / "src" / "line\nbreak.jpg"}, root / "dst"), 0);
    EXPECT_EQ(Read(root / "dst" / "tree" / "deep" / "leaf.png"), "leaf");
    EXPECT_EQ(Read(root / "dst" / "tree" / "kept.txt"), "kept");
    EXPECT_EQ(Read(root / "dst" / "line\nbreak.jpg"), "newline");
    EXPECT_FALSE(fs::exists(root / "src" / "tree"));
    EXPECT_FALSE(fs::exists(root / "src" / "line\nbreak.jpg"));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ShellFileOperationTest, MoveThatSkipsAnItemLeavesItInTheSource)
{
    fs::create_directories(root / "dst" / "tree" / "deep");
    Write(root / "dst" / "tree" / "deep" / "leaf.png", "old leaf");
    host.overwriteAnswer = OverwriteAnswer::No;
    EXPECT_EQ(Run(FO_MOVE, {root / "src" / "tree"}, root / "dst"), 0);
    EXPECT_EQ(Read(root / "dst" / "tree" / "deep" / "leaf.png"), "old leaf");
    EXPECT_EQ(Read(root / "src" / "tree" / "deep" / "leaf.png"), "leaf");
}

TEST_F(ShellFileOperationTest, SeveralItemsToAMissingFolderCreateIt)
{
    EXPECT_EQ(Run(FO_COPY, {root / "src" / "one.jpg", root / "src" / "two.jpg"}, root / "new" / "place"), 0);
    EXPECT_EQ(Read(root / "new" / "place" / "two.jpg"), "new two");
    EXPECT_EQ(Run(FO_COPY, {root / "src" / "two.jpg"}, root / "dst" / "renamed.jpg"), 0);
    EXPECT_EQ(Read(root / "dst" / "renamed.jpg"), "new two");
    EXPECT_EQ(Run(FO_RENAME, {root / "dst" / "renamed.jpg"}, root / "dst" / "again.jpg"), 0);
    EXPECT_TRUE(fs::exists(root / "dst" / "again.jpg"));
    EXPECT_FALSE(fs::exists(root / "dst" / "renamed.jpg"));
}

TEST_F(ShellFileOperationTest, FailuresAreReportedAndReturned)
{
    struct Case {
        const char* name;
        UINT func;
        fs::path source;
        fs::path to;
        int expected;
    };
    const Case cases[] = {
        {"missing source", FO_COPY, root / "src" / "nothing.jpg", root / "dst", static_cast<int>(ERROR_FILE_NOT_FOUND)},
        {"into itself", FO_COPY, root / "src" / "tree", root / "src" / "tree" / "deep", DE_DESTSUBTREE},
        {"onto itself", FO_COPY, root / "src" / "one.jpg", root / "src", DE_SAMEFILE},
        {"relative path", FO_COPY, "relative.jpg", root / "dst", static_cast<int>(ERROR_INVALID_PARAMETER)},
    };
    for (const Case& c : cases) {
        host = RecordingOperationHost();
        EXPECT_EQ(Run(c.func, {c.source}, c.to), c.expected) << c.name;
        EXPECT_EQ(host.errors.size(), 1u) << c.name;
        host = RecordingOperationHost();
        EXPECT_EQ(Run(c.func, {c.source}, c.to, FOF_NOERRORUI), c.expected) << c.name;
        EXPECT_TRUE(host.errors.empty()) << c.name;
    }
    EXPECT_FALSE(fs::exists(root / "src" / "tree" / "deep" / "tree"));
    EXPECT_EQ(Read(root / "src" / "one.jpg"), "new one");
}

// A folder copied into a link that leads inside it would be copied into
// itself, level after level: whichever way the operation comes, it is refused
// before anything is made.
TEST_F(ShellFileOperationTest, AFolderIsNeverCopiedIntoItselfThroughALink)
{
    const fs::path folder = root / "A";
    fs::create_directories(folder / "sub");
    Write(folder / "photo.jpg", "photo");
    fs::create_directory_symlink(folder / "sub", root / "L");
    const struct {
        const char* name;
        UINT func;
        std::vector<fs::path> sources;
        fs::path to;
    } cases[] = {
        {"copy into the link", FO_COPY, {folder}, root / "L"},
        {"move into the link", FO_MOVE, {folder}, root / "L"},
        {"rename into the link", FO_RENAME, {folder}, root / "L" / "A"},
        {"copy after another item", FO_COPY, {root / "src" / "one.jpg", folder}, root / "L"},
        {"copy to a missing folder beyond the link", FO_COPY, {folder}, root / "L" / "new" / "deeper"},
        {"several items to a missing folder beyond the link", FO_COPY, {root / "src" / "one.jpg", folder},
         root / "L" / "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingOperationHost();
        EXPECT_EQ(Run(c.func, c.sources, c.to), DE_DESTSUBTREE);
        ASSERT_EQ(host.errors, std::vector<std::wstring>{W(folder)});
        EXPECT_TRUE(fs::is_empty(folder / "sub"));
        EXPECT_EQ(Read(folder / "photo.jpg"), "photo");
    }
    // Next to the link, the folder goes as before.
    EXPECT_EQ(Run(FO_COPY, {folder}, root / "dst"), 0);
    EXPECT_EQ(Read(root / "dst" / "A" / "photo.jpg"), "photo");
}

// A copy onto another name of the same file would empty it before reading it.
TEST_F(ShellFileOperationTest, AFileIsNeverCopiedOntoAnotherNameOfItself)
{
    fs::create_hard_link(root / "src" / "one.jpg", root / "dst" / "hard.jpg");
    fs::create_symlink(root / "src" / "one.jpg", root / "dst" / "soft.jpg");
    host.overwriteAnswer = OverwriteAnswer::Yes;
    for (const char* name : {"hard.jpg", "soft.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(FO_COPY, {root / "src" / "one.jpg"}, root / "dst" / name), DE_SAMEFILE);
        EXPECT_EQ(Read(root / "src" / "one.jpg"), "new one");
    }
    EXPECT_TRUE(host.overwriteAsked.empty());
}

// Where the test may make a mount namespace of its own, the folder is also
// bind-mounted elsewhere: a copy into that path is refused as well. The
// operation runs in a new process of this program inside the namespace.
TEST_F(ShellFileOperationTest, AFolderIsNeverCopiedIntoItselfThroughABindMount)
{
    const fs::path folder = root / "A";
    const fs::path mount = root / "M";
    fs::create_directories(folder / "sub");
    fs::create_directories(mount);
    Write(folder / "photo.jpg", "photo");
    if (std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "QV_TEST_BIND_MOUNT='" + folder.string() + "|" + mount.string() +
                                "' unshare --user --map-root-user --mount sh -c 'mount --bind \"$1\" \"$2\" && "
                                "exec \"$3\" --gtest_filter=ShellFileOperationBindMount.CopyIntoTheMountedFolder' sh '" +
                                folder.string() + "' '" + mount.string() + "' '" + self + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
    EXPECT_TRUE(fs::is_empty(mount));
}

// Run by the test above inside its mount namespace, where the second path of
// QV_TEST_BIND_MOUNT shows the first.
TEST(ShellFileOperationBindMount, CopyIntoTheMountedFolder)
{
    const char* paths = std::getenv("QV_TEST_BIND_MOUNT");
    if (paths == nullptr)
        GTEST_SKIP() << "run by AFolderIsNeverCopiedIntoItselfThroughABindMount";
    const std::string both = paths;
    const fs::path folder = both.substr(0, both.find('|'));
    const fs::path mount = both.substr(both.find('|') + 1);
    ASSERT_TRUE(fs::exists(mount / "photo.jpg"));
    RecordingOperationHost host;
    ShellFileOperation operation({Platform::Utf8ToWide(folder.string())});
    operation.m_fileOp.wFunc = FO_COPY;
    operation.m_fileOp.pTo = Platform::Utf8ToWide((mount / "sub").string());
    EXPECT_EQ(operation.Run(host), DE_DESTSUBTREE);
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

// Bytes that differ from place to place, so that a cut or shifted copy shows.
std::string VaryingBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xFF);
    return bytes;
}

unsigned PermissionBitsOf(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The names in a folder, sorted, hidden ones included.
std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture, "pictures/photo.jpg", with its other ways: a link to it among
// the favourites and a second hard name in another folder. Whatever is asked,
// copied or moved into the picture's folder by another way it is the picture
// itself: the operation refuses it before asking anything, and the picture,
// its link and its other name stay as they were. A move to its own path stays
// the file system's to judge.
TEST_F(ShellFileOperationTest, AFileIsNeverCopiedOrMovedOntoItselfByAnotherWay)
{
    const fs::path pictures = root / "pictures";
    const fs::path picture = pictures / "photo.jpg";
    const fs::path favourite = root / "favourites" / "photo.jpg";
    const fs::path relativeFavourite = root / "relative" / "photo.jpg";
    const fs::path second = root / "backup" / "photo.jpg";
    const fs::path secondInCase = pictures / "PHOTO.jpg";
    const std::string bytes = "picture bytes";
    const struct {
        const char* name;
        UINT func;
        fs::path source;
        fs::path to;
        int expected;
    } cases[] = {
        {"a copy of a link to it", FO_COPY, favourite, pictures, DE_SAMEFILE},
        {"a move of a link to it", FO_MOVE, favourite, pictures, DE_SAMEFILE},
        {"a copy of a relative link to it", FO_COPY, relativeFavourite, pictures, DE_SAMEFILE},
        {"a move of a relative link to it", FO_MOVE, relativeFavourite, pictures, DE_SAMEFILE},
        {"a copy of its second name", FO_COPY, second, pictures, DE_SAMEFILE},
        {"a move of its second name", FO_MOVE, second, pictures, DE_SAMEFILE},
        {"a move of its second name spelt in another case", FO_MOVE, secondInCase, picture, DE_SAMEFILE},
        {"a move to its own path", FO_MOVE, picture, pictures, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "pictures");
        fs::remove_all(root / "favourites");
        fs::remove_all(root / "relative");
        fs::remove_all(root / "backup");
        fs::create_directories(pictures);
        fs::create_directories(favourite.parent_path());
        fs::create_directories(relativeFavourite.parent_path());
        fs::create_directories(second.parent_path());
        Write(picture, bytes);
        fs::create_symlink(picture, favourite);
        fs::create_symlink(fs::path("..") / "pictures" / "photo.jpg", relativeFavourite);
        fs::create_hard_link(picture, second);
        fs::create_hard_link(picture, secondInCase);
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;

        EXPECT_EQ(Run(c.func, {c.source}, c.to), c.expected);
        EXPECT_TRUE(host.overwriteAsked.empty()) << "nothing is asked";
        if (c.expected == DE_SAMEFILE) {
            EXPECT_EQ(host.errors, std::vector<std::wstring>{W(c.source)});
            EXPECT_EQ(host.messages, std::vector<std::wstring>{L"The source and destination are the same file."});
        } else {
            EXPECT_TRUE(host.errors.empty());
        }
        EXPECT_FALSE(fs::is_symlink(picture));
        EXPECT_EQ(Read(picture), bytes);
        EXPECT_EQ(NamesIn(pictures), (std::vector<std::string>{"PHOTO.jpg", "photo.jpg"}));
        std::error_code error;
        EXPECT_EQ(fs::hard_link_count(picture, error), 3u) << "its second names stay";
        EXPECT_EQ(fs::read_symlink(favourite, error), picture) << "the favourite stays";
        EXPECT_EQ(Read(relativeFavourite), bytes);
    }
}

// A folder bind-mounted at a second place. Unmounted (lazily) when the scope
// ends; Mounted() is false where the test has no right to mount.
class SecondMountPoint {
public:
    explicit SecondMountPoint(const fs::path& folder)
    {
        m_mounted = ::mount(folder.c_str(), at.path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_why = m_mounted ? std::string() : std::string("no right to bind-mount a folder: ") + std::strerror(errno);
    }
    ~SecondMountPoint()
    {
        if (m_mounted)
            ::umount2(at.path.c_str(), MNT_DETACH);
    }
    SecondMountPoint(const SecondMountPoint&) = delete;
    SecondMountPoint& operator=(const SecondMountPoint&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    QV::Test::TempFolder at;

private:
    bool m_mounted = false;
    std::string m_why;
};

// The picture's folder reached through a second mount point: a rename
// between the two fails as between file systems, and a move that then copied
// the picture onto itself and removed the source would leave it nowhere. Both
// ways, copy and move alike, are refused before anything is asked.
TEST_F(ShellFileOperationTest, AFileIsNeverCopiedOrMovedOntoItselfThroughASecondMountPoint)
{
    const fs::path pictures = root / "pictures";
    fs::create_directories(pictures);
    const std::string bytes = VaryingBytes(64 * 1024, 5);
    const SecondMountPoint mount(pictures);
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const fs::path& other = mount.at.path;
    const struct {
        const char* name;
        UINT func;
        fs::path source;
        fs::path to;
    } cases[] = {
        {"a move into the other mount point", FO_MOVE, pictures / "photo.jpg", other},
        {"a move back from the other mount point", FO_MOVE, other / "photo.jpg", pictures},
        {"a copy into the other mount point", FO_COPY, pictures / "photo.jpg", other},
        {"a move onto the other name", FO_MOVE, pictures / "photo.jpg", other / "photo.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pictures / "photo.jpg");
        Write(pictures / "photo.jpg", bytes);
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;

        EXPECT_EQ(Run(c.func, {c.source}, c.to), DE_SAMEFILE);
        EXPECT_TRUE(host.overwriteAsked.empty()) << "nothing is asked";
        EXPECT_EQ(host.messages, std::vector<std::wstring>{L"The source and destination are the same file."});
        EXPECT_TRUE(Read(pictures / "photo.jpg") == bytes) << "the picture, byte for byte";
        EXPECT_TRUE(Read(other / "photo.jpg") == bytes);
        EXPECT_EQ(NamesIn(pictures), std::vector<std::string>{"photo.jpg"});
    }
}

// "Yes, replace" of the source "src/one.jpg" onto "one.jpg" in `folder`,
// on a disk too full for the new file: the old file stays whole, nothing cut
// or temporary is left beside it or in the temporary folder, a move keeps
// its source, and the box names the destination with the system's reason.
void ShellFileOperationTest::ExpectReplaceKeepsTheOldFile(UINT func, const fs::path& folder, const std::string& old)
{
    const QV::Test::TempFolder userTemp;
    const QV::Test::TempPathOverride tempPath(userTemp.path);
    const std::string content = Read(root / "src" / "one.jpg");
    host = RecordingOperationHost();
    host.overwriteAnswer = OverwriteAnswer::Yes;

    EXPECT_EQ(Run(func, {root / "src" / "one.jpg"}, folder), static_cast<int>(ERROR_DISK_FULL));
    EXPECT_EQ(host.overwriteAsked, std::vector<std::string>{"one.jpg"});
    EXPECT_EQ(host.errors, std::vector<std::wstring>{W(folder / "one.jpg")});
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"No space left on device"});
    EXPECT_EQ(fs::file_size(folder / "one.jpg"), old.size());
    EXPECT_TRUE(Read(folder / "one.jpg") == old) << "the old file, byte for byte";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "one.jpg"})) << "nothing cut or temporary is left";
    EXPECT_TRUE(fs::is_empty(userTemp.path));
    EXPECT_TRUE(Read(root / "src" / "one.jpg") == content) << "the source stays";
}

// On a memory file system, as it answers and as FAT through FUSE answers
// (no hard links, no rename that refuses a name, "Operation not permitted"
// for a full disk).
TEST_F(ShellFileOperationTest, AReplaceThatDoesNotFitLeavesTheOldFileWhole)
{
    const struct {
        const char* name;
        bool answerAsFat;
        UINT func;
    } cases[] = {
        {"a copy", false, FO_COPY},
        {"a move", false, FO_MOVE},
        {"a copy, answered as FAT", true, FO_COPY},
        {"a move, answered as FAT", true, FO_MOVE},
    };
    const std::string old = VaryingBytes(40 * 1024, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(root / "src" / "one.jpg", VaryingBytes(200 * 1024, 2));
        QV::Test::FullFileSystem disk(512 * 1024, [&](const fs::path& folder) { Write(folder / "one.jpg", old); },
                                      16 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        std::optional<QV::Test::NoHardLinks> fat;
        if (c.answerAsFat) {
            fat.emplace();
            fat->AnswerFullDiskWithEperm();
        }
        ExpectReplaceKeepsTheOldFile(c.func, disk.folder.path, old);
    }
}

TEST_F(ShellFileOperationTest, AReplaceThatDoesNotFitOnAFatImageLeavesTheOldFileWhole)
{
    const std::string old = VaryingBytes(40 * 1024, 1);
    for (const UINT func : {FO_COPY, FO_MOVE}) {
        SCOPED_TRACE(func == FO_COPY ? "a copy" : "a move");
        Write(root / "src" / "one.jpg", VaryingBytes(200 * 1024, 2));
        QV::Test::FatImage disk(2048);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Why();
        Write(disk.folder.path / "one.jpg", old);
        disk.Fill(16 * 1024);
        ExpectReplaceKeepsTheOldFile(func, disk.folder.path, old);
    }
}

// Where it fits, the new file takes the old one's place whole: a copy
// keeps the permissions of the file it replaces, as a save does; a moved file
// keeps its own permissions and date, and its source goes. A link at the
// destination is replaced itself: what it leads to may be another account's.
TEST_F(ShellFileOperationTest, AReplaceThatFitsTakesTheOldFilesPlace)
{
    // Another file system than the source's: a move there goes by a copy.
    QV::Test::FullFileSystem disk(1024 * 1024, {}, 512 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const fs::path& folder = disk.folder.path;
    const std::string content = VaryingBytes(200 * 1024, 3);
    // Whole seconds: the library keeps a date to the microsecond.
    const auto dated =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) - std::chrono::hours(24 * 400);
    const struct {
        const char* name;
        UINT func;
        bool targetIsLink;
        unsigned expectedMode;
    } cases[] = {
        {"a copy onto a file", FO_COPY, false, 0640},
        {"a copy onto a link", FO_COPY, true, 0640},
        {"a move onto a file", FO_MOVE, false, 0600},
        {"a move onto a link", FO_MOVE, true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = root / "src" / "one.jpg";
        const fs::path target = folder / "one.jpg";
        const fs::path linked = root / "elsewhere.jpg";
        Write(source, content);
        fs::permissions(source, static_cast<fs::perms>(0600));
        fs::last_write_time(source, dated);
        fs::remove(target);
        Write(c.targetIsLink ? linked : target, "old one");
        fs::permissions(c.targetIsLink ? linked : target, static_cast<fs::perms>(0640));
        if (c.targetIsLink)
            fs::create_symlink(linked, target);
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;

        EXPECT_EQ(Run(c.func, {source}, folder), 0);
        EXPECT_TRUE(host.errors.empty());
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_TRUE(Read(target) == content);
        EXPECT_EQ(PermissionBitsOf(target), c.expectedMode);
        if (c.targetIsLink) {
            EXPECT_EQ(Read(linked), "old one") << "what the link led to stays";
        }
        if (c.func == FO_MOVE) {
            EXPECT_FALSE(fs::exists(source));
            EXPECT_EQ(fs::last_write_time(target), dated);
        }
        EXPECT_TRUE(disk.folder.TempFiles().empty());
    }
}

// A link copied or moved over a file, as a link, takes the file's place only
// once it is made: where a link can be made, the target becomes the link (its
// text as it was) and nothing hidden is left beside it; where none can be (a
// FAT card), the old file stays whole and a move keeps its source.
TEST_F(ShellFileOperationTest, ALinkReplacesAFileOnlyOnceItIsMade)
{
    QV::Test::FullFileSystem disk(1024 * 1024, {}, 512 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    QV::Test::FatImage card(2048);
    if (!card.Mounted())
        GTEST_SKIP() << card.Why();
    const fs::path linkText = fs::path("..") / "src" / "one.jpg";
    const struct {
        const char* name;
        UINT func;
        const fs::path& folder;
        bool linksKept;
    } cases[] = {
        {"a copy", FO_COPY, disk.folder.path, true},
        {"a move from another disk", FO_MOVE, disk.folder.path, true},
        {"a copy onto a card", FO_COPY, card.folder.path, false},
        {"a move onto a card", FO_MOVE, card.folder.path, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = root / "favourites" / "one.jpg";
        const fs::path target = c.folder / "one.jpg";
        fs::remove_all(source.parent_path());
        fs::create_directories(source.parent_path());
        fs::create_symlink(linkText, source);
        fs::remove(target);
        Write(target, "old one");
        const std::vector<std::string> namesBefore = NamesIn(c.folder);
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;

        const int result = Run(c.func, {source}, c.folder);
        EXPECT_EQ(host.overwriteAsked, std::vector<std::string>{"one.jpg"});
        EXPECT_EQ(NamesIn(c.folder), namesBefore) << "nothing hidden is left beside it";
        if (c.linksKept) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(host.errors.empty());
            EXPECT_EQ(fs::read_symlink(target), linkText);
            EXPECT_EQ(fs::is_symlink(source), c.func == FO_COPY);
        } else {
            EXPECT_NE(result, 0);
            EXPECT_EQ(host.errors, std::vector<std::wstring>{W(target)});
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(Read(target), "old one") << "the old file stays whole";
            EXPECT_TRUE(fs::is_symlink(source)) << "the source stays";
        }
    }
}

// A socket file at `path`, left there once its descriptor is closed.
bool MakeSocketFile(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool made = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (socket >= 0)
        ::close(socket);
    return made;
}

// "Yes, replace" replaces the name, not the file it holds: where the old
// file has a second name (a backup tree of hard links), that name keeps the
// old content and permissions, after a copy and after a move from another
// disk (whose permissions go to the new file alone). A named pipe or a
// socket at the name is replaced as a name too, never opened.
TEST_F(ShellFileOperationTest, YesReplacesTheNameAndNotTheFileItHolds)
{
    enum class Old { SecondName, Pipe, Socket };
    const struct {
        const char* name;
        UINT func;
        Old old;
        bool fromOtherDisk;
    } cases[] = {
        {"a copy onto a file with a second name", FO_COPY, Old::SecondName, false},
        {"a move from another disk onto a file with a second name", FO_MOVE, Old::SecondName, true},
        {"a copy onto a named pipe", FO_COPY, Old::Pipe, false},
        {"a move from another disk onto a named pipe", FO_MOVE, Old::Pipe, true},
        {"a copy onto a socket", FO_COPY, Old::Socket, false},
    };
    QV::Test::FullFileSystem disk(1024 * 1024, {}, 512 * 1024);
    const fs::path live = root / "live";
    const fs::path snapshot = root / "snapshot";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromOtherDisk && !disk.Mounted())
            continue;
        fs::remove_all(live);
        fs::remove_all(snapshot);
        fs::create_directories(live);
        fs::create_directories(snapshot);
        const fs::path source = (c.fromOtherDisk ? disk.folder.path : root / "src") / "a.jpg";
        const fs::path target = live / "a.jpg";
        Write(source, "new picture");
        fs::permissions(source, static_cast<fs::perms>(0600));
        switch (c.old) {
        case Old::SecondName:
            Write(target, "old picture");
            fs::permissions(target, static_cast<fs::perms>(0640));
            fs::create_hard_link(target, snapshot / "a.jpg");
            break;
        case Old::Pipe:
            ASSERT_EQ(::mkfifo(target.c_str(), 0640), 0);
            break;
        case Old::Socket:
            ASSERT_TRUE(MakeSocketFile(target));
            fs::permissions(target, static_cast<fs::perms>(0640));
            break;
        }
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;

        EXPECT_EQ(Run(c.func, {source}, live), 0);
        EXPECT_TRUE(host.messages.empty()) << (host.messages.empty() ? "" : Platform::WideToUtf8(host.messages[0]));
        EXPECT_EQ(host.overwriteAsked, std::vector<std::string>{"a.jpg"});
        // A pipe still there would block the read.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the name holds the new file";
        EXPECT_EQ(Read(target), "new picture");
        EXPECT_EQ(PermissionBitsOf(target), c.func == FO_MOVE ? 0600u : 0640u);
        if (c.old == Old::SecondName) {
            EXPECT_EQ(Read(snapshot / "a.jpg"), "old picture") << "the other name keeps its old content";
            EXPECT_EQ(PermissionBitsOf(snapshot / "a.jpg"), 0640u) << "and its permissions";
            EXPECT_FALSE(fs::equivalent(target, snapshot / "a.jpg"));
        }
        EXPECT_EQ(fs::exists(source), c.func == FO_COPY);
        for (const auto& entry : fs::directory_iterator(live)) {
            EXPECT_EQ(entry.path(), target) << "nothing temporary is left";
        }
    }
    if (!disk.Mounted())
        GTEST_SKIP() << "the moves from another disk: no right to mount a small file system";
}

// "Yes, replace" whose destination's name another program changes right
// before the new file takes it (moved aside for a link to a private file of
// the user's, or for another file): nothing is written there or through the
// link, the file moved aside keeps its content, the source stays, nothing
// temporary is left, and the box says that the destination's name was
// changed (the system's "Stale file handle" would read as a fault of the
// disk).
TEST_F(ShellFileOperationTest, AReplaceWhoseDestinationsNameIsChangedMeanwhileSaysSo)
{
    enum class Swap { ForLink, ForFile };
    const struct {
        const char* name;
        UINT func;
        Swap swap;
        const wchar_t* said;
    } cases[] = {
        {"a copy, the name swapped for a link", FO_COPY, Swap::ForLink,
         L"The destination file's name was changed by another program during the copy."},
        {"a copy, the name swapped for another file", FO_COPY, Swap::ForFile,
         L"The destination file's name was changed by another program during the copy."},
        {"a move from another disk, the name swapped for a link", FO_MOVE, Swap::ForLink,
         L"The destination file's name was changed by another program during the move."},
    };
    // Another file system than the destination's: a move from there goes by a copy.
    QV::Test::FullFileSystem disk(1024 * 1024, {}, 512 * 1024);
    const fs::path folder = root / "live";
    const fs::path target = folder / "a.jpg";
    const fs::path aside = folder / ".moved";
    const fs::path notes = root / "notes.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.func == FO_MOVE && !disk.Mounted())
            continue;
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path source = (c.func == FO_MOVE ? disk.folder.path : root / "src") / "a.jpg";
        Write(source, "new picture");
        Write(target, "old picture");
        Write(folder / "other.jpg", "other");
        Write(notes, "notes");
        fs::permissions(notes, static_cast<fs::perms>(0600));
        const auto swap = [&] {
            return ::rename(target.c_str(), aside.c_str()) == 0 &&
                   (c.swap == Swap::ForLink ? ::symlink(notes.c_str(), target.c_str()) == 0
                                            : ::rename((folder / "other.jpg").c_str(), target.c_str()) == 0);
        };
        host = RecordingOperationHost();
        host.overwriteAnswer = OverwriteAnswer::Yes;
        bool swapped = false;
        {
            // A move first tries a rename of its own, which the other disk refuses.
            const QV::Test::BeforeRenameOnto racer("a.jpg", [&] { swapped = swap(); }, c.func == FO_MOVE ? 2 : 1);
            EXPECT_NE(Run(c.func, {source}, folder), 0);
            ASSERT_TRUE(racer.Ran()) << "the new file was renamed onto the name";
        }
        ASSERT_TRUE(swapped);
        EXPECT_EQ(host.overwriteAsked, std::vector<std::string>{"a.jpg"});
        EXPECT_EQ(host.errors, std::vector<std::wstring>{W(target)});
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(Platform::WideToUtf8(host.messages[0]), Platform::WideToUtf8(c.said));
        EXPECT_EQ(Read(notes), "notes") << "nothing is written through the link";
        EXPECT_EQ(PermissionBitsOf(notes), 0600u);
        if (c.swap == Swap::ForLink)
            EXPECT_TRUE(fs::is_symlink(target)) << "the name holds what it was changed to";
        else
            EXPECT_EQ(Read(target), "other");
        EXPECT_EQ(Read(aside), "old picture");
        EXPECT_EQ(Read(source), "new picture") << "the source stays";
        std::vector<std::string> names{".moved", "a.jpg"};
        if (c.swap == Swap::ForLink)
            names.push_back("other.jpg");
        EXPECT_EQ(NamesIn(folder), names) << "nothing temporary is left";
    }
    if (!disk.Mounted())
        GTEST_SKIP() << "the move from another disk: no right to mount a small file system";
}

// The other-account case of the test below, run in a process of this
// program of its own as that account, where QV_TEST_STICKY_REPLACE names the
// source and the shared folder.
TEST(ShellFileOperationAsOtherAccount, YesOntoAFileItMayNotRenameInASharedFolder)
{
    const char* paths = std::getenv("QV_TEST_STICKY_REPLACE");
    if (paths == nullptr)
        GTEST_SKIP() << "run by YesNeverWritesIntoAnotherAccountsFileInASharedFolder";
    const std::string both = paths;
    const fs::path source = both.substr(0, both.find('|'));
    const fs::path folder = both.substr(both.find('|') + 1);
    RecordingOperationHost host;
    host.overwriteAnswer = OverwriteAnswer::Yes;
    ShellFileOperation operation({Platform::Utf8ToWide(source.string())});
    operation.m_fileOp.wFunc = FO_COPY;
    operation.m_fileOp.pTo = Platform::Utf8ToWide(folder.string());
    EXPECT_NE(operation.Run(host), 0);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"Operation not permitted"});
}

// In a folder everyone may write (1777, as /tmp), "Yes, replace" onto another
// account's file with a second name never writes into that file: where the
// user may rename over it (root may), its name takes the new file and the
// file keeps its old content, owner and permissions under its other name;
// where the user may not (only the file's owner may there), the replace is
// refused with the system's reason and nothing changes.
TEST_F(ShellFileOperationTest, YesNeverWritesIntoAnotherAccountsFileInASharedFolder)
{
    const fs::path shared = root / "shared";
    if (const std::string why = QV::Test::ShareWithOtherAccount(shared, 01777); !why.empty())
        GTEST_SKIP() << why;
    // An account that is neither this process's nor the other account the
    // refused case runs as.
    constexpr uid_t kThirdAccount = 65533;
    const fs::path backup = root / "backup";
    fs::create_directory(backup);
    const fs::path source = root / "src" / "one.jpg";
    fs::permissions(root / "src", static_cast<fs::perms>(0755));
    fs::permissions(source, static_cast<fs::perms>(0644));
    const struct {
        const char* name;
        uid_t owner;
        bool byOtherAccount;  // else by this process, as root
    } cases[] = {
        {"by root, who may rename it", QV::Test::kOtherAccount, false},
        {"by an account that may not rename it", kThirdAccount, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = shared / "one.jpg";
        fs::remove(target);
        fs::remove(backup / "one.jpg");
        Write(target, "their picture");
        // Writable by everyone: only the rule of the folder keeps it.
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        fs::create_hard_link(target, backup / "one.jpg");
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        if (c.byOtherAccount) {
            const std::string variable = "QV_TEST_STICKY_REPLACE=" + source.string() + "|" + shared.string();
            std::vector<char*> environment;
            for (char** entry = environ; *entry != nullptr; ++entry)
                environment.push_back(*entry);
            environment.push_back(const_cast<char*>(variable.c_str()));
            environment.push_back(nullptr);
            const std::string filter =
                "--gtest_filter=ShellFileOperationAsOtherAccount.YesOntoAFileItMayNotRenameInASharedFolder";
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            char* arguments[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
            EXPECT_TRUE(QV::Test::AsOtherAccount([&] {
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, STDOUT_FILENO);
                ::execve(self.c_str(), arguments, environment.data());
                return false;
            })) << "refused with the system's reason";
            EXPECT_EQ(Read(target), "their picture");
            EXPECT_TRUE(fs::equivalent(target, backup / "one.jpg")) << "the name is theirs still";
        } else {
            host = RecordingOperationHost();
            host.overwriteAnswer = OverwriteAnswer::Yes;
            EXPECT_EQ(Run(FO_COPY, {source}, shared), 0);
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(Read(target), "new one");
            EXPECT_FALSE(fs::equivalent(target, backup / "one.jpg"));
        }
        struct stat after {};
        ASSERT_EQ(::stat((backup / "one.jpg").c_str(), &after), 0);
        EXPECT_EQ(Read(backup / "one.jpg"), "their picture") << "their file is never written";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        for (const auto& entry : fs::directory_iterator(shared)) {
            EXPECT_EQ(entry.path(), target) << "nothing temporary is left";
        }
    }
}

// A move within one disk is a rename: it replaces the file whole even where
// the disk has no room for a second copy.
TEST_F(ShellFileOperationTest, AMoveOnOneDiskReplacesWithoutRoomForACopy)
{
    const std::string content = VaryingBytes(100 * 1024, 4);
    QV::Test::FullFileSystem disk(
        512 * 1024,
        [&](const fs::path& folder) {
            fs::create_directory(folder / "sub");
            Write(folder / "sub" / "one.jpg", content);
            Write(folder / "one.jpg", "old one");
        },
        0);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    host.overwriteAnswer = OverwriteAnswer::Yes;
    EXPECT_EQ(Run(FO_MOVE, {disk.folder.path / "sub" / "one.jpg"}, disk.folder.path), 0);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(Read(disk.folder.path / "one.jpg") == content);
    EXPECT_FALSE(fs::exists(disk.folder.path / "sub" / "one.jpg"));
}

TEST_F(ShellFileOperationTest, DeleteIsConfirmedAndNeverFollowsLinks)
{
    fs::create_directory_symlink(root / "dst", root / "src" / "tree" / "link-to-dst");
    host.confirmDelete = false;
    EXPECT_EQ(Run(FO_DELETE, {root / "src" / "tree"}, {}), static_cast<int>(ERROR_CANCELLED));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(fs::exists(root / "src" / "tree"));
    ASSERT_EQ(host.deleteAsked.size(), 1u);
    EXPECT_FALSE(host.deleteAsked[0].second);

    host = RecordingOperationHost();
    EXPECT_EQ(Run(FO_DELETE, {root / "src" / "tree", root / "src" / "one.jpg"}, {}, FOF_NOCONFIRMATION), 0);
    EXPECT_TRUE(host.deleteAsked.empty());
    EXPECT_FALSE(fs::exists(root / "src" / "tree"));
    EXPECT_FALSE(fs::exists(root / "src" / "one.jpg"));
    EXPECT_EQ(Read(root / "dst" / "one.jpg"), "old one");
}

} // namespace
