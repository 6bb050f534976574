/*
 * Keeps a picture's descriptive texts in step between its XMP packet and its IPTC entry. One table
 * row per property ties the XMP schema, name and form to an IPTC dataset number, and the public
 * getters and setters merely pass a row index to Get and Set. Get asks the packet first and falls
 * back to the datasets; Set writes the packet first and then replaces the datasets. Below them,
 * DeleteIptcDataset and AppendIptcDataset edit the raw bytes of m_iptc, which may be shared with
 * an image, so both take a private block before changing anything.
 */
#include "formats/property_server_iptc.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/process_globals.h"
#include "formats/iptc_records.h"
#include "imaging/image.h"
#include "platform/text.h"

namespace {

constexpr int kSupplementalCategory = 20;
// The envelope record's coded character set, and its value for UTF-8.
constexpr int kEnvelopeRecord = 1;
constexpr int kCodedCharacterSet = 90;
constexpr uint8_t kUtf8Escape[] = {0x1B, 0x25, 0x47};  // ESC % G
constexpr int kKeywords = 25;

// Decides whether AppendIptcDataset splits a text into items. Creator (80) is an array in XMP but
// not listed here, so "Ann; Bob" goes into a single dataset.
bool IsRepeatable(int dataset) { return dataset == kSupplementalCategory || dataset == kKeywords; }

void AppendDataset(std::vector<uint8_t>& data, int dataset, std::wstring_view text)
{
    // The header needs the length in bytes after conversion, which can exceed the number of
    // characters, so the text is converted before the header is written.
    const std::string bytes = QV::Platform::WideToAnsi(text);
    QV::AppendIptcDatasetHeader(data, QV::kIptcApplicationRecord, dataset, bytes.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
}

// The result is a view into the caller's text and is valid only as long as that text; an item of
// nothing but white space comes back empty.
std::wstring_view Trim(std::wstring_view item)
{
    while (!item.empty() && std::iswspace(static_cast<wint_t>(item.front())))
        item.remove_prefix(1);
    while (!item.empty() && std::iswspace(static_cast<wint_t>(item.back())))
        item.remove_suffix(1);
    return item;
}

// A date as IPTC keeps it (CCYYMMDD) from XMP's form (CCYY-MM-DD, perhaps
// followed by a time) or IPTC's own; empty for any other text.
std::wstring IptcDate(std::wstring_view text)
{
    // Tests the length before forming the iterators, so a text that is too short answers false
    // instead of being read past its end.
    const auto digits = [&](std::size_t from, std::size_t count) {
        return text.size() >= from + count &&
               std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    };
    if (text.size() == 8 && digits(0, 8))
        return std::wstring(text);
    // The digit tests come first because digits(8, 2) proves at least 10 characters, which makes
    // text[4] and text[7] valid. "2021-05-06T10:00" gives "20210506"; "2021-05" fails and gives an
    // empty text.
    if (digits(0, 4) && digits(5, 2) && digits(8, 2) && text[4] == L'-' && text[7] == L'-')
        return std::wstring(text.substr(0, 4)) + std::wstring(text.substr(5, 2)) + std::wstring(text.substr(8, 2));
    return {};
}

enum class Schema { Program, Photoshop, DublinCore };

// Returns a reference to a process-wide string, not a copy. Dublin Core leaves the switch so that
// every path ends in a return.
const std::wstring& NamespaceOf(Schema schema)
{
    switch (schema) {
    case Schema::Program:
        return g_ProgramNamespace;
    case Schema::Photoshop:
        return g_PhotoshopNamespace;
    case Schema::DublinCore:
        break;
    }
    return g_DublinCoreNamespace;
}

// One property: where XMP keeps it, in which form, and the application record's dataset that
// mirrors it. The access value picks the XmpPacket call in Get and SetXmp, so it must match how
// the property is to be stored.
struct Row {
    Schema schema;
    const wchar_t* name;
    QV::XmpAccess access;
    int dataset;
};

using enum QV::XmpAccess;

// The properties in the order of their getters and setters.
const Row kRows[] = {
    {Schema::Program, L"flickrid", Simple, 219},
    {Schema::Photoshop, L"TransmissionReference", Simple, 103},
    {Schema::Photoshop, L"Country", Simple, 101},
    {Schema::Photoshop, L"State", Simple, 95},
    {Schema::Photoshop, L"City", Simple, 90},
    {Schema::Photoshop, L"DateCreated", Simple, 55},
    {Schema::DublinCore, L"title", LocalizedText, 5},
    {Schema::Photoshop, L"SupplementalCategory", Array, 20},
    {Schema::Photoshop, L"Category", Simple, 15},
    {Schema::DublinCore, L"rights", LocalizedText, 116},
    {Schema::Photoshop, L"Source", Simple, 115},
    {Schema::Photoshop, L"Credit", Simple, 110},
    {Schema::Photoshop, L"AuthorsPosition", Simple, 85},
    {Schema::DublinCore, L"creator", Array, 80},
    {Schema::Photoshop, L"Instructions", Simple, 40},
    {Schema::Photoshop, L"CaptionWriter", Simple, 122},
    {Schema::DublinCore, L"description", LocalizedText, 120},
    {Schema::DublinCore, L"subject", Array, 25},
    {Schema::Photoshop, L"Headline", Simple, 105},
};

// Indexes into kRows, so both lists must stay in the same order. A property added to one needs its
// counterpart at the same position in the other.
enum RowIndex {
    kRowFlickrId, kRowTransmissionReference, kRowCountry, kRowState, kRowCity, kRowDateCreated, kRowTitle,
    kRowSupplementalCategory, kRowCategory, kRowRights, kRowSource, kRowCredit, kRowAuthorsPosition, kRowCreator,
    kRowInstructions, kRowCaptionWriter, kRowDescription, kRowSubject, kRowHeadline, kRowCount
};
// Compares only the lengths: a missing row stops the build, but two swapped rows would compile and
// send a getter to the wrong property.
static_assert(std::size(kRows) == kRowCount);

} // namespace

// The IPTC entry is rebuilt with its own kind around the given data, whatever kind the argument
// carries.
CPropertyServerIPTC::CPropertyServerIPTC(const QV::MetaData& iptc, const QV::MetaData& xmp)
    : m_iptc(QV::MetaDataIptc, iptc.Data)
    , m_xmp(xmp)
{
}

CPropertyServerIPTC::CPropertyServerIPTC(const QV::Image& image)
    : CPropertyServerIPTC(image.GetMetaData(QV::MetaDataIptc), image.GetMetaData(QV::MetaDataXmp))
{
}

std::wstring CPropertyServerIPTC::Get(int index) const
{
    const Row& row = kRows[index];
    const std::wstring& ns = NamespaceOf(row.schema);
    std::wstring text;
    // A property that a file keeps in another form than the standard's is
    // read from IPTC instead, so that such a file still opens.
    if (m_xmp.HoldsAs(row.access, ns, row.name)) {
        bool found = false;
        switch (row.access) {
        case Simple:
            found = m_xmp.GetProperty(ns, row.name, text);
            break;
        case LocalizedText:
            // No namespace is passed here or in SetXmp; the three localized rows (title, rights,
            // description) are all Dublin Core.
            found = m_xmp.GetLocalizedText(row.name, text);
            break;
        case Array:
            found = m_xmp.GetArrayText(ns, row.name, text);
            break;
        }
        // A property that was found ends the search even if its text is empty; IPTC is consulted
        // only when the packet gave no answer.
        if (found)
            return text;
    }
    // GetIptcText clears the text first, so nothing left by an unsuccessful XMP read reaches the
    // caller.
    GetIptcText(row.dataset, text);
    return text;
}

void CPropertyServerIPTC::SetXmp(int index, const std::wstring& text)
{
    const Row& row = kRows[index];
    const std::wstring& ns = NamespaceOf(row.schema);
    switch (row.access) {
    case Simple:
        m_xmp.SetProperty(ns, row.name, text);
        break;
    case LocalizedText:
        m_xmp.SetLocalizedText(row.name, text);
        break;
    case Array:
        m_xmp.SetArrayText(ns, row.name, text);
        break;
    }
}

void CPropertyServerIPTC::Set(int index, const std::wstring& text)
{
    // XMP goes first because it may throw: a property held in another form then leaves the IPTC
    // entry untouched, too.
    SetXmp(index, text);
    SetIptcText(text, kRows[index].dataset);
}

void CPropertyServerIPTC::CopyIptcIntoXmp()
{
    for (int index = 0; index < kRowCount; ++index) {
        const Row& row = kRows[index];
        std::wstring text;
        // HoldsAs is also false for a property held in another form, so such a row can get as far
        // as SetXmp, which then throws.
        if (m_xmp.HoldsAs(row.access, NamespaceOf(row.schema), row.name) || !GetIptcText(row.dataset, text))
            continue;
        // The try block sits inside the loop so that one refused property does not keep the
        // remaining rows from being copied.
        try {
            SetXmp(index, text);
        } catch (const QV::Platform::XMP_Error&) {
            // The packet holds the property in another form: it stays so.
        }
    }
}

void CPropertyServerIPTC::CopyXmpIntoIptc()
{
    for (int index = 0; index < kRowCount; ++index) {
        const Row& row = kRows[index];
        std::wstring text;
        // Existing IPTC text wins, even if the packet says something else. A dataset of length 0
        // counts as absent.
        if (GetIptcText(row.dataset, text))
            continue;
        // GetIptcText has just found nothing for this row, so the fallback in Get yields nothing
        // either and any text here comes from XMP.
        text = Get(index);
        // XMP's date (2021-05-06, perhaps with a time) is CCYYMMDD in IPTC;
        // a date in neither form is not copied.
        if (index == kRowDateCreated)
            text = IptcDate(text);
        if (!text.empty())
            AppendIptcDataset(row.dataset, text);
    }
}

bool CPropertyServerIPTC::GetIptcText(int dataset, std::wstring& text) const
{
    text.clear();
    const QV::Blob& blob = m_iptc.Data;
    QV::IptcDatasetReader reader(blob.Data(), blob.Size());
    QV::IptcDataset found;
    int read = 0;
    while (reader.Next(found)) {
        if (found.Record != QV::kIptcApplicationRecord || found.Number != dataset || found.Length == 0)
            continue;
        // Counts values rather than testing the text, so the separator goes before each value but
        // the first: "sea" and "sun" give "sea; sun", which AppendIptcDataset splits into two
        // again.
        if (read++ > 0)
            text += L"; ";
        text += QV::Platform::AnsiToWide(
            std::string_view(reinterpret_cast<const char*>(blob.Data() + found.ValueOffset()), found.Length));
    }
    // The second test covers values that were present but converted to an empty text.
    return read > 0 && !text.empty();
}

void CPropertyServerIPTC::SetIptcText(const std::wstring& text, int dataset)
{
    // Deleting first is what makes this a replacement; the append alone would add a further value
    // behind the old ones.
    DeleteIptcDataset(dataset);
    AppendIptcDataset(dataset, text);
}

// Works in two passes: the first only looks, to learn whether the data is damaged, whether there
// is a match and whether a private copy is needed; the second closes the gaps in place.
bool CPropertyServerIPTC::DeleteIptcDataset(int dataset)
{
    QV::Blob& blob = m_iptc.Data;
    if (blob.IsEmpty())
        return false;
    auto matches = [dataset](const QV::IptcDataset& d) {
        return d.Record == QV::kIptcApplicationRecord && d.Number == dataset;
    };
    QV::IptcDatasetReader scan(blob.Data(), blob.Size());
    QV::IptcDataset d;
    bool found = false;
    // Runs to the end even after a match, since IsDamaged and End are needed for the whole block.
    while (scan.Next(d))
        found = found || matches(d);
    if (scan.IsDamaged()) {
        // Keep what can still be read; the damaged rest cannot be written back.
        if (scan.End() == 0) {
            blob.Free();
            return false;
        }
        blob.Resize(scan.End());  // a block of our own
    } else if (!found) {
        // Nothing to remove in a sound block, so it is neither copied nor changed and may stay
        // shared.
        return true;
    } else if (blob.RefCount() > 1) {
        blob.Resize(blob.Size());  // the image the entry came from keeps its blob
    }

    // Fetched only now, because a Resize above may have replaced the block and changed its size.
    uint8_t* data = blob.Data();
    const std::size_t size = blob.Size();
    // The reader never looks behind the dataset it returned last, and every
    // move goes to where the kept datasets end, which is never past it.
    QV::IptcDatasetReader reader(data, size);
    std::size_t kept = 0;
    while (reader.Next(d)) {
        if (matches(d))
            continue;
        // Source and target can overlap, hence memmove. With datasets of 10, 12 and 8 bytes and
        // the second one matching, the first stays at 0, the third moves from 22 to 10, and kept
        // ends at 18.
        std::memmove(data + kept, data + d.Offset, d.End() - d.Offset);
        kept += d.End() - d.Offset;
    }
    // Whatever follows the last dataset moves along. In the example with a block of 31 bytes, the
    // one byte at 30 goes to 18 and the 12 bytes from 19 on become 0; the blob keeps its size.
    const std::size_t tail = size - reader.End();
    std::memmove(data + kept, data + reader.End(), tail);
    std::memset(data + kept + tail, 0, size - kept - tail);
    return true;
}

// Builds the new datasets and, if needed, a character set marker in separate buffers, then
// assembles everything in a fresh blob. Existing datasets with the same number stay, so a caller
// who wants to replace them goes through SetIptcText.
bool CPropertyServerIPTC::AppendIptcDataset(int dataset, const std::wstring& text)
{
    QV::Blob& blob = m_iptc.Data;
    QV::IptcDatasetReader reader(blob.Data(), blob.Size());
    QV::IptcDataset d;
    while (reader.Next(d)) {
    }
    // New data goes here. Bytes behind this point, such as the zeros DeleteIptcDataset leaves, are
    // not carried over into the new blob.
    const std::size_t end = reader.End();
    if (text.empty())
        return true;

    std::vector<uint8_t> added;
    if (IsRepeatable(dataset)) {
        std::wstring_view rest = text;
        while (!rest.empty()) {
            // "sea; sun,,sand" is cut into "sea", "sun", an empty item and "sand", which makes
            // three datasets. Without a further separator cut is npos, substr takes all that is
            // left and the loop ends.
            const std::size_t cut = rest.find_first_of(L";,");
            const std::wstring_view item = Trim(rest.substr(0, cut));
            if (!item.empty())
                AppendDataset(added, dataset, item);
            rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
        }
    } else {
        AppendDataset(added, dataset, text);
    }
    // A text of separators and blanks only, such as " ; ,", yields no item; the entry then stays
    // as it is.
    if (added.empty())
        return true;

    // Text is written as UTF-8; other readers take it as such only when the
    // envelope's coded character set (1:90) says so, and read "ZÃ¼rich"
    // otherwise. The dataset goes before the first that follows it in order.
    std::size_t markerAt = end;
    std::vector<uint8_t> marker;
    // Plain ASCII text reads the same with or without the marker, so only a character above 0x7F
    // asks for one.
    if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0x7F; })) {
        QV::IptcDatasetReader scan(blob.Data(), end);
        bool marked = false;
        while (scan.Next(d)) {
            if (d.Record == kEnvelopeRecord && d.Number == kCodedCharacterSet) {
                marked = true;
                break;
            }
            // A dataset's offset is below end, so markerAt == end means that no later dataset was
            // seen yet and only the first one sets the position. If there is none, the marker goes
            // directly before the added data.
            if ((d.Record > kEnvelopeRecord || d.Number > kCodedCharacterSet) && markerAt == end)
                markerAt = d.Offset;
        }
        if (!marked) {
            QV::AppendIptcDatasetHeader(marker, kEnvelopeRecord, kCodedCharacterSet, sizeof kUtf8Escape);
            marker.insert(marker.end(), std::begin(kUtf8Escape), std::end(kUtf8Escape));
        }
    }

    // Filling a new blob leaves one shared with an image unchanged, and a failed allocation leaves
    // m_iptc as it was.
    QV::Blob grown;
    // With end 40, markerAt 7, an 8-byte marker and 12 added bytes this is 61: old bytes at 0 to
    // 6, marker at 7 to 14, the other 33 old bytes at 15 to 47, added data at 48 to 59 and the
    // closing 0 at 60.
    grown.Allocate(end + marker.size() + added.size() + 1);
    uint8_t* out = grown.Data();
    // The size tests here and below skip the copy when there are no old bytes, as with an entry
    // that has no blob yet. Without a marker the two copies of old data simply join up.
    if (markerAt > 0)
        std::memcpy(out, blob.Data(), markerAt);
    out += markerAt;
    if (!marker.empty())
        std::memcpy(out, marker.data(), marker.size());
    out += marker.size();
    if (end > markerAt)
        std::memcpy(out, blob.Data() + markerAt, end - markerAt);
    out += end - markerAt;
    std::memcpy(out, added.data(), added.size());
    out[added.size()] = 0;
    blob = std::move(grown);
    return true;
}

// Each getter must name the row of its own property; the compiler cannot notice a wrong one, as
// all rows yield plain text.
std::wstring CPropertyServerIPTC::GetFlickrId() const { return Get(kRowFlickrId); }
std::wstring CPropertyServerIPTC::GetTransmissionReference() const { return Get(kRowTransmissionReference); }
std::wstring CPropertyServerIPTC::GetCountry() const { return Get(kRowCountry); }
std::wstring CPropertyServerIPTC::GetState() const { return Get(kRowState); }
std::wstring CPropertyServerIPTC::GetCity() const { return Get(kRowCity); }
std::wstring CPropertyServerIPTC::GetDateCreated() const { return Get(kRowDateCreated); }
std::wstring CPropertyServerIPTC::GetTitle() const { return Get(kRowTitle); }
std::wstring CPropertyServerIPTC::GetSupplementalCategory() const { return Get(kRowSupplementalCategory); }
std::wstring CPropertyServerIPTC::GetCategory() const { return Get(kRowCategory); }
std::wstring CPropertyServerIPTC::GetRights() const { return Get(kRowRights); }
std::wstring CPropertyServerIPTC::GetSource() const { return Get(kRowSource); }
std::wstring CPropertyServerIPTC::GetCredit() const { return Get(kRowCredit); }
std::wstring CPropertyServerIPTC::GetAuthorsPosition() const { return Get(kRowAuthorsPosition); }
std::wstring CPropertyServerIPTC::GetCreator() const { return Get(kRowCreator); }
std::wstring CPropertyServerIPTC::GetInstructions() const { return Get(kRowInstructions); }
std::wstring CPropertyServerIPTC::GetCaptionWriter() const { return Get(kRowCaptionWriter); }
std::wstring CPropertyServerIPTC::GetDescription() const { return Get(kRowDescription); }
std::wstring CPropertyServerIPTC::GetSubject() const { return Get(kRowSubject); }
std::wstring CPropertyServerIPTC::GetHeadline() const { return Get(kRowHeadline); }

// The setters share Set, so an exception from the XMP side reaches the caller before the IPTC
// entry is touched.
void CPropertyServerIPTC::SetFlickrId(const std::wstring& text) { Set(kRowFlickrId, text); }
void CPropertyServerIPTC::SetTransmissionReference(const std::wstring& text) { Set(kRowTransmissionReference, text); }
void CPropertyServerIPTC::SetCountry(const std::wstring& text) { Set(kRowCountry, text); }
void CPropertyServerIPTC::SetState(const std::wstring& text) { Set(kRowState, text); }
void CPropertyServerIPTC::SetCity(const std::wstring& text) { Set(kRowCity, text); }
void CPropertyServerIPTC::SetDateCreated(const std::wstring& text) { Set(kRowDateCreated, text); }
void CPropertyServerIPTC::SetTitle(const std::wstring& text) { Set(kRowTitle, text); }
void CPropertyServerIPTC::SetSupplementalCategory(const std::wstring& text) { Set(kRowSupplementalCategory, text); }
void CPropertyServerIPTC::SetCategory(const std::wstring& text) { Set(kRowCategory, text); }
void CPropertyServerIPTC::SetRights(const std::wstring& text) { Set(kRowRights, text); }
void CPropertyServerIPTC::SetSource(const std::wstring& text) { Set(kRowSource, text); }
void CPropertyServerIPTC::SetCredit(const std::wstring& text) { Set(kRowCredit, text); }
void CPropertyServerIPTC::SetAuthorsPosition(const std::wstring& text) { Set(kRowAuthorsPosition, text); }
void CPropertyServerIPTC::SetCreator(const std::wstring& text) { Set(kRowCreator, text); }
void CPropertyServerIPTC::SetInstructions(const std::wstring& text) { Set(kRowInstructions, text); }
void CPropertyServerIPTC::SetCaptionWriter(const std::wstring& text) { Set(kRowCaptionWriter, text); }
void CPropertyServerIPTC::SetDescription(const std::wstring& text) { Set(kRowDescription, text); }
void CPropertyServerIPTC::SetSubject(const std::wstring& text) { Set(kRowSubject, text); }
void CPropertyServerIPTC::SetHeadline(const std::wstring& text) { Set(kRowHeadline, text); }

void CPropertyServerIPTC::CopyToImage(QV::Image& image) const
{
    image.SetMetaData(GetXmpMetaData());
    image.SetMetaData(m_iptc);
    // The fields are filled through the getters, so XMP wins here as well: a headline changed only
    // by SetIptcText is stored with the entry, but does not show in Title while the packet holds
    // another.
    image.Title = GetHeadline();
    image.Tags = GetSubject();
    image.Description = GetDescription();
    image.Flickr = GetFlickrId();
    image.ObjectName = GetTitle();
}
