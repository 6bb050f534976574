// Spell checking of single words through Hunspell, and the search for the
// dictionary of the user's language. Words cross to Hunspell in the
// dictionary's own encoding (several dictionaries are ISO-8859) and its
// suggestions come back from it. Used by the spell-checking edit.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class Hunspell;

namespace QV {

// What the spell-checking edit asks of a checker.
class ISpellChecker {
public:
    virtual ~ISpellChecker() = default;
    // True when the word is correct.
    virtual bool Spell(const std::wstring& word) = 0;
    // Corrections in the checker's order.
    virtual std::vector<std::wstring> Suggest(const std::wstring& word) = 0;
};

class HunspellChecker : public ISpellChecker {
public:
    // Loads the affix and dictionary files. Throws std::runtime_error when
    // the dictionary's encoding is one this system cannot convert to.
    HunspellChecker(const std::wstring& affixPath, const std::wstring& dictionaryPath);
    ~HunspellChecker() override;

    // A word that the dictionary's encoding cannot hold is not in it.
    bool Spell(const std::wstring& word) override;
    std::vector<std::wstring> Suggest(const std::wstring& word) override;
    // The encoding the dictionary declares (its "SET"), as iconv names it.
    const std::string& GetEncoding() const { return m_encoding; }

private:
    std::optional<std::string> ToDictionary(const std::wstring& word) const;
    std::wstring FromDictionary(const std::string& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    std::string m_encoding;
};

struct SpellDictionaryFiles {
    std::wstring Affix;
    std::wstring Dictionary;
};

// The names of the dictionaries to try, in order: the user's languages with
// a country, then the other installed dictionaries of the first language
// (its own country, such as de_DE, first), then en_US.
std::vector<std::wstring> SpellLanguageCandidates(const std::vector<std::wstring>& userLanguages,
                                                  const std::vector<std::wstring>& installed);

// The first candidate whose ".aff" and ".dic" both exist, looked for in the
// program's "dic" folder, then the program's folder, then the system's
// dictionary folder; nothing when none has both.
std::optional<SpellDictionaryFiles> FindSpellDictionary(const std::wstring& programFolder,
                                                        const std::wstring& systemFolder,
                                                        const std::vector<std::wstring>& userLanguages);

// Debian's dictionary folder.
inline const std::wstring kSystemDictionaryFolder = L"/usr/share/hunspell";

} // namespace QV
