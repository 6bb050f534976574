// Binary resources compiled into the program (the sample image and the like),
// found by type and id as a module's resources are. The files under
// resources/binary/<TYPE>/<id>.<ext> become the program's module at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QV::Platform {

struct ResourceEntry {
    const wchar_t* type;
    unsigned id;
    const uint8_t* data;
    std::size_t size;
};

// What a module instance handle stands for: the table of its resources.
struct ResourceModule {
    const ResourceEntry* entries;
    std::size_t count;
};

// The program's own resources, generated at build time.
extern const ResourceEntry g_ProgramResourceEntries[];
extern const std::size_t g_ProgramResourceCount;
ResourceModule ProgramModule();

// The resource of that type (compared without case, as resource type names are)
// and id, or nullptr.
const ResourceEntry* FindResource(const ResourceModule& module, unsigned id, const wchar_t* type);

} // namespace QV::Platform
