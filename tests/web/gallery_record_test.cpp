// The record of a gallery's files in the pictures' own folder, read as the
// gallery writer and the preview read it: what a record may claim, and what
// becomes of the user's pictures when a gallery is written beside a record
// that must not be believed. The record a test tampers with is one the class
// itself wrote for the user's picture "_photo.jpg", which is the name the
// gallery gives the thumbnail of "photo.jpg".
#include "web/gallery_record.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/jpeg_fixture.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"
#include "web/template_sets.h"
#include "web/tool_web.h"
#include "web/web_templates_folder.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;
using QV::Platform::FileNameToWide;
using QV::Platform::WideToUtf8;

// Counts the events the kernel reports for one file: each open, and each
// read of its bytes. Events are queued by the call that causes them, so the
// count after a call holds everything it did.
class RecordFileEvents {
public:
    explicit RecordFileEvents(const fs::path& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS))
    {
    }
    ~RecordFileEvents() { ::close(m_fd); }
    RecordFileEvents(const RecordFileEvents&) = delete;
    RecordFileEvents& operator=(const RecordFileEvents&) = delete;

    bool Watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The events of `mask` since the last call.
    int Take(uint32_t mask)
    {
        Drain();
        const int count = m_counts[mask];
        m_counts[mask] = 0;
        return count;
    }

private:
    void Drain()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                for (const uint32_t kind : {uint32_t{IN_OPEN}, uint32_t{IN_ACCESS}})
                    if ((event->mask & kind) != 0)
                        ++m_counts[kind];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    int m_watch;
    std::map<uint32_t, int> m_counts;
};

// The process's file creation mask for a scope.
class RecordTestUmask {
public:
    explicit RecordTestUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~RecordTestUmask() { ::umask(m_previous); }
    RecordTestUmask(const RecordTestUmask&) = delete;
    RecordTestUmask& operator=(const RecordTestUmask&) = delete;

private:
    mode_t m_previous;
};

long RecordTestPeakKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class CGalleryRecordTest : public fx::ToolFolderFixture {
protected:
    void SetUp() override
    {
        settings.ImageColumns = 4;
        settings.ImageRows = 3;
        const std::vector<std::wstring> sets = QV::ListTemplateFiles(fx::kTemplates, L".ini");
        const auto found = std::find(sets.begin(), sets.end(), L"Thumbnails.ini");
        ASSERT_NE(found, sets.end());
        settings.TemplateSelection = static_cast<int>(found - sets.begin());
    }

    void WriteJpeg(const std::string& name, int width)
    {
        fx::JpegFixture jpeg;
        jpeg.width = width;
        jpeg.height = 30;
        Write(name, fx::BuildJpeg(jpeg));
    }

    // The record of `folder` written by the class, claiming the files named.
    static void WriteRecord(const fs::path& folder, const std::vector<std::string>& names)
    {
        CGalleryRecord record;
        record.Load(FileNameToWide(folder.string()));
        for (const std::string& name : names)
            record.Note(FileNameToWide((folder / name).string()));
        record.Save();
        ASSERT_TRUE(fs::is_regular_file(folder / WideToUtf8(CGalleryRecord::kFileName)));
    }

    fs::path RecordFile() const { return files.path / WideToUtf8(CGalleryRecord::kFileName); }

    bool Claims(const fs::path& file, const fs::path& folder) const
    {
        CGalleryRecord record;
        record.Load(FileNameToWide(folder.string()));
        return record.Contains(FileNameToWide(file.string()));
    }

    // The regular files below the folder but the record, by their bytes and
    // permission bits.
    std::map<std::string, std::pair<std::string, fs::perms>> UserFiles() const
    {
        std::map<std::string, std::pair<std::string, fs::perms>> found;
        for (const auto& entry : fs::recursive_directory_iterator(files.path))
            if (entry.is_regular_file() && !entry.is_symlink() &&
                entry.path().filename() != WideToUtf8(CGalleryRecord::kFileName))
                found[fs::relative(entry.path(), files.path).string()] = {
                    fx::ReadText(entry.path()), fs::symlink_status(entry.path()).permissions()};
        return found;
    }

    // A gallery written into the open folder, with its sub-folders.
    void RunGallery()
    {
        OpenFiles();
        CToolWeb tool(state, fx::BuiltInFormats(), nullptr, settings, fx::kTemplates);
        tool.OutputFolder = files.Wide("");
        static_cast<QV::CToolWizardBase&>(tool).Recurse = true;
        tool.Process(tool);
        EXPECT_FALSE(Rows(tool).empty());
    }

    // A gallery written into the open folder, with its sub-folders and the
    // name option given; its failed rows.
    std::vector<std::wstring> RunGalleryFailures(bool removeIllegal = true)
    {
        OpenFiles();
        CToolWeb tool(state, fx::BuiltInFormats(), nullptr, settings, fx::kTemplates);
        tool.OutputFolder = files.Wide("");
        tool.RemoveIllegal = removeIllegal;
        static_cast<QV::CToolWizardBase&>(tool).Recurse = true;
        tool.Process(tool);
        EXPECT_FALSE(Rows(tool).empty());
        std::vector<std::wstring> failed;
        for (const std::wstring& row : Rows(tool))
            if (row.ends_with(L" (failed)"))
                failed.push_back(row);
        return failed;
    }

    CWebSettings settings;
};

// The record claims the user's "_photo.jpg" until it is made one that must
// not be believed: another owner's, one the group or everyone may write,
// one under a link or a second name, one larger than the bound (a sparse
// GiB, refused before a byte of it is read), or one of the first version,
// which held no identity. Beside each, a gallery leaves the picture as it
// was, and gives the thumbnail another name.
TEST_F(CGalleryRecordTest, ARecordThatMayNotBeTheUsersClaimsNothingAndTheGalleryKeepsThePicture)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& record, const fs::path& elsewhere)> spoil;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"another owner's", [](const fs::path& record, const fs::path&) {
             ASSERT_EQ(::chown(record.c_str(), 4242, 4242), 0);
         }, true},
        {"the group may write it", [](const fs::path& record, const fs::path&) {
             ASSERT_EQ(::chmod(record.c_str(), 0664), 0);
         }},
        {"everyone may write it", [](const fs::path& record, const fs::path&) {
             ASSERT_EQ(::chmod(record.c_str(), 0646), 0);
         }},
        {"a link to a record", [](const fs::path& record, const fs::path& elsewhere) {
             fs::rename(record, elsewhere / "record");
             fs::create_symlink(elsewhere / "record", record);
         }},
        {"a second name of a record", [](const fs::path& record, const fs::path& elsewhere) {
             fs::create_hard_link(record, elsewhere / "record");
         }},
        {"a sparse GiB", [](const fs::path& record, const fs::path&) {
             ASSERT_EQ(::truncate(record.c_str(), off_t{1} << 30), 0);
         }},
        {"of the first version", [](const fs::path& record, const fs::path&) {
             // "<size> <digest> <path>" a line, under the first header.
             std::string text = fx::ReadText(record);
             std::string old = "Quorvandale gallery files 1\n";
             std::size_t start = text.find('\n') + 1;
             while (start < text.size()) {
                 const std::size_t end = text.find('\n', start);
                 const std::string line = text.substr(start, end - start);
                 std::size_t cut = 0;
                 for (int field = 0; field < 3; ++field)
                     cut = line.find(' ', cut) + 1;
                 const std::size_t second = line.find(' ', line.find(' ') + 1);
                 old += line.substr(0, second + 1) + line.substr(cut) + "\n";
                 start = end + 1;
             }
             fs::remove(record);
             fx::WriteText(record, old);
             ASSERT_EQ(::chmod(record.c_str(), 0644), 0);
         }},
    };
    for (const Case& spoiled : cases) {
        SCOPED_TRACE(spoiled.name);
        if (spoiled.needsRoot && ::geteuid() != 0) {
            ADD_FAILURE() << "needs root to give the record another owner; run as root";
            continue;
        }
        for (const auto& entry : fs::directory_iterator(files.path))
            fs::remove_all(entry.path());
        fx::TempFolder elsewhere;
        WriteJpeg("photo.jpg", 40);
        WriteJpeg("_photo.jpg", 50);
        WriteRecord(files.path, {"_photo.jpg"});
        ASSERT_TRUE(Claims(files.path / "_photo.jpg", files.path)) << "the record as the class wrote it";
        spoiled.spoil(RecordFile(), elsewhere.path);

        RecordFileEvents events(RecordFile());
        ASSERT_TRUE(events.Watching());
        const long peak = RecordTestPeakKilobytes();
        EXPECT_FALSE(Claims(files.path / "_photo.jpg", files.path));
        EXPECT_FALSE(CGalleryRecords(files.Wide("")).Contains(files.Wide("_photo.jpg")));
        if (spoiled.name != std::string("of the first version")) {
            EXPECT_EQ(events.Take(IN_ACCESS), 0) << "refused before a byte is read";
        }
        EXPECT_LT(RecordTestPeakKilobytes() - peak, 256 * 1024);

        const auto before = UserFiles();
        RunGallery();
        const auto after = UserFiles();
        for (const auto& [name, file] : before)
            EXPECT_TRUE(after.at(name) == file) << name << " changed";
        EXPECT_TRUE(fs::is_regular_file(files.path / "_photo_(2).jpg"));
    }
}

// Entries that name the user's file as it is now only by its size and
// digest claim nothing: the file was replaced by another of the same bytes
// (written later), or the folder of an entry is now a link to where the
// gallery's file went.
TEST_F(CGalleryRecordTest, AnEntryClaimsOnlyTheFileItWroteAndNeverThroughALinkedFolder)
{
    fx::TempFolder elsewhere;
    WriteJpeg("photo.jpg", 40);
    WriteJpeg("_photo.jpg", 50);
    WriteJpeg("trip/photo.jpg", 60);
    WriteJpeg("trip/_photo.jpg", 70);
    WriteRecord(files.path, {"_photo.jpg", "trip/_photo.jpg"});
    ASSERT_TRUE(Claims(files.path / "_photo.jpg", files.path));
    ASSERT_TRUE(CGalleryRecords(files.Wide("trip")).Contains(files.Wide("trip/_photo.jpg")));

    // The same bytes under the same name, as a copy renamed into place.
    fs::copy_file(files.path / "_photo.jpg", files.path / "copy");
    fs::rename(files.path / "copy", files.path / "_photo.jpg");
    // The folder moved away, a link left in its place: the very file the
    // gallery wrote, reached through the link.
    fs::rename(files.path / "trip", elsewhere.path / "trip");
    fs::create_directory_symlink(elsewhere.path / "trip", files.path / "trip");

    EXPECT_FALSE(Claims(files.path / "_photo.jpg", files.path));
    EXPECT_FALSE(Claims(files.path / "trip" / "_photo.jpg", files.path));
    EXPECT_FALSE(CGalleryRecords(files.Wide("trip")).Contains(files.Wide("trip/_photo.jpg")));

    const std::string moved = fx::ReadText(elsewhere.path / "trip" / "_photo.jpg");
    const auto before = UserFiles();
    RunGallery();
    const auto after = UserFiles();
    for (const auto& [name, file] : before)
        EXPECT_TRUE(after.at(name) == file) << name << " changed";
    EXPECT_EQ(fx::ReadText(elsewhere.path / "trip" / "_photo.jpg"), moved);
    EXPECT_TRUE(fs::is_symlink(files.path / "trip"));
}

// A record of a hundred lines naming one large file of the gallery's: the
// file is read once; an entry whose size is not the file's is not read at
// all; and the file is still the gallery's.
TEST_F(CGalleryRecordTest, AFileNamedByManyEntriesIsReadOnceAndOneOfAnotherSizeNever)
{
    {
        std::ofstream big(files.path / "big.jpg", std::ios::binary);
        big << std::string(16 << 20, 'x');
    }
    WriteJpeg("_photo.jpg", 50);
    WriteRecord(files.path, {"big.jpg", "_photo.jpg"});
    std::string text = fx::ReadText(RecordFile());
    const std::size_t start = text.find(" big.jpg\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t lineStart = text.rfind('\n', start) + 1;
    const std::string line = text.substr(lineStart, start + 9 - lineStart);
    std::string repeated;
    for (int i = 0; i < 100; ++i)
        repeated += line;
    // "_photo.jpg" claimed one byte larger than it is.
    const std::size_t photo = text.find(" _photo.jpg\n");
    const std::size_t photoStart = text.rfind('\n', photo) + 1;
    std::string wrongSize = text.substr(photoStart, photo + 12 - photoStart);
    wrongSize.replace(0, wrongSize.find(' '),
                      std::to_string(std::stoull(wrongSize.substr(0, wrongSize.find(' '))) + 1));
    text = text.substr(0, text.find('\n') + 1) + repeated + wrongSize;
    fs::remove(RecordFile());
    fx::WriteText(RecordFile(), text);
    ASSERT_EQ(::chmod(RecordFile().c_str(), 0600), 0);

    RecordFileEvents bigEvents(files.path / "big.jpg");
    RecordFileEvents photoEvents(files.path / "_photo.jpg");
    ASSERT_TRUE(bigEvents.Watching() && photoEvents.Watching());
    CGalleryRecord record;
    record.Load(files.Wide(""));
    EXPECT_EQ(bigEvents.Take(IN_OPEN), 1);
    EXPECT_EQ(photoEvents.Take(IN_OPEN), 0);
    EXPECT_TRUE(record.Contains(files.Wide("big.jpg")));
    EXPECT_FALSE(record.Contains(files.Wide("_photo.jpg")));
    // The preview's look at the folder reads it once too.
    EXPECT_TRUE(CGalleryRecords(files.Wide("")).Contains(files.Wide("big.jpg")));
    EXPECT_EQ(bigEvents.Take(IN_OPEN), 1);
}

// A record the gallery writes is one its next run believes, whatever mask
// the user's files are made with, and it names a file whose name is not
// UTF-8 by its bytes: the second run replaces its own files, and fails none.
TEST_F(CGalleryRecordTest, TheGallerysOwnRecordIsBelievedByItsNextRun)
{
    const RecordTestUmask groupWrites(002);
    WriteJpeg("photo.jpg", 40);
    WriteJpeg("caf\xE9.jpg", 60);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        OpenFiles();
        CToolWeb tool(state, fx::BuiltInFormats(), nullptr, settings, fx::kTemplates);
        tool.OutputFolder = files.Wide("");
        tool.Process(tool);
        for (const std::wstring& row : Rows(tool))
            EXPECT_FALSE(row.ends_with(L" (failed)")) << WideToUtf8(row);
        struct stat info {};
        ASSERT_EQ(::lstat(RecordFile().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 022, 0u);
        EXPECT_TRUE(Claims(files.path / "_caf\xE9.jpg", files.path));
    }
    EXPECT_FALSE(fs::exists(files.path / "_photo_(2).jpg"));
}

// Pictures whose names hold a line feed, a leading space or a backslash:
// the record names the gallery's files of them byte for byte, so that a
// second run replaces them, adds nothing and fails nothing, with names kept
// as they are (the page " leading.html") or made web-safe.
TEST_F(CGalleryRecordTest, ASecondRunAddsNothingForNamesWithALineFeedOrALeadingSpace)
{
    for (const bool removeIllegal : {false, true}) {
        SCOPED_TRACE(removeIllegal ? "web-safe names" : "names as they are");
        for (const auto& entry : fs::directory_iterator(files.path))
            fs::remove_all(entry.path());
        WriteJpeg("line\nfeed.jpg", 40);
        WriteJpeg(" leading.jpg", 50);
        WriteJpeg("back\\slash.jpg", 60);
        WriteJpeg("trip/\nfirst.jpg", 70);
        EXPECT_EQ(RunGalleryFailures(removeIllegal), std::vector<std::wstring>{});
        const std::vector<std::string> first = FilesBelow(files.path);
        const auto has = [&first](const std::string& name) {
            return std::find(first.begin(), first.end(), name) != first.end();
        };
        ASSERT_TRUE(has("_line\nfeed.jpg"));
        ASSERT_TRUE(has("trip/_\nfirst.jpg"));
        ASSERT_EQ(has(" leading.html"), !removeIllegal);
        EXPECT_TRUE(Claims(files.path / "_line\nfeed.jpg", files.path));
        EXPECT_TRUE(CGalleryRecords(files.Wide("trip")).Contains(files.Wide("trip/_\nfirst.jpg")));

        EXPECT_EQ(RunGalleryFailures(removeIllegal), std::vector<std::wstring>{});
        EXPECT_EQ(FilesBelow(files.path), first);
    }
}

// A stick or a share mounted again gives its files another device number,
// and on FAT other inode numbers and change times: the folder's files copied
// away and back with their write times stand in for that. The next run
// finds the gallery's files its own, replaces them and adds nothing.
TEST_F(CGalleryRecordTest, AfterTheFolderIsMountedAgainTheNextRunFindsItsOwnFiles)
{
    WriteJpeg("photo.jpg", 40);
    WriteJpeg(" leading.jpg", 50);
    WriteJpeg("trip/photo.jpg", 60);
    EXPECT_EQ(RunGalleryFailures(false), std::vector<std::wstring>{});
    const std::vector<std::string> first = FilesBelow(files.path);
    std::map<std::string, struct stat> written;
    for (const std::string& name : first)
        ASSERT_EQ(::stat((files.path / name).c_str(), &written[name]), 0);

    // The files written stay alive aside (moved, not removed), so that no
    // copy can be given an inode number one of them had: a freed one is
    // soon handed out again.
    fx::TempFolder away;
    fs::copy(files.path, away.path / "copy", fs::copy_options::recursive);
    fx::TempFolder aside;
    for (const auto& entry : fs::directory_iterator(files.path))
        fs::rename(entry.path(), aside.path / entry.path().filename());
    fs::copy(away.path / "copy", files.path, fs::copy_options::recursive);
    for (const std::string& name : first) {
        const timespec times[2] = {written[name].st_atim, written[name].st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (files.path / name).c_str(), times, 0), 0);
        // Nothing but the write time and the bytes says which file it was.
        struct stat now {};
        ASSERT_EQ(::stat((files.path / name).c_str(), &now), 0);
        ASSERT_NE(now.st_ino, written[name].st_ino) << name;
        ASSERT_TRUE(now.st_ctim.tv_sec != written[name].st_ctim.tv_sec ||
                    now.st_ctim.tv_nsec != written[name].st_ctim.tv_nsec)
            << name;
    }
    EXPECT_TRUE(Claims(files.path / "_photo.jpg", files.path));
    EXPECT_TRUE(CGalleryRecords(files.Wide("trip")).Contains(files.Wide("trip/_photo.jpg")));

    EXPECT_EQ(RunGalleryFailures(false), std::vector<std::wstring>{});
    EXPECT_EQ(FilesBelow(files.path), first);
}

// The digest a record keeps of a file's bytes (FNV-1a, 64 bits).
uint64_t RecordTestDigest(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    return hash;
}

uint64_t RecordTestTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A record the version before wrote ("<size> <digest> <device> <inode>
// <change time> <write time> <path>") is read, the path to its last byte,
// a leading space too: written on a stick since mounted again under another
// device number, it still claims the gallery's files, and a run there adds
// nothing and rewrites it in this version's form.
TEST_F(CGalleryRecordTest, ARecordOfTheVersionBeforeStillClaimsTheGallerysFilesAfterARemount)
{
    WriteJpeg("photo.jpg", 40);
    WriteJpeg(" leading.jpg", 50);
    EXPECT_EQ(RunGalleryFailures(false), std::vector<std::wstring>{});
    const std::vector<std::string> first = FilesBelow(files.path);
    ASSERT_TRUE(std::find(first.begin(), first.end(), " leading.html") != first.end());

    std::string old = "Quorvandale gallery files 2\n";
    for (const std::string& name : first) {
        if (name == "photo.jpg" || name == " leading.jpg" || name == WideToUtf8(CGalleryRecord::kFileName))
            continue;
        QV::Platform::FileInformation information;
        ASSERT_TRUE(QV::Platform::GetLinkInformation(FileNameToWide((files.path / name).string()), information));
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "%llu %016llx %llu %llu %llu %llu ",
                      static_cast<unsigned long long>(information.size),
                      static_cast<unsigned long long>(RecordTestDigest(fx::ReadText(files.path / name))),
                      static_cast<unsigned long long>(information.device + 1),
                      static_cast<unsigned long long>(information.inode),
                      static_cast<unsigned long long>(RecordTestTime(information.lastChangeTime)),
                      static_cast<unsigned long long>(RecordTestTime(information.lastWriteTime)));
        old += numbers + name + "\n";
    }
    fs::remove(RecordFile());
    fx::WriteText(RecordFile(), old);
    ASSERT_EQ(::chmod(RecordFile().c_str(), 0600), 0);
    EXPECT_TRUE(Claims(files.path / "_photo.jpg", files.path));
    EXPECT_TRUE(Claims(files.path / " leading.html", files.path));

    EXPECT_EQ(RunGalleryFailures(false), std::vector<std::wstring>{});
    EXPECT_EQ(FilesBelow(files.path), first);
    EXPECT_TRUE(Claims(files.path / " leading.html", files.path));
    EXPECT_NE(fx::ReadText(RecordFile()).rfind("Quorvandale gallery files 2\n", 0), 0u);
}

} // namespace
