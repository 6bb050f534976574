// The program's modules: shared libraries of ours, installed beside the
// program, each carrying a large tree of system libraries (WebKit; the TLS
// and network stack) for features most runs never use. Each is loaded the
// first time its feature is used instead of at every start, and stays loaded
// for the rest of the process. A module speaks to the program only through
// the interface its one entry answers; it needs no symbol of the program.
#pragma once

#include <stdexcept>
#include <string>

namespace QV::Platform {

// The entry `entryName` of the module file `fileName`: the one beside the
// program, or, for a program of the build tree (a test, a benchmark), the one
// at `buildFolderPath` (may be null) when there is none beside it. Throws
// std::runtime_error telling that `feature` cannot be used, which file and why.
void* LoadProgramModuleEntry(const std::string& fileName, const char* buildFolderPath, const char* entryName,
                             const std::string& feature);

// The interface that the entry `entryName` of the module answers for
// `version`, the interface's version this program was built with. Throws as
// LoadProgramModuleEntry does, and when the module answers null: it was built
// for another version of the interface.
template <class Interface>
Interface& LoadProgramModule(const std::string& fileName, const char* buildFolderPath, const char* entryName,
                             int version, const std::string& feature)
{
    using Entry = Interface* (*)(int);
    const auto entry = reinterpret_cast<Entry>(LoadProgramModuleEntry(fileName, buildFolderPath, entryName, feature));
    Interface* module = entry(version);
    if (module == nullptr)
        throw std::runtime_error(feature + " cannot be used: its module belongs to another version of the program.");
    return *module;
}

} // namespace QV::Platform
