// A libgsf input over one of the program's byte streams, so that libgsf reads
// a compound document where and when it asks, within the stream's size,
// instead of the whole file being copied into memory first. Used by the
// compound-document loader.
#pragma once

#include <gsf/gsf-input.h>

namespace QV {

class IStreamIn;

// A new input over the stream from its current position to its end (release
// it with g_object_unref). The stream must outlive the input and every
// duplicate libgsf makes of it. Null when the stream cannot tell its position
// or size.
GsfInput* CreateGsfStreamInput(IStreamIn& stream);

} // namespace QV
