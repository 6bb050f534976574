/*
 * Checks spelling against Hunspell dictionaries written to temporary folders and against the
 * installed English one, then checks which dictionary files are picked for a user's languages. The
 * checker tests build a HunspellChecker from an .aff and .dic pair and ask it in wide strings, so
 * words have to cross into the dictionary's encoding and suggestions back out of it. The selection
 * tests go from language lists to an ordered candidate list, and then to a complete pair of files
 * on disk.
 */
#include "ui/spell_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"

namespace QV {
namespace {

using Test::TempFolder;
using Test::WriteText;

bool Contains(const std::vector<std::wstring>& list, const std::wstring& word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// A small dictionary in ISO-8859-1, as several Debian dictionaries are: the
// bytes are Latin-1, not UTF-8.
void WriteLatin1Dictionary(const TempFolder& folder, const std::string& name)
{
    // The literal is split after \xE9 because a hex escape takes in all hex digits that follow,
    // and the a and e would become part of the number. The .dic file below starts with its word
    // count, 3.
    WriteText(folder.path / (name + ".aff"), "SET ISO8859-1\nTRY \xE9" "aeiounc\n");
    WriteText(folder.path / (name + ".dic"), "3\ncaf\xE9\nna\xEFve\ncat\n");
}

TEST(HunspellCheckerTest, WordsCrossInTheDictionarysOwnEncoding)
{
    TempFolder folder;
    WriteLatin1Dictionary(folder, "fr_FR");
    HunspellChecker checker(folder.Wide("fr_FR.aff"), folder.Wide("fr_FR.dic"));
    EXPECT_EQ(checker.GetEncoding(), "ISO8859-1");
    struct Case {
        const wchar_t* Word;
        bool Correct;
    };
    // U+00C3 U+00A9 is what the two UTF-8 bytes of é look like when read as Latin-1; accepting
    // that word would show the encodings mixed up. The Japanese word has no Latin-1 form and must
    // count as misspelt.
    for (const Case& c : {Case{L"café", true}, Case{L"naïve", true}, Case{L"cat", true}, Case{L"cafe", false},
                          Case{L"caf\u00C3\u00A9", false}, Case{L"日本", false}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Word)));
        EXPECT_EQ(checker.Spell(c.Word), c.Correct);
    }
    EXPECT_TRUE(Contains(checker.Suggest(L"cafe"), L"café"));
    EXPECT_TRUE(checker.Suggest(L"日本").empty()) << "a word the encoding cannot hold has no corrections";
}

TEST(HunspellCheckerTest, TheSystemsEnglishDictionary)
{
    const std::wstring folder = kSystemDictionaryFolder + L"/";
    HunspellChecker checker(folder + L"en_US.aff", folder + L"en_US.dic");
    EXPECT_TRUE(checker.Spell(L"the"));
    EXPECT_FALSE(checker.Spell(L"teh"));
    EXPECT_TRUE(Contains(checker.Suggest(L"teh"), L"the"));
}

TEST(HunspellCheckerTest, AnEncodingThatCannotBeConvertedIsRefused)
{
    TempFolder folder;
    WriteText(folder.path / "xx.aff", "SET NO-SUCH-ENCODING\n");
    WriteText(folder.path / "xx.dic", "1\nword\n");
    EXPECT_THROW(HunspellChecker(folder.Wide("xx.aff"), folder.Wide("xx.dic")), std::runtime_error);
}

TEST(SpellDictionaryTest, LanguagesAreTriedFromTheUsersCountryToEnglish)
{
    struct Case {
        const char* Name;
        std::vector<std::wstring> User;
        std::vector<std::wstring> Installed;
        std::vector<std::wstring> Expected;
    };
    // For Austria, de_AT leads though it is not installed, de_DE comes before de_CH against the
    // installed order, and en_US closes the list while en_GB is left out. The British user gets
    // en_US once, ahead of en_AU.
    const std::vector<Case> cases{
        {"German (Austria)", {L"de_AT", L"de"}, {L"de_CH", L"de_DE", L"en_GB", L"en_US"},
         {L"de_AT", L"de_DE", L"de_CH", L"en_US"}},
        {"English (United Kingdom)", {L"en_GB", L"en"}, {L"en_AU", L"en_US"}, {L"en_GB", L"en_US", L"en_AU"}},
        {"language without country", {L"fr"}, {L"fr_BE"}, {L"fr_BE", L"en_US"}},
        {"C locale", {}, {L"de_DE"}, {L"en_US"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SpellLanguageCandidates(c.User, c.Installed), c.Expected);
    }
}

TEST(SpellDictionaryTest, TheDicFolderWinsOverTheProgramFolderAndTheSystemFolder)
{
    TempFolder program;
    TempFolder system;
    std::filesystem::create_directory(program.path / "dic");
    const auto touch = [](const std::filesystem::path& path) { WriteText(path, "x"); };
    touch(system.path / "de_DE.aff");
    touch(system.path / "de_DE.dic");
    touch(system.path / "en_US.aff");
    touch(system.path / "en_US.dic");
    touch(program.path / "de_DE.aff");
    touch(program.path / "de_DE.dic");
    touch(program.path / "dic" / "de_DE.aff");
    touch(program.path / "dic" / "de_DE.dic");
    // Only half of a dictionary in the preferred language: not taken.
    touch(program.path / "dic" / "de_AT.aff");

    const auto found = FindSpellDictionary(program.Wide(""), system.Wide(""), {L"de_AT", L"de"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Affix, program.Wide("dic/de_DE.aff"));
    EXPECT_EQ(found->Dictionary, program.Wide("dic/de_DE.dic"));

    // Places are taken away in turn: without dic the program folder's de_DE is found, and without
    // its .dic half the system folder's. it_IT falls back to en_US; once that loses its .dic
    // nothing is found, although the system folder still holds a complete de_DE pair.
    std::filesystem::remove_all(program.path / "dic");
    EXPECT_EQ(FindSpellDictionary(program.Wide(""), system.Wide(""), {L"de_AT"})->Affix, program.Wide("de_DE.aff"));
    std::filesystem::remove(program.path / "de_DE.dic");
    EXPECT_EQ(FindSpellDictionary(program.Wide(""), system.Wide(""), {L"de_AT"})->Affix, system.Wide("de_DE.aff"));
    EXPECT_EQ(FindSpellDictionary(program.Wide(""), system.Wide(""), {L"it_IT"})->Affix, system.Wide("en_US.aff"));
    std::filesystem::remove(system.path / "en_US.dic");
    EXPECT_FALSE(FindSpellDictionary(program.Wide(""), system.Wide(""), {L"it_IT"}));
}

} // namespace
} // namespace QV
