#include "base/own_writes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/path_helpers.h"

namespace {

using QV::OwnWrites;
using QV::Test::TempFolder;

bool IsOwnNow(const std::wstring& path) { return OwnWrites::IsOwn(path, QV::GetFileWriteTime(path)); }

// A file committed through a temporary file is the program's own write until
// another writer changes it; a file the program never wrote is not.
TEST(OwnWrites, ACommittedFileIsOwnUntilAnotherWriterChangesIt)
{
    TempFolder folder;
    const std::filesystem::path path = folder.path / "photo.jpg";
    const std::wstring wide = folder.Wide("photo.jpg");
    QV::Test::WriteText(path, "as found");
    EXPECT_FALSE(IsOwnNow(wide));

    QV::CFileTemp file;
    ASSERT_TRUE(file.OpenWrite(wide));
    DWORD written = 0;
    ASSERT_TRUE(file.Write("turned", 6, &written));
    ASSERT_TRUE(file.Close(nullptr));
    EXPECT_TRUE(IsOwnNow(wide));

    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
    EXPECT_FALSE(IsOwnNow(wide));
}

TEST(OwnWrites, TheOldestRecordGoesFirst)
{
    TempFolder folder;
    const auto add = [&](std::size_t n) {
        const std::string name = "p" + std::to_string(n);
        QV::Test::WriteText(folder.path / name, name);
        OwnWrites::Note(folder.Wide(name));
        return folder.Wide(name);
    };
    const std::wstring first = add(0);
    std::wstring last;
    for (std::size_t n = 1; n < OwnWrites::kRemembered; ++n)
        last = add(n);
    EXPECT_TRUE(IsOwnNow(first));
    add(OwnWrites::kRemembered);
    EXPECT_FALSE(IsOwnNow(first));
    EXPECT_TRUE(IsOwnNow(last));
}

} // namespace
