#include "base/shell_file_operation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"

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
    }

    bool confirmDelete = true;
    OverwriteAnswer overwriteAnswer = OverwriteAnswer::No;
    std::vector<std::pair<std::size_t, bool>> deleteAsked;
    std::vector<std::string> overwriteAsked;
    std::vector<std::wstring> errors;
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
