#include "platform/file_handle.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/file_fixtures.h"

namespace {

// The descriptor handed to a helper reads the very file, and only reads it,
// even when the program's own descriptor could write.
TEST(FileHandle, ReopenForReadingGivesADescriptorThatOnlyReads)
{
    QV::Test::TempFolder folder;
    const QV::Platform::FileHandle writer = QV::Platform::OpenFileWrite(folder.Wide("out.bin"));
    ASSERT_NE(writer, QV::Platform::INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(QV::Platform::WriteFile(writer, "pixels", 6, written));
    // Renamed meanwhile: the descriptor still names the file it was opened on.
    std::filesystem::rename(folder.path / "out.bin", folder.path / "moved.bin");

    const QV::Platform::FileHandle reader = QV::Platform::ReopenForReading(writer);
    ASSERT_NE(reader, QV::Platform::INVALID_HANDLE_VALUE);
    EXPECT_EQ(fcntl(reader, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_NE(fcntl(reader, F_GETFD) & FD_CLOEXEC, 0) << "not inherited by other children";
    char bytes[8] = {};
    EXPECT_EQ(pread(reader, bytes, sizeof bytes, 0), 6);
    EXPECT_EQ(std::string(bytes, 6), "pixels");
    EXPECT_EQ(write(reader, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    QV::Platform::CloseHandle(reader);
    QV::Platform::CloseHandle(writer);

    EXPECT_EQ(QV::Platform::ReopenForReading(QV::Platform::INVALID_HANDLE_VALUE), QV::Platform::INVALID_HANDLE_VALUE);
}

} // namespace
