/*
 * Words the warning for a picture held at 8 bits a channel that replaces a file with deeper
 * samples, or gives an empty string.
 */
#include "formats/source_encoding.h"

#include "formats/built_in_formats.h"
#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "platform/format.h"

namespace QV {

std::wstring LostInWritingBack(const std::wstring& fileName, const SourceEncoding& source, const Image& image)
{
    // A PNG rewritten chunk by chunk keeps its samples as they are.
    const bool keepsSamples = source.Format == kPngFormat.Key && image.HasMetaData(MetaDataPngFile) &&
                              image.GetMetaData(MetaDataPngFile).IsReadable();
    // An unknown depth, 0, also ends here without a warning; a 16-bit TIFF goes on to the message.
    if (source.BitsPerSample <= 8 || keepsSamples)
        return {};
    return Platform::FormatString(L"'%s' was changed at 8 bits a channel: the finer steps of its %d-bit samples are lost.",
                                  fileName, source.BitsPerSample);
}

} // namespace QV
