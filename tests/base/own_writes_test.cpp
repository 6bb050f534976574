#include "base/own_writes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/path_helpers.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"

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

// Another program that writes the file and sets its time back, as a copy that
// keeps times does, has still changed it: the size, the file itself or its
// change time give it away.
TEST(OwnWrites, AChangeThatKeepsTheWriteTimeIsNotOwn)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    const fs::path path = folder.path / "photo.jpg";
    const std::wstring wide = folder.Wide("photo.jpg");
    const auto noteOwnWrite = [&] {
        QV::Test::WriteText(path, "turned");
        OwnWrites::Note(wide);
        ASSERT_TRUE(IsOwnNow(wide));
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"same size, time set back", [&] { QV::Test::WriteText(path, "edited"); }},
        {"another size, time set back", [&] { QV::Test::WriteText(path, "edited elsewhere"); }},
        {"replaced by another file", [&] {
             QV::Test::WriteText(folder.path / "other.jpg", "turned");
             fs::rename(folder.path / "other.jpg", path);
         }},
    };
    for (const auto& change : changes) {
        noteOwnWrite();
        QV::Platform::FileInformation own;
        ASSERT_TRUE(QV::Platform::GetFileInformation(wide, own));
        const fs::file_time_type time = fs::last_write_time(path);
        // The clock behind the change time ticks every few milliseconds: the
        // other program's change is made again until it lands on a later tick,
        // as any change made by a person after the program's write does.
        QV::Platform::FileInformation changed;
        for (int tries = 0; tries < 1'000'000; ++tries) {
            change.make();
            fs::last_write_time(path, time);
            ASSERT_TRUE(QV::Platform::GetFileInformation(wide, changed));
            if (QV::Platform::CompareFileTime(changed.lastChangeTime, own.lastChangeTime) != 0)
                break;
        }
        EXPECT_FALSE(IsOwnNow(wide)) << change.change;
    }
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
