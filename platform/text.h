// Conversions between the program's wide strings and the encodings found at its
// boundaries: UTF-8 (libraries, file names, settings), UTF-16LE (stored formats
// and hashes defined over UTF-16) and the "ANSI code page" of 8-bit stored
// texts, which is UTF-8 here with Windows-1252 as the fallback for older data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QV::Platform {

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// Invalid UTF-8 sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
// Surrogate code points and values above U+10FFFF become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// A lone surrogate becomes U+FFFD.
std::wstring Utf16ToWide(std::u16string_view utf16);
std::u16string WideToUtf16(std::wstring_view wide);

// UTF-16LE bytes; an odd trailing byte is ignored.
std::wstring Utf16LEToWide(const uint8_t* bytes, std::size_t count);
std::vector<uint8_t> WideToUtf16LE(std::wstring_view wide);

// 8-bit stored text: UTF-8 when it is valid UTF-8, else Windows-1252, so that no
// byte of older data is lost.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view wide);
std::wstring Windows1252ToWide(std::string_view text);

// File names are bytes. Valid UTF-8 decodes as usual; each byte of an invalid
// sequence becomes U+DC80 + byte (a lone low surrogate, which decoded UTF-8 never
// holds), so that WideToFileName gives back exactly the bytes on disk.
std::wstring FileNameToWide(std::string_view bytes);
std::string WideToFileName(std::wstring_view wide);
// The byte a character of FileNameToWide stands for when it holds one byte of
// an invalid sequence; -1 for any other character.
int EscapedFileNameByte(wchar_t c);

// Length in UTF-16 code units: what a character count of the program means.
std::size_t Utf16Length(std::wstring_view wide);

// The text with case differences removed (Unicode case folding), for comparing
// texts without case; not for display.
std::wstring FoldCase(std::wstring_view wide);
// The text in lower case, character by character (Unicode's simple mapping,
// whatever the locale), so that its length and any name bytes kept as escapes
// stay as they are: for names that must be written in lower case.
std::wstring LowerCase(std::wstring_view wide);

// The text without the blanks, tabs and line ends at either end.
std::wstring_view TrimWhiteSpace(std::wstring_view text);

} // namespace QV::Platform
