// The texts a small dialog remembers from one use to the next: string values
// of one settings section, read when the dialog opens and written when it
// closes (the copyright, tag and photo-download dialogs write them on Cancel
// as well). Through the settings archive, so that any archive serves.
#pragma once

#include <vector>
#include <string>
#include <string_view>

#include "base/property_archive.h"

namespace QV {

// A value of the section and the text it is read into or written from.
struct RememberedText {
    const wchar_t* Name;
    std::wstring* Text;
};

// Each value present goes into its text; a missing value, or a section that
// cannot be opened, leaves the text as it is.
void ReadRememberedTexts(IPropertyArchive& archive, std::wstring_view section,
                         const std::vector<RememberedText>& texts);
// Every text as a string value of the section, which is made when missing;
// false when the section cannot be written (nothing is reported).
bool WriteRememberedTexts(IPropertyArchive& archive, std::wstring_view section,
                          const std::vector<RememberedText>& texts);

} // namespace QV
