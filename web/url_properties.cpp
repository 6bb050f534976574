/*
 * Keeps settings as a sorted map of text entries and turns that map into query text and back. The
 * bool and number writes become text through WriteString, and their reads fetch the text through
 * ReadString and convert it, so an entry has no type of its own. FromString and ToString work on
 * the map directly, splitting or joining at '=' and '&' and converting each name and value.
 */
#include "web/url_properties.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/path_helpers.h"
#include "platform/text.h"

namespace {

// The leading decimal number of a text: blanks, then an optional sign, then
// digits. The magnitude saturates far above every 32-bit limit.
struct LeadingNumber {
    bool negative = false;
    uint64_t magnitude = 0;
};

LeadingNumber ReadLeadingNumber(std::wstring_view text)
{
    // 2^40 lies above both 32-bit limits, so the callers still see that a number was too large,
    // and 2^40 * 10 + 9 is far from overflowing 64 bits however many digits follow.
    constexpr uint64_t kSaturated = uint64_t{1} << 40;
    LeadingNumber number;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    // The index moves past '+' as well as '-'. A second sign is no digit, so "--5" reads as 0.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        number.negative = text[i++] == L'-';
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        number.magnitude = std::min(kSaturated, number.magnitude * 10 + static_cast<uint64_t>(text[i] - L'0'));
    return number;
}

// _wtol and _wtoi: out-of-range values give the nearer limit.
int32_t SignedValue(std::wstring_view text)
{
    const LeadingNumber number = ReadLeadingNumber(text);
    const int64_t value = number.negative ? -static_cast<int64_t>(number.magnitude) : static_cast<int64_t>(number.magnitude);
    // "3000000000" gives 2147483647 and "-3000000000" gives -2147483648.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// wcstoul: a negative number wraps (so "-1" is the largest value); a magnitude
// beyond the range gives the largest value whatever the sign.
uint32_t UnsignedValue(std::wstring_view text)
{
    const LeadingNumber number = ReadLeadingNumber(text);
    // Tested before the sign is applied, so "-4294967296" gives 4294967295 and not a wrapped 0.
    if (number.magnitude > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    const auto value = static_cast<uint32_t>(number.magnitude);
    return number.negative ? static_cast<uint32_t>(0u - value) : value;
}

} // namespace

bool CURLProperties::WriteBinary(std::wstring_view, const void*, DWORD) { return false; }

bool CURLProperties::WriteString(std::wstring_view name, std::wstring_view text)
{
    // The value ends at its first NUL. Without one, find gives npos and substr keeps the whole
    // text.
    m_values[std::wstring(name)] = std::wstring(text.substr(0, text.find(L'\0')));
    return true;
}

bool CURLProperties::WriteBool(std::wstring_view name, bool value) { return WriteString(name, value ? L"True" : L"False"); }

bool CURLProperties::WriteLong(std::wstring_view name, LONG value) { return WriteString(name, std::to_wstring(value)); }

bool CURLProperties::WriteInt(std::wstring_view name, int value) { return WriteString(name, std::to_wstring(value)); }

bool CURLProperties::WriteDword(std::wstring_view name, DWORD value) { return WriteString(name, std::to_wstring(value)); }

bool CURLProperties::ReadBinary(std::wstring_view, void*, DWORD&) { return false; }

bool CURLProperties::ReadString(std::wstring_view name, std::wstring& text)
{
    const auto found = m_values.find(std::wstring(name));
    if (found == m_values.end())
        return false;
    text = found->second;
    return true;
}

// The value is assigned only after the entry was found, so a caller can preset its default. Text
// without digits still counts as found: "idx=abc" sets 0 and returns true.
template <class T, class Convert>
bool CURLProperties::ReadNumber(std::wstring_view name, T& value, Convert convert)
{
    std::wstring text;
    if (!ReadString(name, text))
        return false;
    value = convert(text);
    return true;
}

bool CURLProperties::ReadBool(std::wstring_view name, bool& value)
{
    std::wstring text;
    if (!ReadString(name, text))
        return false;
    // The result tells only that the entry exists: "1" or "yes" sets the value to false and still
    // returns true.
    value = QV::Platform::FoldCase(text) == L"true";
    return true;
}

bool CURLProperties::ReadLong(std::wstring_view name, LONG& value) { return ReadNumber(name, value, SignedValue); }

bool CURLProperties::ReadInt(std::wstring_view name, int& value) { return ReadNumber(name, value, SignedValue); }

bool CURLProperties::ReadDword(std::wstring_view name, DWORD& value) { return ReadNumber(name, value, UnsignedValue); }

bool CURLProperties::StartWriteSection(std::wstring_view) { return false; }
bool CURLProperties::StartReadSection(std::wstring_view) { return false; }
bool CURLProperties::EndWriteSection() { return false; }
bool CURLProperties::EndReadSection() { return false; }

bool CURLProperties::FromString(std::wstring_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        // A name ends at '=' or '&', whichever comes first. With neither, npos is cut down to the
        // text's size.
        const std::size_t nameEnd = std::min(text.find_first_of(L"=&", position), text.size());
        const std::wstring_view name = text.substr(position, nameEnd - position);
        std::wstring_view value;
        position = nameEnd;
        if (position < text.size() && text[position] == L'=') {
            // Only '&' is searched for, so "a=1=2&b" gives "a" the value "1=2" and then "b" an
            // empty value.
            const std::size_t valueEnd = std::min(text.find(L'&', position + 1), text.size());
            value = text.substr(position + 1, valueEnd - position - 1);
            position = valueEnd;
        }
        // This step also keeps the loop moving: at "&&" the name is empty, and without it the
        // position would stay put forever. A trailing '&' adds no entry.
        if (position < text.size())
            ++position;  // the '&'
        // Unescaping comes after the split, so an escaped '&' or '=' inside a name or value does
        // not act as a separator. For a repeated name the last value wins.
        m_values[QV::UrlToPath(name)] = QV::UrlToPath(value);
    }
    return true;
}

std::wstring CURLProperties::ToString()
{
    std::wstring text;
    for (const auto& [name, value] : m_values) {
        // Every entry adds at least '=', so the text is empty only before the first one, even when
        // that entry's name and value are empty.
        if (!text.empty())
            text += L'&';
        text += QV::PathToUrl(name);
        text += L'=';
        text += QV::PathToUrl(value);
    }
    return text;
}
