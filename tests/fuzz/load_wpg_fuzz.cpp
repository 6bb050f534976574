// Fuzzes the WPG loader's read: the file as given, into a sink that touches
// every row and palette it is handed. A fault ends the read with the pages
// before it, never with an exception or a crash.
#include <cstddef>
#include <cstdint>

#include "base/blob.h"
#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/wpg/load_wpg.h"
#include "fuzz/touching_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static QV::ScopeObj<CLoadWpg> loader;
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    QV::Fuzz::TouchingSink sink;
    try {
        loader.Read(L"", stream, sink, QV::g_NullStatus);
    } catch (const QV::invalid_file&) {
        // A size over the pixel budget.
    }
    return 0;
}
