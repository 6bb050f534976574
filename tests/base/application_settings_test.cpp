/*
 * Checks that ApplicationSettings survives a write and a read through a registry archive, and that
 * the photo service's token goes to the secret store and not into the settings files. Each test
 * works on its own temporary configuration folder and its own in-memory store: Save writes the
 * "Defaults" section, Load reads it back over fresh defaults, and Store plants single raw values
 * for Load to parse. The store counts its calls, so the tests can also pin down how often saving
 * and loading touch it. The last tests cover the text form of number lists and values that were
 * not stored.
 */
#include "base/application_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "platform/text.h"
#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "platform/registry.h"

namespace {

// Holds secrets in memory, like a secret service that is always there.
class MemorySecretStore : public QV::Platform::ISecretStore {
public:
    bool Store(const std::wstring& name, const std::wstring& secret) override
    {
        ++calls;
        secrets[name] = secret;
        return true;
    }
    std::optional<std::wstring> Lookup(const std::wstring& name) override
    {
        ++calls;
        auto it = secrets.find(name);
        return it == secrets.end() ? std::nullopt : std::optional(it->second);
    }
    void Clear(const std::wstring& name) override
    {
        ++calls;
        secrets.erase(name);
    }

    // Public so that a test can empty or inspect the store directly without adding to the call
    // count.
    std::map<std::wstring, std::wstring> secrets;
    int calls = 0;  // every call may make a locked keyring ask for its password
};

// Settings go to a fresh folder named by XDG_CONFIG_HOME, as a first start sees it.
class ApplicationSettingsTest : public ::testing::Test {
protected:

    // Must return void: a failing ASSERT macro leaves the function with a plain return. Such a
    // failure ends Save alone, so the calling test runs on and its later checks may fail as well.
    void Save(const ApplicationSettings& settings)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.IsOpen());
        ASSERT_TRUE(archive.StartWriteSection(L"Defaults"));
        settings.Write(&archive, secrets);
    }

    // What the main window does: defaults, then whatever was saved.
    ApplicationSettings Load()
    {
        ApplicationSettings settings;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // On a first start there may be no key or section to read; then Read is skipped and the
        // constructor's defaults are returned as they are.
        if (archive.IsOpen() && archive.StartReadSection(L"Defaults"))
            settings.Read(&archive, secrets);
        return settings;
    }

    // Writes single values into "Defaults" (and "Defaults\\<section>").
    void Store(const wchar_t* section, const wchar_t* name, const wchar_t* text)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        archive.StartWriteSection(L"Defaults");
        // Sections nest: this call comes after "Defaults" was started, so the value lands in
        // "Defaults\\Web" when the section is "Web". With a null section it goes straight into
        // "Defaults".
        if (section != nullptr)
            archive.StartWriteSection(section);
        archive.WriteString(name, text);
    }

    // Joins the text of every file below the configuration folder, so a search for a secret does
    // not depend on which file the registry writes to.
    std::string SettingsFileText()
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config.path))
            if (entry.is_regular_file())
                text += QV::Test::ReadText(entry.path());
        return text;
    }

    // Has to be declared before configHome, whose initializer reads config.path; members are built
    // in the order of declaration.
    QV::Test::TempFolder config;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path.string()};
    MemorySecretStore secrets;
};

TEST_F(ApplicationSettingsTest, FirstStartHasTheDefaults)
{
    const ApplicationSettings settings = Load();
    EXPECT_EQ(settings, ApplicationSettings());
    EXPECT_EQ(settings.Columns, 3);
    EXPECT_EQ(settings.ThumbCX, 100);
    EXPECT_EQ(settings.Delay, 5);
    EXPECT_EQ(settings.XPelsPerMeter, 2834u);
    EXPECT_TRUE(settings.UseEffects);
    EXPECT_FALSE(settings.Hidden);
    EXPECT_TRUE(settings.AutoSelectTaggedImages);
    EXPECT_EQ(settings.CaptureSaveType, L"JPG");
    EXPECT_EQ(settings.ViewAnnotations, (QV::CArrayDWORD{0}));
    EXPECT_EQ(settings.ViewColumns, (QV::CArrayDWORD{0, 1, 2, 3}));
    EXPECT_EQ(settings.WebHeader, L"My Images");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the footer begins with this text.
    EXPECT_EQ(settings.WebFooter.rfind(L"Image index created by <a href=", 0), 0u);
    EXPECT_EQ(settings.Flickr.Token, L"");
}

// A field left at its default would pass even if Write or Read skipped it, because Load starts
// from the defaults. A new setting therefore needs a line here that gives it a different value.
TEST_F(ApplicationSettingsTest, EveryValueSurvivesAWriteAndARead)
{
    ApplicationSettings changed;
    changed.Page = 4;
    changed.DescriptionPage = 2;
    changed.WebOptionsPage = 3;
    changed.PrintOptionsPage = 1;
    changed.Columns = 5;
    changed.Rows = 7;
    changed.ThumbCX = 160;
    changed.ThumbCY = 120;
    changed.UseEffects = false;
    changed.SlideShowToolBar = false;
    changed.DontUseBackBuffer = true;
    changed.DontUseHalfTone = true;
    changed.MMX = false;
    changed.BatchOneForAll = false;
    changed.ShowDescriptions = false;
    changed.ZoomThumbnails = false;
    changed.ExifAutoRotate = false;
    changed.DoubleClickShowsFullScreen = false;
    changed.ToolTips = false;
    changed.Hidden = true;
    changed.Markers = false;
    changed.AutoSave = true;
    changed.ShortDates = false;
    changed.WalkFolders = false;
    changed.SystemThumbs = true;
    changed.CaptureSaveType = L"PNG";
    // Deliberately not in ascending order, so the comparison also shows that the order of a list
    // is kept.
    changed.ViewAnnotations = {11, 2};
    changed.ViewColumns = {0, 19, 8};
    changed.Repeat = false;
    changed.Shuffle = true;
    changed.RecursSubFolders = false;
    changed.ShowInformation = false;
    changed.Delay = 12;
    changed.Mood = 200;
    changed.Resolution = 1;
    changed.XPelsPerMeter = 3937;
    changed.YPelsPerMeter = 11811;
    changed.ShowFlickrPicOfInterest = false;
    changed.ShowFolders = true;
    changed.ShowDescription = false;
    changed.ShowAdvancedImageDetails = false;
    changed.ShowAddress = false;
    changed.ShowSearch = true;
    changed.ShowStatusBar = false;
    changed.BlackBackground = false;
    // Inverted instead of set to a literal, so that it differs from the default whichever value
    // that is.
    changed.BlackSkin = !changed.BlackSkin;
    changed.SearchByDate = true;
    changed.AutoSelectTaggedImages = false;
    changed.Flickr = {L"12345@N00", L"walker", L"Wäl Ker", L"72157-token"};
    changed.WebHeader = L"Holiday";
    // The default footer is not empty, so this shows that an empty text that was stored is read
    // back as empty and is not taken for a missing value.
    changed.WebFooter = L"";

    Save(changed);
    EXPECT_EQ(Load(), changed);
}

TEST_F(ApplicationSettingsTest, TokenIsKeptOnlyByTheSecretStore)
{
    ApplicationSettings settings;
    settings.Flickr = {L"12345@N00", L"walker", L"", L"72157-secret-token"};
    Save(settings);

    EXPECT_EQ(SettingsFileText().find("72157-secret-token"), std::string::npos);
    // The counterpart of the check above: finding the user name proves that the search really sees
    // the saved settings, since an empty text would hold no token either.
    EXPECT_NE(SettingsFileText().find("walker"), std::string::npos);
    EXPECT_EQ(Load().Flickr.Token, L"72157-secret-token");

    secrets.secrets.clear(); // no secret service: the token is not there next time
    EXPECT_EQ(Load().Flickr.Token, L"");
    EXPECT_EQ(Load().Flickr.UserName, L"walker");

    settings.Flickr.Token.clear(); // signing out forgets the stored token
    secrets.Store(L"other", L"kept");
    Save(settings);
    EXPECT_EQ(Load().Flickr.Token, L"");
    // The one entry left is the unrelated one added above: saving an empty token neither adds an
    // entry of its own nor wipes what others keep in the store.
    EXPECT_EQ(secrets.secrets.size(), 1u);
}

// A locked keyring asks for its password when it is used: somebody who never
// used the photo service is never asked, at start or at exit.
TEST_F(ApplicationSettingsTest, TheSecretStoreIsUsedOnlyForAPhotoServiceAccount)
{
    Save(ApplicationSettings());
    EXPECT_EQ(Load().Flickr.Token, L"");
    // Counts Store, Lookup and Clear alike, so neither the save nor the load may even ask the
    // store whether a token exists.
    EXPECT_EQ(secrets.calls, 0);

    ApplicationSettings user;
    user.Flickr = {L"12345@N00", L"walker", L"", L"token"};
    Save(user);
    EXPECT_EQ(Load().Flickr.Token, L"token");
    EXPECT_GT(secrets.calls, 0);
}

TEST_F(ApplicationSettingsTest, TheTokenIsStoredOnlyWhenItChanged)
{
    ApplicationSettings user;
    user.Flickr = {L"12345@N00", L"walker", L"", L"token"};
    Save(user);
    const int afterFirst = secrets.calls;
    // Exactly one call: the first save stores the token without looking it up beforehand.
    EXPECT_EQ(afterFirst, 1);
    // Every later save of the same token leaves the keyring alone.
    Save(user);
    // A separate object whose token came from the store and was not set by hand. Saving it must
    // recognise the token as already stored, just as saving the original object does.
    ApplicationSettings loaded = Load();
    const int afterLoad = secrets.calls;
    Save(loaded);
    Save(loaded);
    EXPECT_EQ(secrets.calls, afterLoad);
    EXPECT_EQ(afterLoad, afterFirst + 1);  // the load's one look-up

    // A new token is stored, signing out clears it once.
    loaded.Flickr.Token = L"renewed";
    Save(loaded);
    ASSERT_EQ(secrets.secrets.size(), 1u);
    EXPECT_EQ(secrets.secrets.begin()->second, L"renewed");
    loaded.Flickr.Token.clear();
    Save(loaded);
    Save(loaded);
    // One call stores "renewed" and one clears it; the second save after signing out adds none.
    // Over the whole test that makes four calls: store, look-up, store, clear.
    EXPECT_EQ(secrets.calls, afterLoad + 2);
    EXPECT_TRUE(secrets.secrets.empty());
}

// An empty text and a missing value differ: stored as "", the annotations read back as an empty
// list, but when not stored they keep their default {0}. Text without digits also has its rule:
// "--" gives {0} for the annotations, while blanks leave the columns at {0, 1, 2, 3}.
TEST_F(ApplicationSettingsTest, ListsReadBackAsStored)
{
    const struct {
        const wchar_t* annotations; // nullptr: not stored
        const wchar_t* columns;
        QV::CArrayDWORD expectedAnnotations;
        QV::CArrayDWORD expectedColumns;
    } cases[] = {
        {L"", nullptr, {}, {0, 1, 2, 3}},
        {L"--", L"  ", {0}, {0, 1, 2, 3}},
        {L"5-12-", L"3-2-1-0-", {5, 12}, {3, 2, 1, 0}},
        {nullptr, L"19-", {0}, {19}},
    };
    for (const auto& c : cases) {
        // Each case needs an empty key, since a null entry is simply not written. Without this,
        // the last case would still find "5-12-" from the case before it and read {5, 12} where
        // {0} is expected.
        QV::Platform::RegistryKey::CurrentUser().DeleteSubKey(Application::GetSettingsKey());
        if (c.annotations != nullptr)
            Store(nullptr, L"ViewAnnotations", c.annotations);
        if (c.columns != nullptr)
            Store(nullptr, L"ViewColumns", c.columns);
        const ApplicationSettings settings = Load();
        EXPECT_EQ(settings.ViewAnnotations, c.expectedAnnotations);
        EXPECT_EQ(settings.ViewColumns, c.expectedColumns);
    }
}

TEST_F(ApplicationSettingsTest, ListsAreWrittenAsNumbersEachFollowedByADash)
{
    ApplicationSettings settings;
    settings.ViewAnnotations = {5, 12};
    settings.ViewColumns = {};
    Save(settings);
    // Reads the raw text through the archive and not through ApplicationSettings: a round trip
    // would still pass if writer and reader changed their format together, although settings saved
    // earlier could then be misread.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.StartReadSection(L"Defaults"));
    // The columns start with a text that no list produces, so the empty result checked below must
    // have come from ReadString and not from the variable's initial value.
    std::wstring annotations, columns = L"unchanged";
    EXPECT_TRUE(archive.ReadString(L"ViewAnnotations", annotations));
    EXPECT_EQ(annotations, L"5-12-");
    archive.ReadString(L"ViewColumns", columns);
    EXPECT_EQ(columns, L"");
}

// Only the header is stored, so the "Web" section exists but is incomplete; each value has to fall
// back on its own, not the section as a whole.
TEST_F(ApplicationSettingsTest, MissingWebValuesKeepTheirDefaults)
{
    Store(L"Web", L"Header", L"Holiday");
    const ApplicationSettings settings = Load();
    EXPECT_EQ(settings.WebHeader, L"Holiday");
    EXPECT_EQ(settings.WebFooter, ApplicationSettings().WebFooter);
}

} // namespace
