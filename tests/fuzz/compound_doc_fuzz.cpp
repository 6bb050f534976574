// Compound documents from outside: libgsf reads the storage and the summary
// information over the program's stream, and a thumbnail found there is played
// as a metafile, as the compound-document loader does for a file the user opens.
// libgsf's complaints about damaged documents are silenced to keep runs fast.
#include <glib.h>

#include <cstddef>
#include <cstdint>

#include "base/blob.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/compound_doc/load_compound_doc.h"
#include "formats/metafile/metafile_player.h"
#include "formats/recording_sink.h"
#include "imaging/render.h"
#include "platform/device_caps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    QV::Platform::SetScreenDeviceCaps({100, 100, 1000, 1000});
    static QV::CMetaFilePlayer player;
    QV::CRender::SetMetaFilePlayer(&player);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    QV::ScopeObj<CLoadCompoundDoc> loader;
    QV::Test::RecordingSink sink;
    loader.Read(L"", stream, sink, QV::g_NullStatus);
    return 0;
}
