/*
 * Writes archives with CSimpleZip into a temporary folder and reads them back through ReadZip, so
 * the checks see what a reader sees. The entries come from blobs in memory, from a file on disk
 * and from a stream that breaks off. Each archive is closed, with the result checked, before
 * ReadZip opens it. Failures are expected as false results, after which the same CSimpleZip object
 * goes on being used.
 */
#include "base/simple_zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"
#include "base/zip_reader.h"
#include "platform/file_time.h"

namespace QV {
namespace {

using Test::ReadZip;
using Test::TempFolder;

FILETIME FileTimeAt(time_t seconds) { return Platform::TimespecToFileTime({seconds, 0}); }

Blob BlobOf(const std::string& text)
{
    Blob blob;
    blob.Assign(text.size(), text.data());
    return blob;
}

// The DOS fields a zip reader shows for a time: local, seconds rounded down to even.
unsigned long ExpectedDosDate(time_t seconds)
{
    struct tm local {};
    localtime_r(&seconds, &local);
    // The year counts from 1980. In UTC, 1623760497 is 2021-06-15 12:34:57, so this gives 41 << 9
    // | 6 << 5 | 15 = 0x52CF.
    const unsigned long date = ((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    // Seconds are kept in units of two: 57 becomes 28, which reads back as 56, while 58 becomes
    // 29.
    const unsigned long time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return (date << 16) | time;
}

// A file stream whose reads fail after `good` bytes, as a disk error would.
class FailingStream : public CFile {
public:
    explicit FailingStream(DWORD good) : m_good(good) {}
    // A short read still succeeds; only a count of 0 is a failure. With 3000 good bytes, reads of
    // 1024 deliver 1024, 1024, 952 and then fail.
    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        *read = count < m_good ? count : m_good;
        std::memset(buffer, 'x', *read);
        m_good -= *read;
        return *read > 0;
    }
    // Promises 1 MiB whatever Read will deliver, so the data ends before the announced size.
    ULONGLONG GetSize(ULONGLONG& size) override { return size = 1 << 20; }

private:
    DWORD m_good;
};

TEST(CSimpleZip, EntriesReadBackWithNamesTimesAndData)
{
    TempFolder folder;
    const std::string big(5000, 'b');
    QV::Test::WriteText(folder.path / "big.bin", big);
    const time_t when = 1623760497; // an odd second
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, folder.Native("big.bin").c_str(), times, 0);
    {
        CSimpleZip zip;
        ASSERT_TRUE(zip.Open(folder.Wide("out.zip")));
        const Blob hello = BlobOf("hello");
        const Blob nothing;
        StreamConstBlob small(hello);
        StreamConstBlob empty(nothing);
        EXPECT_TRUE(zip.AddStream(L"top.txt", FileTimeAt(when), small));
        // One second on is even, so this entry's DOS time differs from that of the others. It also
        // covers an entry without data.
        EXPECT_TRUE(zip.AddStream(L"Ferienbild \u00e4\u4e2d.jpg", FileTimeAt(when + 1), empty));
        // Neither name nor time is passed here: the entry must take both from the file, hence the
        // fixed write time above.
        EXPECT_TRUE(zip.AddFileByPath(folder.Wide("big.bin")));
        StreamConstBlob latin1(hello);
        // The byte E9 followed by a dot is not valid UTF-8, so the wide name must carry it in a
        // form that the archive can turn back into the same byte.
        EXPECT_TRUE(zip.AddStream(Platform::FileNameToWide("caf\xe9.txt"), FileTimeAt(when), latin1));
        EXPECT_TRUE(zip.Close());
    }

    const auto entries = ReadZip(folder.Native("out.zip"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "top.txt");
    EXPECT_EQ(entries[0].data, "hello");
    EXPECT_EQ(entries[1].name, "Ferienbild \xc3\xa4\xe4\xb8\xad.jpg");
    EXPECT_EQ(entries[1].data, "");
    EXPECT_EQ(entries[2].data, big);
    // Bit 0x800 of an entry's flags tells readers that its name is UTF-8. The fourth entry is left
    // out because its name is not.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entries[i].flags & 0x800) << entries[i].name << " lacks the UTF-8 flag";
    EXPECT_EQ(entries[3].name, "caf\xe9.txt") << "a name that is not UTF-8 keeps its bytes";
    EXPECT_FALSE(entries[3].flags & 0x800);
    EXPECT_EQ(entries[0].dosDate, ExpectedDosDate(when));
    EXPECT_EQ(entries[1].dosDate, ExpectedDosDate(when + 1));
    EXPECT_EQ(entries[2].name, "big.bin");
    EXPECT_EQ(entries[2].dosDate, ExpectedDosDate(when));
}

TEST(CSimpleZip, FailuresAreResults)
{
    TempFolder folder;
    CSimpleZip zip;
    EXPECT_FALSE(zip.Open(folder.Wide("missing/out.zip")));
    const Blob x = BlobOf("x");
    StreamConstBlob data(x);
    // The failed Open leaves no archive to add to.
    EXPECT_FALSE(zip.AddStream(L"a.txt", FileTimeAt(0), data));

    ASSERT_TRUE(zip.Open(folder.Wide("out.zip")));
    // Neither refused file may leave an entry behind, or the count of 1 below would not hold.
    EXPECT_FALSE(zip.AddFile(folder.Wide("missing.jpg"), L"missing.jpg", FileTimeAt(0)));
    EXPECT_FALSE(zip.AddFile(folder.Wide(""), L"folder", FileTimeAt(0)));
    EXPECT_TRUE(zip.AddStream(L"after.txt", FileTimeAt(0), data));
    EXPECT_TRUE(zip.Close());
    EXPECT_TRUE(zip.Close());

    const auto entries = ReadZip(folder.Native("out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "after.txt");
}

// A file that fails part-way must not pass as a whole, smaller one: the entry
// stays in the archive (it cannot be taken back) but no reader accepts it, and
// the entries after it are sound.
TEST(CSimpleZip, AnEntryCutShortByAReadErrorIsRejectedByReaders)
{
    TempFolder folder;
    {
        CSimpleZip zip;
        ASSERT_TRUE(zip.Open(folder.Wide("out.zip")));
        FailingStream failing(3000);
        EXPECT_FALSE(zip.AddStream(L"cut.bin", FileTimeAt(0), failing));
        const Blob hello = BlobOf("hello");
        StreamConstBlob after(hello);
        EXPECT_TRUE(zip.AddStream(L"after.txt", FileTimeAt(0), after));
        EXPECT_TRUE(zip.Close());
    }
    const auto entries = ReadZip(folder.Native("out.zip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "cut.bin");
    EXPECT_EQ(entries[0].data, "<unreadable>");
    EXPECT_EQ(entries[1].data, "hello");
}

} // namespace
} // namespace QV
