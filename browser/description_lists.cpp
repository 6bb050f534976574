/*
 * Turns an image's IPTC, XMP and EXIF metadata into categories and rows for the description sheet.
 * Each walk hands its rows to the receiver as it finds them, with nothing collected first, so rows
 * added before a walk ends stay. IPTC and XMP are walked here directly. For EXIF the server drives
 * the walk and calls the adapter, which passes the rows on and fills the map of descriptions.
 */
#include "browser/description_lists.h"

#include <string_view>
#include <vector>

#include "formats/iptc_records.h"
#include "formats/property_server_exif.h"
#include "formats/xmp_packet.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"

namespace {

// The language asked for on alternative texts.
constexpr const char* kDefaultLanguage = "x-default";

std::wstring FromToolkit(const std::string& text) { return QV::Platform::AnsiToWide(text); }

} // namespace

void ListIptcRecords(const QV::MetaData& iptc, IDescriptionRows& rows)
{
    rows.AddCategory(L"IPTC");
    const uint8_t* data = iptc.Data.Data();
    QV::IptcDatasetReader reader(data, iptc.Data.Size());
    QV::IptcDataset dataset;
    while (reader.Next(dataset)) {
        if (dataset.Length == 0)
            continue;
        const std::string_view value(reinterpret_cast<const char*>(data + dataset.ValueOffset()), dataset.Length);
        rows.AddRow(QV::GetIptcCaption(dataset.Number, dataset.Record), QV::Platform::AnsiToWide(value));
    }
}

void ListXmpNodes(const QV::MetaData& xmp, IDescriptionRows& rows)
{
    namespace P = QV::Platform;
    if (xmp.Data.Size() == 0)
        return;
    XmpPacket packet(xmp);
    const P::XmpMeta& meta = packet.GetMeta();
    const std::string cameraRawSaved = P::CameraRawSavedSettingsNamespace();
    try {
        P::XmpIterator iterator(meta);
        P::XmpIterator::Node node;
        std::string currentNamespace;
        while (iterator.Next(node)) {
            const std::wstring path = FromToolkit(node.path);
            // The order of the tests matters: an alternative text is an array too and would
            // otherwise be joined like one. An array in the camera-raw saved settings falls to the
            // last branch, and since its subtree is not skipped, the iterator then brings each
            // item as a node of its own.
            if (node.options & P::kXmpSchemaNode) {
                currentNamespace = node.ns;
                rows.AddCategory(FromToolkit(node.ns));
            } else if (node.options & P::kXmpPropArrayIsAltText) {
                std::string text;
                std::string language;
                if (!meta.GetLocalizedText(node.ns, node.path, "", kDefaultLanguage, text, &language))
                    text.clear(), language.clear();
                rows.AddRow(path, FromToolkit(text) + L" (" + FromToolkit(language) + L")");
                iterator.SkipSubtree();
            } else if ((node.options & P::kXmpPropValueIsArray) && currentNamespace != cameraRawSaved) {
                std::vector<std::wstring> items;
                std::string item;
                // The toolkit counts array items from 1; the first index without an item ends the
                // loop.
                for (int index = 1; meta.GetArrayItem(node.ns, node.path, index, item); ++index)
                    items.push_back(FromToolkit(item));
                rows.AddRow(path, QV::CatenateArrayItems(items));
                // The items are already in the joined row; without the skip each would be listed
                // again below it.
                iterator.SkipSubtree();
            } else {
                rows.AddRow(path, FromToolkit(node.value));
            }
        }
    } catch (const P::XMP_Error&) {
        // The rows listed so far stay; the page is whole either way.
    }
}

bool DescriptionPropertyAdapter::StartSection(const std::wstring& name)
{
    m_category = name;
    // Without this reset the rows of a second section would go on under the first one's category.
    m_categoryAdded = false;
    return true;
}

bool DescriptionPropertyAdapter::Property(const std::wstring&, const std::wstring& title,
                                          const std::wstring& description, const std::wstring& value, bool)
{
    if (!m_categoryAdded) {
        m_rows.AddCategory(m_category);
        m_categoryAdded = true;
    }
    m_rows.AddRow(title, value);
    // Rows with equal titles all stay in the list but share the description that came last.
    m_descriptions[title] = description;
    return true;
}

void ListExifTags(const QV::MetaData& exif, IDescriptionRows& rows, std::map<std::wstring, std::wstring>& descriptions)
{
    const CPropertyServerEXIF server(exif);
    DescriptionPropertyAdapter adapter(rows, descriptions);
    server.Enumerate(adapter);
}
