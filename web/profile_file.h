// A template set's ".ini" file, read by the rules of the Windows profile
// functions that such files are written for: sections and keys compare without
// case and the first match counts; a value is the text after the first '=',
// without blanks at either end and without one pair of quotes around it; no
// escapes are decoded (a backslash is an ordinary character); lines starting
// with ';' are comments. Strings are read through a buffer of 10240 characters
// and a section's lines through one of 1024, as the template sets expect.
// GKeyFile is no substitute: it decodes escapes and refuses such files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace QV {

class ProfileFile {
public:
    // The buffers (in UTF-16 units, the terminator included) of a string and
    // of a section's lines.
    static constexpr std::size_t kStringBuffer = 10240;
    static constexpr std::size_t kSectionBuffer = 1024;

    // A file that cannot be read reads as empty: every lookup gives its default.
    // Its text is read as ReadTextFile reads one (web/template_sets.h).
    static ProfileFile Read(const std::wstring& path);
    static ProfileFile FromText(std::wstring_view text);

    // The value of the key, at most kStringBuffer - 1 units long; the default
    // when the section or the key is missing.
    std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view fallback) const;
    // The value's leading decimal number (a sign allowed; 0 when it has no
    // digit); the default when the key is missing.
    int GetInt(std::wstring_view section, std::wstring_view key, int fallback) const;
    // The section's entries as "key=value" lines, in file order, as far as they
    // fit whole into kSectionBuffer (each line and its terminator, and a final
    // terminator); comment lines are left out.
    std::vector<std::wstring> GetSection(std::wstring_view section) const;

private:
    struct Entry {
        std::wstring key;
        std::wstring value;
        bool hasValue;  // the line had an '='
    };
    struct Section {
        std::wstring name;
        std::vector<Entry> entries;
    };

    // The first section of that name, or null.
    const Section* FindSection(std::wstring_view name) const;
    // The first entry of that key in the first section of that name, or null.
    const Entry* Find(std::wstring_view section, std::wstring_view key) const;

    std::vector<Section> m_sections;
};

} // namespace QV
