// Fuzzes the settings file reader: any text gives a tree or a reason, and a
// tree it gives is written back to a text that reads back to the same text,
// so that a setting read once is never changed by saving it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry_key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string reason;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = QV::Platform::ReadRegistryKeyFile(text, reason);
    if (!tree)
        return 0;
    const std::string written = QV::Platform::WriteRegistryKeyFile(*tree);
    const auto again = QV::Platform::ReadRegistryKeyFile(written, reason);
    if (!again || QV::Platform::WriteRegistryKeyFile(*again) != written)
        __builtin_trap();
    return 0;
}
