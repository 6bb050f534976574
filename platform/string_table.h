// The program's string table: texts by the ids the rest of the program uses,
// compiled in from resources/strings/*.inc. Lookups are safe from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace QV::Platform {

struct StringTableEntry {
    unsigned id;
    const wchar_t* text;
};

extern const StringTableEntry g_StringTableEntries[];
extern const std::size_t g_StringTableSize;

// The text of `id`, or nullptr when the table has no such id.
const wchar_t* FindString(unsigned id);

// The text of `id`; throws std::runtime_error("Invalid string table entry")
// when the id is missing or its text is empty.
std::wstring LoadString(unsigned id);

// Ids that appear more than once in the table (a build mistake, shown by a test).
std::size_t CountDuplicateStringIds();

} // namespace QV::Platform
