/*
 * Exercises the choice of a format for saved pictures against a small registry of test formats, a
 * JPEG one and a PNG one. ImageLoaderChoice takes a saved key, fills its list from the registry,
 * makes a loader for the chosen entry and stores the key with the loader's options. The tests
 * follow that path, with the settings kept in a temporary folder, and read the stored values back
 * through an archive.
 */
#include "ui/dialogs/image_loader_choice.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "ui/writable_formats.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class ImageLoaderChoiceTest : public ::testing::Test {
protected:
    // Puts a loader key into a section as an earlier save would have left it.
    void StoreKey(const std::wstring& section, const std::wstring& key)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(section));
        ASSERT_TRUE(archive.WriteString(L"Loader", key));
        archive.EndWriteSection();
    }

    std::wstring StoredKey(const std::wstring& section) { return fx::StoredLoaderKey(section); }

    fx::TempFolder folder;
    // Built from the path of the folder above, so it must stay declared after it; it is also
    // destroyed first.
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    fx::WritableFormats formats;
};

TEST_F(ImageLoaderChoiceTest, ListsWritableFormatsInKeyOrderWithExtensionAndTitle)
{
    ImageLoaderChoice choice(formats.registry);
    choice.FillLoaderList();
    ASSERT_EQ(choice.GetEntries().size(), 2u);
    EXPECT_EQ(choice.GetEntries()[0].text, L"JPG - JPEG Image");
    EXPECT_EQ(choice.GetEntries()[1].text, L"PNG - Portable Network Graphics");
    EXPECT_TRUE(choice.HasOptions(0));
    EXPECT_FALSE(choice.HasOptions(1));
    // With two entries, 2 is the first index past the end; -1 below stands for no entry. Both must
    // be answered without a loader or factory.
    EXPECT_FALSE(choice.HasOptions(2));
    EXPECT_EQ(choice.GetFactory(-1), nullptr);
}

TEST_F(ImageLoaderChoiceTest, TheSavedKeySelectsItsFormatWithoutRegardToCase)
{
    const struct {
        const wchar_t* saved;
        // JPG is entry 0 and PNG entry 1. A key that is not in the list, or an empty one, falls
        // back to 0.
        int selected;
    } cases[] = {
        {L"png", 1}, {L"PNG", 1}, {L"jpg", 0}, {L"Jpg", 0},
        {L"bmp", 0},  // listed only when it can be written
        {L"tiff", 0}, {L"", 0},
    };
    for (const auto& c : cases) {
        ImageLoaderChoice choice(formats.registry);
        // The key is set before the list is filled, and the selection is read after that.
        choice.SetSavedKey(c.saved);
        choice.FillLoaderList();
        EXPECT_EQ(choice.GetSelectedIndex(), c.selected) << testing::PrintToString(std::wstring(c.saved));
    }
}

TEST_F(ImageLoaderChoiceTest, SavingStoresTheKeyAndTheLoadersOptionsInItsOwnSection)
{
    StoreKey(L"Capture", L"png");
    {
        ImageLoaderChoice choice(formats.registry, L"ContactSheet");
        choice.ReadSavedKey();
        // The png stored under Capture must not be seen from the ContactSheet section.
        EXPECT_EQ(choice.GetSavedKey(), L"");
        choice.FillLoaderList();
        choice.ShowFormatOptions(0);
        EXPECT_TRUE(choice.SaveLoaderChoice(0));
    }
    EXPECT_EQ(StoredKey(L"ContactSheet"), L"JPG");
    EXPECT_EQ(StoredKey(L"Capture"), L"png");
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    // The options lie one level deeper than the key: ContactSheet, then JPG, then Quality.
    ASSERT_TRUE(archive.StartReadSection(L"ContactSheet"));
    ASSERT_TRUE(archive.StartReadSection(L"JPG"));
    DWORD quality = 0;
    EXPECT_TRUE(archive.ReadDword(L"Quality", quality));
    EXPECT_EQ(quality, 90u);

    // The next loader of the format starts from what was stored.
    ImageLoaderChoice again(formats.registry, L"ContactSheet");
    again.FillLoaderList();
    // Forgets what the earlier loaders read, so the single 90 expected below comes from the loader
    // made next.
    formats.jpeg.settingsRead.clear();
    again.EnsureLoader(0);
    EXPECT_EQ(formats.jpeg.settingsRead, std::vector<DWORD>{90});
}

TEST_F(ImageLoaderChoiceTest, ChangingTheFormatDropsTheFormerLoader)
{
    ImageLoaderChoice choice(formats.registry);
    choice.FillLoaderList();
    choice.EnsureLoader(0);
    // Asking again for the same entry keeps the loader, so the count of created ones stays at 1.
    choice.EnsureLoader(0);
    EXPECT_EQ(formats.jpeg.created, 1);
    choice.EnsureLoader(1);
    EXPECT_EQ(formats.jpeg.destroyed, 1);
    EXPECT_EQ(choice.GetCurrentFactory()->GetKey(), L"png");
}

TEST_F(ImageLoaderChoiceTest, WithoutWritableFormatsNothingIsLoadedOrStored)
{
    ImageLoaderRegistry empty(ImageLoaderRegistry::Contents::Empty);
    ImageLoaderChoice choice(empty);
    choice.FillLoaderList();
    EXPECT_TRUE(choice.GetEntries().empty());
    choice.EnsureLoader(0);
    choice.ShowFormatOptions(0);
    EXPECT_EQ(choice.GetLoader(), nullptr);
    // An empty list has no selection to save: the call gives false and no key appears under the
    // default section.
    EXPECT_FALSE(choice.SaveLoaderChoice(-1));
    EXPECT_EQ(StoredKey(L"Capture"), L"");
}

} // namespace
