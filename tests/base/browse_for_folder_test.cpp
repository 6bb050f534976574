/*
 * Drives folder browsing with a scripted picker in place of a window. The fixture makes a
 * temporary folder with a subfolder: the root is the starting selection and the subfolder is the
 * answer. The two entry points differ on cancel, as the item variant empties its item while the
 * path variant leaves its string alone.
 */
#include "base/browse_for_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "platform/text.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;

// Stands in for the dialog: records what was preselected and answers as told.
struct FakePicker {
    // No value here plays the part of a cancelled dialog.
    std::optional<std::wstring> answer;
    // This marker stays if the picker is never called, which an empty start value could not tell
    // from an empty preselection.
    std::wstring preselected = L"<not shown>";

    FolderPicker Get()
    {
        // The returned picker holds a pointer to this object, so the FakePicker must outlive it;
        // each test keeps it in a local variable across the call.
        return [this](const std::wstring& initialPath) {
            preselected = initialPath;
            return answer;
        };
    }
};

class BrowseForFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(temp.path / "chosen");
        rootPath = Platform::Utf8ToWide(temp.path.string());
        chosenPath = temp.Wide("chosen");
    }

    QV::Test::TempFolder temp;
    std::wstring rootPath, chosenPath;
};

TEST_F(BrowseForFolderTest, ItemIsPreselectedAndReplacedByTheChoice)
{
    CShellItem item;
    ASSERT_TRUE(item.ParseDisplayName(rootPath));
    FakePicker picker{chosenPath};
    EXPECT_TRUE(BrowseForFolder(item, picker.Get()));
    EXPECT_EQ(picker.preselected, rootPath);
    std::wstring path;
    EXPECT_TRUE(item.GetPath(path));
    EXPECT_EQ(path, chosenPath);
}

TEST_F(BrowseForFolderTest, CancelEmptiesTheItem)
{
    CShellItem item;
    ASSERT_TRUE(item.ParseDisplayName(rootPath));
    FakePicker picker{std::nullopt};
    EXPECT_FALSE(BrowseForFolder(item, picker.Get()));
    EXPECT_TRUE(item.IsNull());
}

TEST_F(BrowseForFolderTest, PathVariantPreselectsOnlyExistingFoldersAndKeepsThePathOnCancel)
{
    struct Case {
        const char* name;
        std::wstring path;
        std::optional<std::wstring> answer;
        std::wstring expectedPreselection;
        bool expectedResult;
        std::wstring expectedPath;
    };
    // This folder is never created, so the path is well formed but leads nowhere.
    const std::wstring missing = rootPath + L"/missing";
    const Case cases[] = {
        {"existing, chosen", rootPath, chosenPath, rootPath, true, chosenPath},
        {"existing, cancelled", rootPath, std::nullopt, rootPath, false, rootPath},
        {"missing, chosen", missing, chosenPath, L"", true, chosenPath},
        {"missing, cancelled", missing, std::nullopt, L"", false, missing},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        FakePicker picker{c.answer};
        EXPECT_EQ(BrowseForFolderPath(path, picker.Get()), c.expectedResult) << c.name;
        EXPECT_EQ(picker.preselected, c.expectedPreselection) << c.name;
        EXPECT_EQ(path, c.expectedPath) << c.name;
    }
}

} // namespace
