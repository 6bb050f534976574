#include "base/file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

#include "base/file_fixtures.h"
#include "base/recording_status.h"

namespace {

using QV::CFile;
using QV::CFileTemp;
using QV::Test::PermissionsApply;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::TempPathOverride;
using QV::Test::WriteText;

constexpr DWORD kSeekFailed = 0xFFFFFFFFu;

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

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

TEST(CFile, SeeksByOriginWithThirtyTwoBitPositions)
{
    TempFolder folder;
    WriteText(folder.path / "ten", "0123456789");
    struct Case {
        int origin;
        LONG distance;
        DWORD expected;
        char next;  // the byte read afterwards
    };
    const Case cases[] = {
        {0, 3, 3, '3'},
        {1, 2, 6, '6'},                // from 4, after the byte read before
        {2, -4, 6, '6'},               // the end plus the distance
        {7, 1, 1, '1'},                // an unknown origin counts from the start
        {0, -1, kSeekFailed, '2'},     // -1 does not move
        {1, -100, kSeekFailed, '3'},   // before the start
    };
    CFile file;
    ASSERT_TRUE(file.OpenRead(folder.Wide("ten")));
    char byte = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.origin, c.distance), c.expected) << c.origin << "," << c.distance;
        DWORD read = 0;
        file.Read(&byte, 1, &read);
        EXPECT_EQ(byte, c.next) << c.origin << "," << c.distance;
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
    EXPECT_EQ(file.Seek(0, 0), kSeekFailed);
    EXPECT_TRUE(file.Close(nullptr));
}

// Commits in every situation a save meets: the temporary file lies beside the
// target when the folder allows it, else in the user's temporary folder.
TEST(CFileTemp, CommitReplacesTheTargetOnlyWithTheFinishedOutput)
{
    enum class Target { None, Writable, ReadOnly, Link, Folder };
    struct Case {
        const char* name;
        bool readOnlyFolder;
        Target target;
        bool committed;
        std::wstring error;
    };
    const Case cases[] = {
        {"new target", false, Target::None, true, L""},
        {"existing target", false, Target::Writable, true, L""},
        {"read-only folder, writable target", true, Target::Writable, true, L""},
        {"link to the target", false, Target::Link, true, L""},
        {"read-only folder, read-only target", true, Target::ReadOnly, false, L"Permission denied"},
        {"read-only folder, new target", true, Target::None, false, L"Permission denied"},
        {"target is a folder", false, Target::Folder, false, L"Is a directory"},
    };
    ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        TempFolder folder;
        TempPathOverride tempPath(temp.path);
        const auto target = folder.path / "photo.jpg";
        const auto real = folder.path / "real.jpg";
        if (c.target == Target::Writable || c.target == Target::ReadOnly) {
            WriteText(target, "old");
            ::chmod(target.c_str(), c.target == Target::ReadOnly ? 0444 : 0640);
        } else if (c.target == Target::Link) {
            WriteText(real, "old");
            std::filesystem::create_symlink(real, target);
        } else if (c.target == Target::Folder) {
            std::filesystem::create_directory(target);
        }
        if (c.readOnlyFolder)
            ::chmod(folder.path.c_str(), 0555);

        QV::Test::RecordingStatus status;
        bool result = false;
        {
            PermissionsApply permissions;
            CFileTemp file;
            ASSERT_TRUE(file.OpenWrite(target.wstring()));
            EXPECT_NE(NameOf(file), target.wstring());
            EXPECT_EQ(ModeOf(NameOf(file)), 0600u) << "no one else reads an unfinished output";
            ASSERT_TRUE(file.Write("new", 3, nullptr));
            result = file.Close(&status);
        }
        EXPECT_EQ(result, c.committed);
        if (c.committed) {
            EXPECT_TRUE(status.calls.empty());
            EXPECT_EQ(ReadText(target), "new");
            EXPECT_TRUE(temp.TempFiles().empty() && folder.TempFiles().empty()) << "no temporary file is left";
        } else {
            EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.error});
            const auto kept = temp.TempFiles().size() + folder.TempFiles().size();
            EXPECT_EQ(kept, 1u) << "the new content is kept in the temporary file";
        }
        switch (c.target) {
        case Target::Writable:
            EXPECT_EQ(ModeOf(target), 0640u) << "the target keeps its permissions";
            break;
        case Target::ReadOnly:
            EXPECT_EQ(ReadText(target), "old");
            break;
        case Target::Link:
            EXPECT_TRUE(std::filesystem::is_symlink(target));
            EXPECT_EQ(ReadText(real), "new");
            break;
        case Target::None:
            if (c.committed) {
                EXPECT_EQ(ModeOf(target), 0644u) << "a new target gets the usual permissions";
            }
            break;
        case Target::Folder:
            EXPECT_TRUE(std::filesystem::is_directory(target));
            break;
        }
    }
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
    std::snprintf(next, sizeof next, "QV%04lX.TMP", (number + 1) & 0xFFFF);
    std::filesystem::create_symlink(victim, folder.path / next);

    CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(folder.Wide("photo.jpg")));
    EXPECT_NE(NameOf(file), folder.Wide(next));
    file.Write("new", 3, nullptr);
    EXPECT_TRUE(file.Close(nullptr));
    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_EQ(ReadText(folder.path / "photo.jpg"), "new");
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

} // namespace
