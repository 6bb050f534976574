// Lists of files as other programs put them on the clipboard or drop them
// ("x-special/gnome-copied-files", "text/uri-list"): any bytes must either
// name files or be refused, never fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell_namespace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::wstring> names;
    bool cut = false;
    QV::Platform::NamesOfCopiedFiles(text, names, cut);
    QV::Platform::NamesOfUriList(text);
    return 0;
}
