/*
 * Checks words and collects suggestions through Hunspell, and picks the dictionary files to load.
 * Each word goes from wide text to UTF-8 and, unless the dictionary uses UTF-8 itself, through
 * iconv to its encoding; suggestions take the same way back. The search lists the installed
 * dictionaries, orders the candidate names by the user's languages and takes the first with both
 * files. Conversion failures give empty results, and only the checker's constructor throws for an
 * encoding that cannot be converted.
 */
#include "ui/spell_checker.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <set>

#include <hunspell/hunspell.hxx>
#include <iconv.h>

#include "platform/text.h"

namespace QV {

namespace {

// Hunspell's names of encodings that iconv spells differently.
std::string IconvName(const std::string& encoding)
{
    if (encoding == "microsoft-cp1251")
        return "CP1251";
    if (encoding == "TIS620-2533")
        return "TIS-620";
    return encoding;
}

bool IsUtf8(const std::string& encoding) { return encoding == "UTF-8" || encoding == "utf-8" || encoding == "UTF8"; }

// iconv from one encoding to another; nothing when a character does not fit.
std::optional<std::string> Convert(const std::string& text, const std::string& to, const std::string& from)
{
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input = text;
    // Four bytes for each input byte plus 8, so five letters get 28. If that were too little,
    // iconv would fail and the word would be refused.
    std::string output(input.size() * 4 + 8, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || result > 0)  // > 0: characters replaced by a guess
        return std::nullopt;
    // iconv lowers outLeft by what it writes: 28 bytes with 23 left means 5 were used.
    output.resize(output.size() - outLeft);
    return output;
}

bool FileExists(const std::wstring& path)
{
    std::error_code error;
    // With the error code, a path that cannot be examined counts as missing and does not throw.
    return std::filesystem::is_regular_file(Platform::WideToFileName(path), error);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    // An empty folder gets no slash, so the name stays relative and does not become a path from
    // the root.
    if (folder.empty() || folder.back() == L'/')
        return folder + name;
    return folder + L"/" + name;
}

// The dictionary names (file names of ".aff" files without the extension) in the folder.
void ListDictionaries(const std::wstring& folder, std::set<std::wstring>& names)
{
    std::error_code error;
    // A folder that cannot be opened gives an empty loop, so a missing one adds no names.
    for (const auto& entry : std::filesystem::directory_iterator(Platform::WideToFileName(folder), error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".aff")
            names.insert(Platform::FileNameToWide(path.stem().native()));
    }
}

} // namespace

HunspellChecker::HunspellChecker(const std::wstring& affixPath, const std::wstring& dictionaryPath)
    : m_hunspell(std::make_unique<Hunspell>(Platform::WideToFileName(affixPath).c_str(),
                                            Platform::WideToFileName(dictionaryPath).c_str()))
{
    m_encoding = IconvName(m_hunspell->get_dict_encoding());
    // A trial conversion of one letter finds an unusable encoding at loading; otherwise Spell
    // would report every word as wrong.
    if (!IsUtf8(m_encoding) && !Convert("a", m_encoding, "UTF-8"))
        throw std::runtime_error("The dictionary's encoding " + m_encoding + " cannot be converted");
}

HunspellChecker::~HunspellChecker() = default;

std::optional<std::string> HunspellChecker::ToDictionary(const std::wstring& word) const
{
    const std::string utf8 = Platform::WideToUtf8(word);
    if (IsUtf8(m_encoding))
        return utf8;
    return Convert(utf8, m_encoding, "UTF-8");
}

std::wstring HunspellChecker::FromDictionary(const std::string& word) const
{
    if (IsUtf8(m_encoding))
        return Platform::Utf8ToWide(word);
    const auto utf8 = Convert(word, "UTF-8", m_encoding);
    // An empty string stands for a failed conversion, and Suggest leaves such entries out.
    return utf8 ? Platform::Utf8ToWide(*utf8) : std::wstring();
}

bool HunspellChecker::Spell(const std::wstring& word)
{
    const auto encoded = ToDictionary(word);
    return encoded && m_hunspell->spell(*encoded);
}

std::vector<std::wstring> HunspellChecker::Suggest(const std::wstring& word)
{
    std::vector<std::wstring> suggestions;
    const auto encoded = ToDictionary(word);
    if (!encoded)
        return suggestions;
    for (const std::string& suggestion : m_hunspell->suggest(*encoded)) {
        std::wstring wide = FromDictionary(suggestion);
        if (!wide.empty())
            suggestions.push_back(std::move(wide));
    }
    return suggestions;
}

// For user languages de_AT and fr_FR with de_CH and de_DE installed, the order is de_AT, fr_FR,
// de_DE, de_CH, en_US.
std::vector<std::wstring> SpellLanguageCandidates(const std::vector<std::wstring>& userLanguages,
                                                  const std::vector<std::wstring>& installed)
{
    std::vector<std::wstring> candidates;
    auto add = [&](const std::wstring& name) {
        // A name keeps its first, highest place when a later rule adds it again.
        if (std::find(candidates.begin(), candidates.end(), name) == candidates.end())
            candidates.push_back(name);
    };
    for (const std::wstring& name : userLanguages)
        if (name.size() > 3 && name[2] == L'_')
            add(name);
    if (!userLanguages.empty()) {
        const std::wstring language = userLanguages.front().substr(0, userLanguages.front().find(L'_'));
        std::wstring own = language + L"_";
        for (wchar_t c : language)
            own += static_cast<wchar_t>(std::towupper(c));
        // This name is only built from the language code, de giving de_DE, so it counts only if it
        // is installed.
        if (std::find(installed.begin(), installed.end(), own) != installed.end())
            add(own);
        // English's own country is the United States.
        if (language == L"en")
            add(L"en_US");
        for (const std::wstring& name : installed)
            if (name.size() > language.size() && name.compare(0, language.size() + 1, language + L"_") == 0)
                add(name);
    }
    add(L"en_US");
    return candidates;
}

std::optional<SpellDictionaryFiles> FindSpellDictionary(const std::wstring& programFolder,
                                                        const std::wstring& systemFolder,
                                                        const std::vector<std::wstring>& userLanguages)
{
    const std::vector<std::wstring> folders{JoinPath(programFolder, L"dic"), programFolder, systemFolder};
    // The set merges names found in several folders and sorts them, which fixes the order among
    // countries of one language.
    std::set<std::wstring> installed;
    for (const std::wstring& folder : folders)
        ListDictionaries(folder, installed);
    const auto candidates =
        SpellLanguageCandidates(userLanguages, std::vector<std::wstring>(installed.begin(), installed.end()));
    for (const std::wstring& name : candidates) {
        // Language outranks folder: a better candidate in the system folder wins over a later one
        // in the program's. Both files must come from the same folder.
        for (const std::wstring& folder : folders) {
            SpellDictionaryFiles files{JoinPath(folder, name + L".aff"), JoinPath(folder, name + L".dic")};
            // The affix file is looked for first.
            if (FileExists(files.Affix) && FileExists(files.Dictionary))
                return files;
        }
    }
    return std::nullopt;
}

} // namespace QV
