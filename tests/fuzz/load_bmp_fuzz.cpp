// Fuzzes the BMP loader's read: the file as given, into a sink that touches
// every row and palette it is handed. Every failure must be a false result,
// never an exception or a fault. Headers of more than 2^22 pixels are passed
// over: a few bytes may ask for a page of up to 2^28 pixels (cut-off rows are
// accepted), and making such pages would leave no time for the parsing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/blob.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/bmp/load_bmp.h"
#include "fuzz/touching_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size >= 26) {
        const auto field = [&](std::size_t at) {
            return static_cast<int32_t>(uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                        uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24);
        };
        const int64_t width = field(18), height = field(22);
        if (std::abs(width * height) > (int64_t{1} << 22))
            return 0;
    }
    static QV::ScopeObj<CLoadBmp> loader;
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    QV::Fuzz::TouchingSink sink;
    loader.Read(L"", stream, sink, QV::g_NullStatus);
    return 0;
}
