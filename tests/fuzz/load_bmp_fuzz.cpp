// Fuzzes the BMP loader's read: the file as given, into a sink that touches
// every row and palette it is handed. Every failure must be a false result,
// never an exception or a fault. Any header is tried: the decoder refuses a
// page far larger than the bytes present, so a few bytes cannot ask for a
// page that would leave no time for the parsing.
#include <cstddef>
#include <cstdint>

#include "base/blob.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/bmp/load_bmp.h"
#include "fuzz/touching_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static QV::ScopeObj<CLoadBmp> loader;
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    QV::Fuzz::TouchingSink sink;
    loader.Read(L"", stream, sink, QV::g_NullStatus);
    return 0;
}
