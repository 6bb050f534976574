/*
 * Covers renaming by template from the text rules up to whole jobs on disk. Two parameterised
 * tests and a split test check how names are built and taken apart. The fixture then writes small
 * files, selects some of them and runs StartRenameJob, whose template and next number live in the
 * Rename section of the settings. Since the files often hold their own old names, a test can tell
 * which file ended up under a name and that none was overwritten.
 */
#include "ui/dialogs/rename_settings.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "tests/ui/selected_folder_fixture.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

struct TemplateCase {
    const wchar_t* pattern;
    const wchar_t* oldBase;
    uint32_t number;
    const wchar_t* expected;
};

class NameFromTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(NameFromTemplateTest, FillsDigitsAndOldCharacters)
{
    const auto& c = GetParam();
    EXPECT_EQ(NameFromTemplate(c.pattern, c.oldBase, c.number), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, NameFromTemplateTest,
    ::testing::Values(TemplateCase{L"File####", L"a", 1, L"File0001"},
                      TemplateCase{L"##", L"a", 123, L"23"},          // high digits dropped
                      TemplateCase{L"A#B#", L"a", 7, L"A0B7"},        // one number over the whole template
                      TemplateCase{L"IMG_????", L"DSC01234", 1, L"IMG_1234"},
                      TemplateCase{L"????????", L"ab", 1, L"ab      "},  // blanks past the old name
                      TemplateCase{L"Holiday", L"a", 5, L"Holiday"}));

struct SplitCase {
    const wchar_t* base;
    const wchar_t* extension;
    const wchar_t* joined;
};

class FileNameJoinTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FileNameJoinTest, PutsTheDotOnlyWhereMissing)
{
    // Both .jpg and jpg give photo.jpg, and an empty extension adds no dot at the end.
    EXPECT_EQ(JoinFileName(GetParam().base, GetParam().extension), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameJoinTest,
                         ::testing::Values(SplitCase{L"photo", L".jpg", L"photo.jpg"},
                                           SplitCase{L"photo", L"jpg", L"photo.jpg"},  // typed without its dot
                                           SplitCase{L"photo", L"", L"photo"}));

TEST(FileNameSplitTest, KeepsTheDotWithTheExtensionAndDropsTheFolder)
{
    std::wstring base, extension;
    // The split is at the last dot, so the first one stays in the base: a.b and .jpg.
    SplitFileName(L"/pictures/a.b.jpg", base, extension);
    EXPECT_EQ(base, L"a.b");
    EXPECT_EQ(extension, L".jpg");
    // Reuses both strings, so the .jpg left by the first call must be overwritten with an empty
    // text.
    SplitFileName(L"README", base, extension);
    EXPECT_EQ(base, L"README");
    EXPECT_EQ(extension, L"");
}

class RenameSettingsTest : public fx::SelectedFolderFixture {
protected:
    // Writes the two values as a former session would have left them, for the next RenameSettings
    // to pick up.
    void Store(const std::wstring& pattern, DWORD position)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"Rename"));
        archive.WriteString(L"Template", pattern);
        archive.WriteDword(L"Position", position);
        archive.EndWriteSection();
    }

    // Renames the selection with `pattern` from 1; the stored position after.
    DWORD Run(const std::vector<std::string>& selected, const std::wstring& pattern)
    {
        {
            // Lives in a block of its own, so that it is gone before a second object reads the
            // stored values.
            RenameSettings rename;
            rename.Template = pattern;
            // Set by hand because a new object starts from the stored position, which an earlier
            // run in the same test may have moved.
            rename.Position = 1;
            RefPtr<Folder> folder = Open(selected);
            EXPECT_TRUE(StartRenameJob(*folder, rename, status));
        }
        RenameSettings stored;
        EXPECT_EQ(stored.Template, pattern);
        return static_cast<DWORD>(stored.Position);
    }

    fx::RecordingStatus status;
};

TEST_F(RenameSettingsTest, DefaultsWithoutStoredValuesAndKeepsWhatIsStored)
{
    {
        RenameSettings first;
        EXPECT_EQ(first.Template, L"File####");
        EXPECT_EQ(first.Start, 1);
    }
    Store(L"Trip ##", 42);
    RenameSettings stored;
    EXPECT_EQ(stored.Template, L"Trip ##");
    EXPECT_EQ(stored.Position, 42);
    EXPECT_EQ(stored.Start, 1);  // the start is never taken from the settings
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, NumbersTheSelectionInFolderOrder);

TEST_F(RenameSettingsTest, NumbersTheSelectionInFolderOrder)
{
    for (const char* name : {"a.jpg", "b.png", "c.jpg", "d.jpg"})
        fx::WriteText(files.path / name, name);
    // Three files take the numbers 1 to 3, so 4 is stored as the next one.
    EXPECT_EQ(Run({"a.jpg", "b.png", "c.jpg"}, L"File####"), 4u);
    // Each file keeps its own extension, and d.jpg, which was not selected, keeps its name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"File0001.jpg", "File0002.png", "File0003.jpg", "d.jpg"}));
    EXPECT_TRUE(status.errors.empty());
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, ATemplateWithoutNumberRenamesOnlyTheFirst);

TEST_F(RenameSettingsTest, ATemplateWithoutNumberRenamesOnlyTheFirst)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        fx::WriteText(files.path / name, name);
    // The first rename moves the position from 1 to 2. The second file would also become Same.jpg,
    // so it fails and its number is not used up.
    EXPECT_EQ(Run({"a.jpg", "b.jpg"}, L"Same"), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Same.jpg", "b.jpg"}));
    EXPECT_EQ(status.errors, std::vector<std::wstring>{L"Failed to rename"});
    // The content shows that the first file holds the name and was not replaced by b.jpg.
    EXPECT_EQ(fx::ReadText(files.path / "Same.jpg"), "a.jpg");
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, ATargetOutsideTheSelectionStaysAndEveryItemFails);

TEST_F(RenameSettingsTest, ATargetOutsideTheSelectionStaysAndEveryItemFails)
{
    for (const char* name : {"a.jpg", "b.jpg", "File1.jpg"})
        fx::WriteText(files.path / name, name);
    // A failure does not move the position, so b.jpg is tried with File1.jpg as well: two errors,
    // and 1 is still the next number.
    EXPECT_EQ(Run({"a.jpg", "b.jpg"}, L"File#"), 1u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"File1.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(fx::ReadText(files.path / "File1.jpg"), "File1.jpg");
    EXPECT_EQ(status.errors.size(), 2u);
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, ATemplateThatLeavesTheFolderIsRefused);

TEST_F(RenameSettingsTest, ATemplateThatLeavesTheFolderIsRefused)
{
    // The sub-folder really exists, so Sub/x1.jpg could be made; nothing but the refusal keeps it
    // empty.
    std::filesystem::create_directory(files.path / "Sub");
    fx::WriteText(files.path / "a.jpg", "a");
    for (const wchar_t* pattern : {L"Sub/x#", L"../x#", L"x:#*"}) {
        // The recorder is shared by the three runs, and each is expected to give exactly one
        // error.
        status.errors.clear();
        EXPECT_EQ(Run({"a.jpg"}, pattern), 1u) << pattern;
        EXPECT_EQ(status.errors, std::vector<std::wstring>{L"Failed to rename"});
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Sub", "a.jpg"}));
    EXPECT_TRUE(std::filesystem::is_empty(files.path / "Sub"));
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, FoldersArePassedOver);

TEST_F(RenameSettingsTest, FoldersArePassedOver)
{
    std::filesystem::create_directory(files.path / "Folder");
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "b.jpg", "b");
    // The folder uses up no number and counts as no error: the files become P1 and P2, and 3 is
    // next.
    EXPECT_EQ(Run({"Folder", "a.jpg", "b.jpg"}, L"P#"), 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Folder", "P1.jpg", "P2.jpg"}));
    EXPECT_TRUE(status.errors.empty());
}

QV_TEST_STARTS_THREADS(RenameSettingsTest, CancelStopsTheJobAfterTheCurrentItem);

TEST_F(RenameSettingsTest, CancelStopsTheJobAfterTheCurrentItem)
{
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "b.jpg", "b");
    RenameSettings rename;
    RefPtr<Folder> folder = Open({"a.jpg", "b.jpg"});
    status.cancelled = true;
    // The flag is already set when the job begins, yet the first file is renamed, with the default
    // template and number 1. The job then stops and gives false.
    EXPECT_FALSE(StartRenameJob(*folder, rename, status));
    EXPECT_EQ(Names(), (std::vector<std::string>{"File0001.jpg", "b.jpg"}));
}

} // namespace
