// Replacing single characters by escape texts from a table: the shared step of
// the escaping for addresses (PathToUrl) and for XML and HTML (XmlEscape); and
// replacing every occurrence of a text (tokens in templates and messages).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace QV {

struct CharacterEscape {
    wchar_t character;
    std::wstring_view escape;
};

// Every character found in the table becomes its escape; the rest is copied.
std::wstring EscapeCharacters(std::wstring_view text, std::span<const CharacterEscape> escapes);

// Every occurrence of `from`, left to right, becomes `to`; replaced text is not
// searched again. Nothing for an empty `from`.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to);

// The text with every line break (CR LF, LF alone or CR alone) as CR LF.
std::wstring WithCrLfLineBreaks(std::wstring text);

} // namespace QV
