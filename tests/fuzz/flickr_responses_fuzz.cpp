// Fuzzes the photo service's answers: the first byte chooses the response
// type and how many bytes each read hands over, the rest is the document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flickr/xml_parser.h"
#include "tests/flickr/piece_stream.h"

namespace {

template <class T>
void Parse(const std::string& document, std::size_t piece)
{
    T answer;
    QV::Test::PieceStream stream(document, piece);
    XmlParser<T>(answer).Parse(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string document(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t piece = (data[0] >> 3) == 0 ? 65536 : (data[0] >> 3);
    switch (data[0] & 7) {
    case 0: Parse<Response>(document, piece); break;
    case 1: Parse<FrobResponse>(document, piece); break;
    case 2: Parse<TokenResponse>(document, piece); break;
    case 3: Parse<UploadStatusResponse>(document, piece); break;
    case 4: Parse<UploadResponse>(document, piece); break;
    case 5: Parse<InterestingImageResponse>(document, piece); break;
    case 6: Parse<PhotoSetResponse>(document, piece); break;
    default: Parse<PhotoInfoResponse>(document, piece); break;
    }
    return 0;
}
