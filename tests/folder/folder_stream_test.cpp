#include "folder/folder_stream.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "folder/folder_item_fixture.h"
#include "formats/fake_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "formats/pattern_page.h"
#include "platform/freeimage.h"
#include "platform/text.h"
#include "support/before_open.h"
#include "support/other_account.h"

namespace {

using namespace QV;
using FolderStream = QV::Test::FolderItemFixture;

TEST_F(FolderStream, InReadsTheItemsFile)
{
    FolderStreamIn stream(*ItemFor("photo.jpg"));
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(stream.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "jpeg");
    std::wstring name;
    stream.GetFileName(name);
    EXPECT_EQ(name, temp.Wide("photo.jpg"));
}

TEST_F(FolderStream, OutWritesATemporaryFileThatReplacesTheItemsFileOnCommit)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    FolderStreamOut stream(*item);
    std::wstring name;
    stream.GetFileName(name);
    EXPECT_NE(name, item->GetFilePath());
    EXPECT_TRUE(stream.Write("new", 3, nullptr));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "jpeg");
    EXPECT_TRUE(stream.Close(&g_NullStatus));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "new");
}

// The item's file is the user's own: reached through a link (here one into
// another folder), the link stays a link and the file it leads to takes the
// new content, keeping its permissions.
TEST_F(FolderStream, OutThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    const QV::Test::TempFolder pictures;
    QV::Test::WriteText(pictures.path / "real.jpg", "jpeg");
    ::chmod((pictures.path / "real.jpg").c_str(), 0600);
    fs::create_symlink(pictures.path / "real.jpg", temp.path / "link.jpg");
    {
        FolderStreamOut stream(*ItemFor("link.jpg"));
        EXPECT_TRUE(stream.Write("new", 3, nullptr));
        EXPECT_TRUE(stream.Close(&g_NullStatus));
    }
    EXPECT_TRUE(fs::is_symlink(temp.path / "link.jpg"));
    EXPECT_EQ(fs::read_symlink(temp.path / "link.jpg"), pictures.path / "real.jpg");
    EXPECT_EQ(QV::Test::ReadText(pictures.path / "real.jpg"), "new");
    EXPECT_EQ(fs::status(pictures.path / "real.jpg").permissions(), fs::perms(0600));
    EXPECT_TRUE(pictures.TempFiles().empty());
    EXPECT_TRUE(temp.TempFiles().empty());
}

TEST_F(FolderStream, ConstructorsThrowWhenTheFileCannotBeOpened)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    std::filesystem::remove(temp.path / "photo.jpg");
    EXPECT_THROW(FolderStreamIn{*item}, std::exception);

    const RefPtr<FolderItem> orphan(new RefObj<FolderItem>());
    EXPECT_THROW(FolderStreamIn{*orphan}, std::exception);
    EXPECT_THROW(FolderStreamOut{*orphan}, std::exception);

    std::filesystem::create_directory(temp.path / "folder");
    const RefPtr<FolderItem> folder = ItemFor("folder");
    EXPECT_THROW(FolderStreamIn{*folder}, std::exception);
}

} // namespace

namespace {

using namespace QV;

// A registry of two fake formats: one that writes, one whose writes fail.
class SaveImageFileTest : public QV::Test::FolderItemFixture {
protected:
    SaveImageFileTest()
    {
        writable.key = L"Writable";
        writable.extensions = L"WRT";
        writable.defaultExtension = L"WRT";
        writable.flags = IImageLoaderFactory::FlagCanWrite;
        writable.written = "new picture";
        failing.key = L"Failing";
        failing.extensions = L"FAL";
        failing.defaultExtension = L"FAL";
        registry.Register(std::make_unique<QV::Test::FakeLoaderFactory>(writable));
        registry.Register(std::make_unique<QV::Test::FakeLoaderFactory>(failing));
    }

    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::FakeFormat writable;
    QV::Test::FakeFormat failing;
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
    CLoadAny loader{registry};
    Image image;
};

TEST_F(SaveImageFileTest, ReplacesTheFileOnlyWhenTheWholeImageWasWritten)
{
    const std::wstring path = temp.Wide("photo.jpg");
    // Keys are compared without case; the format's default extension reaches the writer.
    EXPECT_TRUE(SaveImageFile(L"writable", loader, path, image, g_NullStatus));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "new picture");
    EXPECT_EQ(writable.writes, 1);

    QV::Test::WriteText(temp.path / "photo.jpg", "original");
    EXPECT_FALSE(SaveImageFile(L"Failing", loader, path, image, g_NullStatus));
    EXPECT_EQ(failing.writes, 1);
    for (const wchar_t* key : {L"", L"NoSuchFormat"})
        EXPECT_FALSE(SaveImageFile(key, loader, path, image, g_NullStatus));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "original");
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 1);
}

// Save and Save As onto a link write the file the link leads to: the link
// stays, the file takes the picture with its own permissions.
TEST_F(SaveImageFileTest, SavingOntoALinkWritesTheFileItLeadsTo)
{
    namespace fs = std::filesystem;
    fs::create_directory(temp.path / "pictures");
    QV::Test::WriteText(temp.path / "pictures" / "photo.jpg", "original");
    ::chmod((temp.path / "pictures" / "photo.jpg").c_str(), 0640);
    fs::create_symlink("pictures/photo.jpg", temp.path / "link.jpg");
    EXPECT_TRUE(SaveImageFile(L"Writable", loader, temp.Wide("link.jpg"), image, g_NullStatus));
    EXPECT_TRUE(fs::is_symlink(temp.path / "link.jpg"));
    EXPECT_EQ(fs::read_symlink(temp.path / "link.jpg"), "pictures/photo.jpg");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "pictures" / "photo.jpg"), "new picture");
    EXPECT_EQ(fs::status(temp.path / "pictures" / "photo.jpg").permissions(), fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "pictures"), {}), 1) << "no temporary file left";
}

// A link another account made in a folder everyone may write is not saved
// through: the save is refused with the system's reason and the file it
// leads to stays as it was. A name the program makes itself (Replace) has
// such a link replaced instead.
TEST_F(SaveImageFileTest, ALinkAnotherAccountMadeIsNeverWrittenThrough)
{
    namespace fs = std::filesystem;
    const fs::path shared = temp.path / "share";
    if (const std::string why = QV::Test::ShareWithOtherAccount(shared, 01777); !why.empty())
        GTEST_SKIP() << why;
    const fs::path link = shared / "photo.jpg";
    for (const auto mode : {CFileTemp::LinkAtTarget::WriteItsFile, CFileTemp::LinkAtTarget::Replace}) {
        const bool replace = mode == CFileTemp::LinkAtTarget::Replace;
        SCOPED_TRACE(replace ? "the program's own name" : "the user's picture");
        QV::Test::WriteText(temp.path / "notes.txt", "notes");
        ASSERT_TRUE(QV::Test::AsOtherAccount(
            [&] { return ::symlink((temp.path / "notes.txt").c_str(), link.c_str()) == 0; }));
        if (replace) {
            EXPECT_TRUE(SaveImageFile(L"Writable", loader, link.wstring(), image, g_NullStatus, mode));
            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_EQ(QV::Test::ReadText(link), "new picture");
        } else {
            try {
                SaveImageFile(L"Writable", loader, link.wstring(), image, g_NullStatus, mode);
                ADD_FAILURE() << "saved through the link";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code().value(), EACCES) << error.what();
            }
            EXPECT_TRUE(fs::is_symlink(link));
        }
        EXPECT_EQ(QV::Test::ReadText(temp.path / "notes.txt"), "notes");
        EXPECT_TRUE(temp.TempFiles().empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1) << "no temporary file is left";
        fs::remove(link);
    }
}

// The picture's name changed between the save's check and its open: another
// account sharing the folder moves the picture aside for a link to a private
// file of the user's, which the open may not follow. The save is refused
// saying that the name was changed (the system's "Permission denied" would
// send the user looking for a fault of the disk), and nothing is written.
// An open refused with the name as the check found it (its folder opened to
// others meanwhile, so that another account's link there may no longer be
// followed) is not said to be a changed name.
TEST_F(SaveImageFileTest, ANameChangedBetweenTheCheckAndTheOpenIsSaidToHaveChanged)
{
    namespace fs = std::filesystem;
    enum class Meanwhile { NameSwappedForALink, FolderOpenedToOthers };
    const struct {
        const char* what;
        Meanwhile meanwhile;
    } cases[] = {
        {"the name swapped for another account's link", Meanwhile::NameSwappedForALink},
        {"the folder of another account's link opened to others", Meanwhile::FolderOpenedToOthers},
    };
    const fs::path shared = temp.path / "share";
    const fs::path picture = shared / "photo.jpg";
    const fs::path aside = shared / ".moved";
    const fs::path notes = temp.path / "notes.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool swap = c.meanwhile == Meanwhile::NameSwappedForALink;
        fs::remove_all(shared);
        if (const std::string why = QV::Test::ShareWithOtherAccount(shared, 02775); !why.empty())
            GTEST_SKIP() << why;
        QV::Test::WriteText(notes, "notes");
        ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
        if (swap) {
            QV::Test::WriteText(picture, "picture");
        } else {
            // Followed while no one else may write in its folder.
            ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
            ASSERT_EQ(::symlink(notes.c_str(), picture.c_str()), 0);
            ASSERT_EQ(::lchown(picture.c_str(), QV::Test::kOtherAccount, QV::Test::kOtherAccount), 0);
        }
        const auto meanwhile = [&] {
            if (!swap)
                return ::chmod(shared.c_str(), 02775) == 0;
            return QV::Test::AsOtherAccount([&] {
                return ::rename(picture.c_str(), aside.c_str()) == 0 && ::symlink(notes.c_str(), picture.c_str()) == 0;
            });
        };
        bool changed = false;
        int code = 0;
        std::wstring reason;
        {
            // The check's look at the name, then the open's.
            const QV::Test::BeforeLookingAt racer("photo.jpg", 2, [&] { changed = meanwhile(); });
            try {
                SaveImageFile(L"Writable", loader, picture.wstring(), image, g_NullStatus);
                ADD_FAILURE() << "saved";
            } catch (const std::system_error& error) {
                code = error.code().value();
                reason = CannotWriteReason(error);
            }
            ASSERT_TRUE(racer.Ran()) << "the open looked at the name";
        }
        ASSERT_TRUE(changed);
        EXPECT_EQ(code, EACCES);
        EXPECT_EQ(Platform::WideToUtf8(reason),
                  Platform::WideToUtf8(swap ? CFileTemp::kNameChangedText : Platform::SystemErrorText(EACCES)));
        EXPECT_EQ(QV::Test::ReadText(notes), "notes");
        EXPECT_EQ(fs::status(notes).permissions(), fs::perms(0600));
        EXPECT_TRUE(fs::is_symlink(picture));
        if (swap) {
            EXPECT_EQ(QV::Test::ReadText(aside), "picture");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), swap ? 2 : 1) << "no temporary file is left";
        EXPECT_TRUE(temp.TempFiles().empty());
    }
}

// A write the system refuses (here the file-size limit, as a full disk
// refuses one) fails the save with the system's reason, in the status and in
// errno, and the file stays as it was.
TEST_F(SaveImageFileTest, AWriteTheSystemRefusesSaysWhy)
{
    QV::Test::WriteText(temp.path / "photo.jpg", "original");
    const auto saveOverTheLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QV::Test::RecordingStatus status;
        errno = 0;
        const bool saved = SaveImageFile(L"Writable", loader, temp.Wide("photo.jpg"), image, status);
        const int error = errno;
        return !saved && error == EFBIG && status.Of(L"SetItemError") == std::vector<std::wstring>{L"File too large"};
    };
    EXPECT_EXIT(std::_Exit(saveOverTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "original");
    EXPECT_TRUE(temp.TempFiles().empty());
}

// A file that cannot take the name (a folder holds it) is a failure; a file
// whose folder is missing is not even written. Neither leaves a temporary
// file anywhere.
TEST_F(SaveImageFileTest, AFileThatCannotBeCommittedIsAFailure)
{
    const QV::Test::TempFolder tempFolder;
    const QV::Test::ScopedEnv tmp("TMPDIR", tempFolder.Native(""));
    std::filesystem::create_directory(temp.path / "held.jpg");
    EXPECT_FALSE(SaveImageFile(L"Writable", loader, temp.Wide("held.jpg"), image, g_NullStatus));
    EXPECT_EQ(writable.writes, 1);
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "held.jpg"));
    EXPECT_TRUE(temp.TempFiles().empty());

    EXPECT_THROW(SaveImageFile(L"Writable", loader, temp.Wide("missing/photo.jpg"), image, g_NullStatus),
                 std::runtime_error);
    EXPECT_EQ(writable.writes, 1);
    EXPECT_FALSE(std::filesystem::exists(temp.path / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(tempFolder.path));
}

// A writer that throws, after it has written part of the file, fails the save
// with what it threw: nothing passes to the caller, the file stays as it was,
// and no temporary file is left. Running out of memory there is such a
// failure too, told with the system's words.
TEST_F(SaveImageFileTest, WhatAWriterThrowsIsAFailedSaveWithItsReason)
{
    const struct {
        const char* name;
        std::function<void()> fault;
        std::wstring reason;
    } cases[] = {
        {"a codec's error", [] { throw std::runtime_error("the codec broke"); }, L"the codec broke"},
        {"out of memory", [] { throw std::bad_alloc(); }, Platform::SystemErrorText(ENOMEM)},
    };
    QV::Test::WriteText(temp.path / "photo.jpg", "original");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writable.afterWrite = c.fault;
        QV::Test::RecordingStatus status;
        bool saved = true;
        EXPECT_NO_THROW(saved = SaveImageFile(L"Writable", loader, temp.Wide("photo.jpg"), image, status));
        EXPECT_FALSE(saved);
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.reason});
        EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "original");
        EXPECT_TRUE(temp.TempFiles().empty());
    }
}

// The program's own writers, each on a disk with room for only part of the
// picture: the write fails part-way, whatever the codec then throws or says,
// and the save fails with the system's reason ("No space left on device",
// also in errno). The user's file keeps every byte and nothing else is left
// on the disk.
class SaveImageFileOnAFullDiskTest : public ::testing::Test {
protected:
    SaveImageFileOnAFullDiskTest() { FreeImage_Initialise(FALSE); }
    ~SaveImageFileOnAFullDiskTest() override { FreeImage_DeInitialise(); }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
};

TEST_F(SaveImageFileOnAFullDiskTest, EveryWriterFailsWithTheSystemsReasonAndTheFileStaysWhole)
{
    constexpr std::size_t kRoom = 8192;
    const std::string original = "the user's picture, as it was";
    Image picture;
    QV::Test::AddNoisePage(picture, 256, 256);
    const ImageLoaderRegistry formats;
    CLoadAny loader(formats);
    const struct {
        const wchar_t* key;
        const char* name;
    } writers[] = {
        {L"JointPhotographicExpertsGroupJFIF", "photo.jpg"}, {L"PortableNetworkGraphics", "photo.png"},
        {L"TaggedImageFile", "photo.tif"},                   {L"MicrosoftWindowsBitmap", "photo.bmp"},
        {L"GIF", "photo.gif"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // Where there is room the picture is written, and it needs more than the full disk has.
        ASSERT_TRUE(SaveImageFile(w.key, loader, temp.Wide(w.name), picture, g_NullStatus));
        ASSERT_GT(std::filesystem::file_size(temp.path / w.name), 2 * kRoom);

        const QV::Test::FullFileSystem full(
            256 * 1024, [&](const std::filesystem::path& folder) { QV::Test::WriteText(folder / w.name, original); },
            kRoom);
        if (!full.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        QV::Test::RecordingStatus status;
        errno = 0;
        bool saved = true;
        EXPECT_NO_THROW(saved = SaveImageFile(w.key, loader, full.folder.Wide(w.name), picture, status));
        const int error = errno;
        EXPECT_FALSE(saved);
        const std::vector<std::wstring> reasons = status.Of(L"SetItemError");
        ASSERT_FALSE(reasons.empty());
        EXPECT_EQ(reasons.back(), Platform::SystemErrorText(ENOSPC));
        EXPECT_EQ(error, ENOSPC);
        EXPECT_EQ(QV::Test::ReadText(full.folder.path / w.name), original);
        EXPECT_EQ(full.Names(), (std::vector<std::string>{"filler", w.name}));
    }
}

} // namespace
