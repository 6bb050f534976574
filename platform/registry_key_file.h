// The text form of the settings store: a GLib key file with one group per key
// and typed values ("dword:", "sz:", "binary:"). Reading refuses anything it
// cannot take back exactly, so that the store sets such a file aside rather
// than lose part of it. Included only by platform/registry*.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry_tree.h"

namespace QV::Platform {

std::string WriteRegistryKeyFile(const RegistryNode& root);
// The tree of a key file's text; nothing, with the reason, for a damaged text
// (a group or value it cannot read, a key nested deeper than the limit).
std::optional<RegistryNode> ReadRegistryKeyFile(std::string_view text, std::string& reason);

} // namespace QV::Platform
