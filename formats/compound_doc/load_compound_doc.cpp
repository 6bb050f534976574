/*
 * Digs the thumbnail metafile out of a structured-storage document and plays it into the sink.
 * Read goes layer by layer: stream input, storage, summary stream, property set, clipboard blob,
 * then the bytes after the clipboard headers to CLoadMetaFile. A failure up to the property set
 * puts an error text on the status through Fail, while a missing or too small thumbnail returns
 * false without one. The GObjectPtr holders release what was opened on each of these exits.
 */
#include "formats/compound_doc/load_compound_doc.h"

#include <gsf/gsf-blob.h>
#include <gsf/gsf-clip-data.h>
#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>
#include <span>

#include "base/referenced.h"
#include "formats/compound_doc/gsf_stream_input.h"
#include "formats/metafile/load_meta_file.h"

namespace {

// String ids of the error texts.
constexpr UINT kStringNoLockBytes = 437;      // "Failed to retrieve LockBytes"
constexpr UINT kStringNoStorage = 128;        // "Failed to open storage"
constexpr UINT kStringNoSummary = 130;        // "No Summary-Information"
constexpr UINT kStringUnreadableSummary = 436;  // "IPropertyStg::ReadMultiple() failed"

// The leading byte of value 5 is part of the stream's name inside the storage.
constexpr const char* kSummaryInformation = "\005SummaryInformation";
// The clipboard format number (4 bytes) and the metafile picture header
// (mapping mode, extents and a handle of 16 bits each) before the metafile.
constexpr std::size_t kMetaFileOffset = 12;
// Stored before the data and counted in its size.
constexpr std::size_t kClipboardFormatField = 4;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// call_once keeps gsf_init to a single run even when several threads load at the same time.
void StartGsf()
{
    static std::once_flag started;
    std::call_once(started, [] { gsf_init(); });
}

bool Fail(QV::IStatus& status, UINT id)
{
    status.SetItemError(LoadFormatString(id));
    return false;
}

} // namespace

bool CLoadCompoundDoc::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    StartGsf();
    const GObjectPtr<GsfInput> input(QV::CreateGsfStreamInput(stream));
    if (input == nullptr)
        return Fail(status, kStringNoLockBytes);
    GError* error = nullptr;
    const GObjectPtr<GsfInfile> storage(gsf_infile_msole_new(input.get(), &error));
    g_clear_error(&error);
    if (storage == nullptr)
        return Fail(status, kStringNoStorage);
    const GObjectPtr<GsfInput> summary(gsf_infile_child_by_name(storage.get(), kSummaryInformation));
    if (summary == nullptr)
        return Fail(status, kStringNoSummary);
    const GObjectPtr<GsfDocMetaData> properties(gsf_doc_meta_data_new());
    if (GError* failed = gsf_doc_meta_data_read_from_msole(properties.get(), summary.get())) {
        g_error_free(failed);
        return Fail(status, kStringUnreadableSummary);
    }

    GsfDocProp* thumbnail = gsf_doc_meta_data_lookup(properties.get(), GSF_META_NAME_THUMBNAIL);
    const GValue* value = thumbnail != nullptr ? gsf_doc_prop_get_val(thumbnail) : nullptr;
    // The value belongs to the property set, so properties must live until the blob has been
    // fetched.
    if (value == nullptr || !G_VALUE_HOLDS(value, GSF_TYPE_CLIP_DATA) || g_value_get_object(value) == nullptr)
        return false;
    const GObjectPtr<GsfBlob> clipboard(gsf_clip_data_get_data_blob(GSF_CLIP_DATA(g_value_get_object(value))));
    const std::size_t size = clipboard != nullptr ? gsf_blob_get_size(clipboard.get()) : 0;
    // Also covers a missing blob, whose size is 0, and keeps the subtraction below from wrapping.
    // A blob of 40 bytes counts as 44 and is refused; one of 41 counts as 45 and leaves 29 for the
    // metafile.
    if (size + kClipboardFormatField < kSmallestThumbnail)
        return false;
    const auto* data = static_cast<const uint8_t*>(gsf_blob_peek_data(clipboard.get()));

    QV::ScopeObj<CLoadMetaFile> player;
    if (!player.PlayMetaFileBytes(std::span<const uint8_t>(data + kMetaFileOffset, size - kMetaFileOffset), sink,
                                  status))
        return false;
    sink.SetStatistics(GetTitle());
    sink.SetLoaderName(kFormat.Key);
    return true;
}
