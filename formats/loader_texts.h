// String-table texts that several loaders show in their status.
#pragma once

#include "platform/win_types.h"

namespace QV {

constexpr UINT kEncodingTextId = 432;  // "Encoding %s", with the format's title
constexpr UINT kCanceledTextId = 121;  // "Canceled!"

} // namespace QV
