/*
 * Looks up compiled-in resources by scanning a module's table from the start, so the first entry
 * with the id and type wins.
 */
#include "platform/resource.h"

namespace QV::Platform {

namespace {

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameTypeName(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (AsciiUpper(*a) != AsciiUpper(*b))
            return false;
    // Equal only if both ended together: "BIN" against "BINARY" stops at the terminator and 'A'.
    return *a == *b;
}

} // namespace

ResourceModule ProgramModule() { return {g_ProgramResourceEntries, g_ProgramResourceCount}; }

const ResourceEntry* FindResource(const ResourceModule& module, unsigned id, const wchar_t* type)
{
    for (std::size_t i = 0; i < module.count; ++i) {
        const ResourceEntry& entry = module.entries[i];
        if (entry.id == id && SameTypeName(entry.type, type))
            return &entry;
    }
    return nullptr;
}

} // namespace QV::Platform
