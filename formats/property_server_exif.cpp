#include "formats/property_server_exif.h"

#include <libexif/exif-data.h>
#include <libexif/exif-tag.h>

#include <string>

#include "platform/text.h"

namespace {

constexpr unsigned kValueChars = 1024;      // a tag's value text, its end included
constexpr unsigned kMakerValueChars = 8200;  // a maker-note value text

// libexif's texts are 8-bit; a missing one is empty.
std::wstring Widen(const char* text)
{
    return text == nullptr ? std::wstring() : QV::Platform::AnsiToWide(text);
}

// The directories in the order they are listed, with their titles.
const struct {
    ExifIfd ifd;
    const wchar_t* title;
} kGroups[] = {
    {EXIF_IFD_0, L"IFD 0"},
    {EXIF_IFD_1, L"IFD 1"},
    {EXIF_IFD_EXIF, L"IFD"},
    {EXIF_IFD_GPS, L"IFD GPS"},
    {EXIF_IFD_INTEROPERABILITY, L"IFD Interoperability"},
};

// Tag numbers repeat between directories (the GPS tags 1 and 2 are also the
// interoperability index and version), so a tag is named by its directory
// first; a tag the standard places elsewhere is named as libexif knows it.
const char* TagText(const char* (*inIfd)(ExifTag, ExifIfd), const char* (*anywhere)(ExifTag), ExifTag tag, ExifIfd ifd)
{
    const char* text = inIfd(tag, ifd);
    return text != nullptr ? text : anywhere(tag);
}

} // namespace

CPropertyServerEXIF::CPropertyServerEXIF(const QV::MetaData& exif)
    : m_exif(QV::MetaDataExif, exif.Data)
    , m_data(exif_data_new())
{
    if (m_data == nullptr)
        return;
    // Left on, libexif would add the tags the standard requires and the block lacks.
    exif_data_unset_option(m_data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    if (!m_exif.Data.IsEmpty())
        exif_data_load_data(m_data, m_exif.Data.Data(), static_cast<unsigned>(m_exif.Data.Size()));
}

CPropertyServerEXIF::~CPropertyServerEXIF()
{
    if (m_data != nullptr)
        exif_data_unref(m_data);
}

bool CPropertyServerEXIF::Enumerate(QV::IPropertyStream& stream) const
{
    if (m_data == nullptr)
        return false;
    // One more byte than libexif is told, which it never writes: the end of
    // a text it fills to the limit.
    char value[kValueChars + 1] = {};
    for (const auto& group : kGroups) {
        const ExifContent* content = m_data->ifd[group.ifd];
        if (content == nullptr || content->count == 0)
            continue;
        stream.StartSection(group.title);
        for (unsigned i = 0; i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            const ExifTag tag = entry->tag;
            const char* text = nullptr;
            if (entry->data != nullptr && entry->size > 0)
                text = exif_entry_get_value(entry, value, kValueChars);
            stream.Property(Widen(TagText(exif_tag_get_name_in_ifd, exif_tag_get_name, tag, group.ifd)),
                            Widen(TagText(exif_tag_get_title_in_ifd, exif_tag_get_title, tag, group.ifd)),
                            Widen(TagText(exif_tag_get_description_in_ifd, exif_tag_get_description, tag, group.ifd)),
                            Widen(text), true);
        }
        stream.EndSection();
    }

    ExifMnoteData* notes = exif_data_get_mnote_data(m_data);
    if (notes != nullptr) {
        stream.StartSection(L"Maker Notes");
        std::string noteValue(kMakerValueChars + 1, '\0');
        const unsigned count = exif_mnote_data_count(notes);
        for (unsigned i = 0; i < count; ++i) {
            const std::wstring name = Widen(exif_mnote_data_get_name(notes, i));
            if (name.empty())
                continue;
            const char* text = exif_mnote_data_get_value(notes, i, noteValue.data(), kMakerValueChars);
            stream.Property(name, Widen(exif_mnote_data_get_title(notes, i)),
                            Widen(exif_mnote_data_get_description(notes, i)), Widen(text), true);
        }
        stream.EndSection();
    }
    return true;
}
