// The tag named by the tag box: its entries read "Favourite (3)", a tag and
// the count of items carrying it, and a typed text is a tag as it stands.
#pragma once

#include <string>

// The text before the last "(", trimmed at both ends; the whole text,
// trimmed, when it has no "(".
std::wstring TagOfTagBoxText(const std::wstring& text);
