/*
 * Converts text between wide strings, which hold one code point per element, and UTF-8, UTF-16,
 * Windows-1252 and raw file name bytes. Input that does not decode becomes U+FFFD, except in file
 * names, where its bytes are kept as lone low surrogates that the way back recognises. The 8-bit
 * and UTF-16LE conversions build on the UTF-8 and UTF-16 ones. Case folding, lower-casing and
 * trimming work on the same wide strings, and the functions keep no state.
 */
#include "platform/text.h"

#include <algorithm>

#include "platform/glib_holders.h"

namespace QV::Platform {
namespace {

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A negative wchar_t turns into a large unsigned value here and is replaced as well, so callers
// get a code point that UTF-8 and UTF-16 can encode.
uint32_t ValidCodePoint(wchar_t c)
{
    const auto value = static_cast<uint32_t>(c);
    return (IsSurrogate(value) || value > 0x10FFFF) ? kReplacementCharacter : value;
}

// The bytes 0x80-0x9F of Windows-1252; the five bytes it leaves undefined map to
// the C1 controls of the same value so that they survive a round trip.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr uint32_t kEscapedByteBase = 0xDC00;

void AppendUtf8(std::string& out, wchar_t c)
{
    // g_unichar_to_utf8 writes up to six bytes and no terminator, hence the explicit length in the
    // append.
    char buffer[6];
    const gint length = g_unichar_to_utf8(ValidCodePoint(c), buffer);
    out.append(buffer, static_cast<std::size_t>(length));
}

// Decodes UTF-8; `invalidByte` gives the character for each byte of an invalid sequence.
template <typename InvalidByte>
std::wstring DecodeUtf8(std::string_view utf8, InvalidByte invalidByte)
{
    std::wstring result;
    // Each step consumes at least one byte for one character, so the byte count is enough room.
    result.reserve(utf8.size());
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        if (*p == '\0') {  // GLib's decoder stops at NUL; the text goes on
            result.push_back(L'\0');
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // GLib answers -1 for an invalid sequence and -2 for one cut off by the end. Just one byte
        // is consumed, so decoding resumes at the next: E2 82 41 gives two invalid bytes, then
        // "A".
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            result.push_back(invalidByte(static_cast<unsigned char>(*p)));
            ++p;
        } else {
            result.push_back(static_cast<wchar_t>(c));
            p += g_utf8_skip[static_cast<unsigned char>(*p)];
        }
    }
    return result;
}

} // namespace

std::wstring Utf8ToWide(std::string_view utf8)
{
    return DecodeUtf8(utf8, [](unsigned char) { return kReplacementCharacter; });
}

std::wstring FileNameToWide(std::string_view bytes)
{
    // Bytes below 0x80 decode by themselves, so an invalid byte is 0x80 to 0xFF and lands in
    // U+DC80 to U+DCFF. GLib rejects encoded surrogates too, so a name holding ED B2 80 becomes
    // three escapes and cannot be confused with one.
    return DecodeUtf8(bytes, [](unsigned char byte) { return static_cast<wchar_t>(kEscapedByteBase + byte); });
}

std::string WideToFileName(std::wstring_view wide)
{
    std::string result;
    result.reserve(wide.size());
    for (wchar_t c : wide) {
        const auto value = static_cast<uint32_t>(c);
        // U+DCFF becomes the single byte FF again. Surrogates outside the escape range go through
        // AppendUtf8 and end up as U+FFFD.
        if (value >= kEscapedByteBase + 0x80 && value <= kEscapedByteBase + 0xFF)
            result.push_back(static_cast<char>(value - kEscapedByteBase));
        else
            AppendUtf8(result, c);
    }
    return result;
}

int EscapedFileNameByte(wchar_t c)
{
    const auto value = static_cast<uint32_t>(c);
    return value >= kEscapedByteBase + 0x80 && value <= kEscapedByteBase + 0xFF
               ? static_cast<int>(value - kEscapedByteBase)
               : -1;
}

std::string WideToUtf8(std::wstring_view wide)
{
    std::string result;
    result.reserve(wide.size());
    for (wchar_t c : wide)
        AppendUtf8(result, c);
    return result;
}

std::wstring Utf16ToWide(std::u16string_view utf16)
{
    std::wstring result;
    result.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const uint32_t unit = utf16[i];
        // The bounds test comes before the look at the next unit. D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = U+1F600; a high surrogate without its partner is replaced alone, and the unit
        // after it is read afresh.
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            const uint32_t low = utf16[++i];
            result.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        } else if (IsSurrogate(unit)) {
            result.push_back(kReplacementCharacter);
        } else {
            result.push_back(static_cast<wchar_t>(unit));
        }
    }
    return result;
}

std::u16string WideToUtf16(std::wstring_view wide)
{
    std::u16string result;
    result.reserve(wide.size());
    for (wchar_t c : wide) {
        const uint32_t value = ValidCodePoint(c);
        // The inverse split: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose
        // lower ten bits give DE00.
        if (value >= 0x10000) {
            result.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(value));
        }
    }
    return result;
}

std::wstring Utf16LEToWide(const uint8_t* bytes, std::size_t count)
{
    // The count is in bytes. Units are put together byte by byte, so neither the machine's byte
    // order nor the alignment of the data matters.
    std::u16string units(count / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf16ToWide(units);
}

std::vector<uint8_t> WideToUtf16LE(std::wstring_view wide)
{
    const std::u16string units = WideToUtf16(wide);
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

std::wstring Windows1252ToWide(std::string_view text)
{
    std::wstring result;
    result.reserve(text.size());
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Outside 0x80 to 0x9F, Windows-1252 agrees with the first 256 code points, so those bytes
        // keep their value.
        result.push_back(byte >= 0x80 && byte < 0xA0 ? static_cast<wchar_t>(kWindows1252High[byte - 0x80])
                                                     : static_cast<wchar_t>(byte));
    }
    return result;
}

namespace {

// GLib's validator refuses a NUL byte, which UTF-8 text may hold: each piece
// between NULs is checked on its own.
bool IsValidUtf8(std::string_view text)
{
    // After the last piece, start is one past the size and the loop ends. Empty text is checked as
    // one empty piece and counts as valid.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        if (!g_utf8_validate_len(text.data() + start, end - start, nullptr))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::wstring AnsiToWide(std::string_view text)
{
    // The choice covers the whole text: one invalid sequence makes all of it Windows-1252. C3 A9
    // reads as "é", and so does a lone E9.
    if (IsValidUtf8(text))
        return Utf8ToWide(text);
    return Windows1252ToWide(text);
}

std::string WideToAnsi(std::wstring_view wide)
{
    // Writes UTF-8 whatever the text was read from, so an "é" read from the byte E9 goes back as
    // C3 A9 and the byte length can grow.
    return WideToUtf8(wide);
}

std::size_t Utf16Length(std::wstring_view wide)
{
    std::size_t units = 0;
    for (wchar_t c : wide)
        units += ValidCodePoint(c) >= 0x10000 ? 2 : 1;
    return units;
}

std::wstring FoldCase(std::wstring_view wide)
{
    const std::string utf8 = WideToUtf8(wide);
    // Folding can change the length, as "ß" becomes "ss", so positions in the result do not carry
    // over to the original.
    const GCharPtr folded(g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size())));
    return Utf8ToWide(folded.get());
}

std::wstring LowerCase(std::wstring_view wide)
{
    std::wstring lower(wide);
    for (wchar_t& c : lower)
        if (!IsSurrogate(static_cast<uint32_t>(c)))
            c = static_cast<wchar_t>(g_unichar_tolower(static_cast<gunichar>(c)));
    return lower;
}

std::wstring_view TrimWhiteSpace(std::wstring_view text)
{
    constexpr std::wstring_view kWhite = L" \t\r\n";
    const std::size_t first = text.find_first_not_of(kWhite);
    if (first == std::wstring_view::npos)
        return {};
    // The result views the caller's characters and must not outlive them. In " a b " the first
    // kept index is 1 and the last is 3, so three characters remain.
    return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

} // namespace QV::Platform
