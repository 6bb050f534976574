// The tooltip of a command: a command's string holds its status-bar prompt,
// a line feed, then the short text its buttons show as their tip.
#pragma once

#include <string>

// The part of the command's string after its first line feed; the whole
// string when it has none; empty when the string table has no such string.
std::wstring LoadCommandToolTip(unsigned commandId);

// The same for a string already loaded (null gives empty text).
std::wstring CommandToolTipOf(const wchar_t* text);
