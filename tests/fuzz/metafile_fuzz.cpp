// Metafiles from outside, as files or as the thumbnails of documents: the
// header test and the record checks on any bytes, then whatever passes them
// played through libwmf or libemf2svg and drawn by librsvg, as the metafile
// loader plays it. The screen is made coarse (one pixel per 10 mm) so that
// enhanced and placeable drawings stay small and runs stay fast.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/referenced.h"
#include "formats/metafile/load_meta_file.h"
#include "formats/metafile/metafile_player.h"
#include "formats/metafile/metafile_records.h"
#include "formats/recording_sink.h"
#include "imaging/render.h"
#include "platform/device_caps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QV::Platform::SetScreenDeviceCaps({100, 100, 1000, 1000});
    static QV::CMetaFilePlayer player;
    QV::CRender::SetMetaFilePlayer(&player);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    QV::TestMetaFileKind(bytes);
    QV::ReadPlaceableHeader(bytes);
    QV::ReadEnhancedMetaFileHeader(bytes);
    const std::vector<uint8_t> plain = QV::PrepareWindowsMetaFile(bytes);
    if (!plain.empty())
        QV::FindMetaFileWindow(plain);
    QV::PrepareEnhancedMetaFile(bytes);

    QV::ScopeObj<CLoadMetaFile> loader;
    QV::Test::RecordingSink sink;
    loader.PlayMetaFileBytes(bytes, sink, QV::g_NullStatus);
    return 0;
}
