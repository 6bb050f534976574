// The tag named by the tag box: its entries read "Favourite (3)", a tag and
// the count of items carrying it, and a typed text is a tag as it stands.
#pragma once

#include <string>
#include <vector>

#include "folder/folder.h"

// The text before the last "(", trimmed at both ends; the whole text,
// trimmed, when it has no "(".
std::wstring TagOfTagBoxText(const std::wstring& text);

// The tag box's entries for the open folder's tag counts: "%s (%d)" for each
// tag in the order of the tag texts, "Favourite" always among them (count 0
// when no item carries it).
std::vector<std::wstring> MakeTagBoxEntries(QV::TagCountMap counts);
