#include "formats/property_server_iptc.h"

#include <cstring>
#include <cwctype>
#include <string_view>
#include <vector>

#include "formats/iptc_records.h"
#include "platform/text.h"

namespace {

constexpr int kSupplementalCategory = 20;
constexpr int kKeywords = 25;

bool IsRepeatable(int dataset) { return dataset == kSupplementalCategory || dataset == kKeywords; }

void AppendDataset(std::vector<uint8_t>& data, int dataset, std::wstring_view text)
{
    const std::string bytes = QV::Platform::WideToAnsi(text);
    QV::AppendIptcDatasetHeader(data, QV::kIptcApplicationRecord, dataset, bytes.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
}

std::wstring_view Trim(std::wstring_view item)
{
    while (!item.empty() && std::iswspace(static_cast<wint_t>(item.front())))
        item.remove_prefix(1);
    while (!item.empty() && std::iswspace(static_cast<wint_t>(item.back())))
        item.remove_suffix(1);
    return item;
}

} // namespace

CPropertyServerIPTC::CPropertyServerIPTC(const QV::MetaData& iptc) : m_iptc(QV::MetaDataIptc, iptc.Data) {}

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
        if (read++ > 0)
            text += L"; ";
        text += QV::Platform::AnsiToWide(
            std::string_view(reinterpret_cast<const char*>(blob.Data() + found.ValueOffset()), found.Length));
    }
    return read > 0 && !text.empty();
}

void CPropertyServerIPTC::SetIptcText(const std::wstring& text, int dataset)
{
    DeleteIptcDataset(dataset);
    AppendIptcDataset(dataset, text);
}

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
        return true;
    } else if (blob.RefCount() > 1) {
        blob.Resize(blob.Size());  // the image the entry came from keeps its blob
    }

    uint8_t* data = blob.Data();
    const std::size_t size = blob.Size();
    // The reader never looks behind the dataset it returned last, and every
    // move goes to where the kept datasets end, which is never past it.
    QV::IptcDatasetReader reader(data, size);
    std::size_t kept = 0;
    while (reader.Next(d)) {
        if (matches(d))
            continue;
        std::memmove(data + kept, data + d.Offset, d.End() - d.Offset);
        kept += d.End() - d.Offset;
    }
    const std::size_t tail = size - reader.End();
    std::memmove(data + kept, data + reader.End(), tail);
    std::memset(data + kept + tail, 0, size - kept - tail);
    return true;
}

bool CPropertyServerIPTC::AppendIptcDataset(int dataset, const std::wstring& text)
{
    QV::Blob& blob = m_iptc.Data;
    QV::IptcDatasetReader reader(blob.Data(), blob.Size());
    QV::IptcDataset d;
    while (reader.Next(d)) {
    }
    const std::size_t end = reader.End();
    if (text.empty())
        return true;

    std::vector<uint8_t> added;
    if (IsRepeatable(dataset)) {
        std::wstring_view rest = text;
        while (!rest.empty()) {
            const std::size_t cut = rest.find_first_of(L";,");
            const std::wstring_view item = Trim(rest.substr(0, cut));
            if (!item.empty())
                AppendDataset(added, dataset, item);
            rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
        }
    } else {
        AppendDataset(added, dataset, text);
    }
    if (added.empty())
        return true;

    QV::Blob grown;
    grown.Allocate(end + added.size() + 1);
    if (end > 0)
        std::memcpy(grown.Data(), blob.Data(), end);
    std::memcpy(grown.Data() + end, added.data(), added.size());
    grown.Data()[end + added.size()] = 0;
    blob = std::move(grown);
    return true;
}
