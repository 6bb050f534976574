// 8-bit strings stored in streams as a 32-bit little-endian length and that many
// bytes; the older per-folder cache files keep their texts this way.
#pragma once

#include <string>

#include "base/stream.h"

namespace QV {

// True with the string read; false when a read fails or the stream ends before
// the stored length, and then `text` is unchanged. A length of 0 gives an empty
// string. Memory grows only with bytes actually read, so a damaged length cannot
// make it reserve gigabytes.
bool ReadStringA(IStreamIn* stream, std::string& text);

} // namespace QV
