// Fuzzes the metadata servers over a file's own bytes: the first byte chooses
// an EXIF block listed through the EXIF server, an XMP packet read and edited
// through the IPTC and XMP server, or a typed keyword text split into items.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/property_server_exif.h"
#include "formats/property_server_iptc.h"
#include "formats/xmp_packet.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"

namespace {

class NullPropertyStream : public QV::IPropertyStream {
public:
    bool StartSection(const std::wstring& name) override { return !name.empty(); }
    bool Property(const std::wstring& name, const std::wstring& title, const std::wstring& description,
                  const std::wstring& value, bool) override
    {
        return name.size() + title.size() + description.size() + value.size() > 0;
    }
    bool EndSection() override { return true; }
};

void ReadAndEdit(CPropertyServerIPTC& server)
{
    using Getter = std::wstring (CPropertyServerIPTC::*)() const;
    static const Getter kGetters[] = {
        &CPropertyServerIPTC::GetFlickrId,     &CPropertyServerIPTC::GetTransmissionReference,
        &CPropertyServerIPTC::GetCountry,      &CPropertyServerIPTC::GetState,
        &CPropertyServerIPTC::GetCity,         &CPropertyServerIPTC::GetDateCreated,
        &CPropertyServerIPTC::GetTitle,        &CPropertyServerIPTC::GetSupplementalCategory,
        &CPropertyServerIPTC::GetCategory,     &CPropertyServerIPTC::GetRights,
        &CPropertyServerIPTC::GetSource,       &CPropertyServerIPTC::GetCredit,
        &CPropertyServerIPTC::GetAuthorsPosition, &CPropertyServerIPTC::GetCreator,
        &CPropertyServerIPTC::GetInstructions, &CPropertyServerIPTC::GetCaptionWriter,
        &CPropertyServerIPTC::GetDescription,  &CPropertyServerIPTC::GetSubject,
        &CPropertyServerIPTC::GetHeadline,
    };
    for (Getter get : kGetters)
        (server.*get)();
    // Setters may meet a property in another form, which the toolkit refuses.
    try {
        server.SetSubject(server.GetSubject() + L"; sea");
        server.SetHeadline(L"Harbour");
    } catch (const QV::Platform::XMP_Error&) {
    }
    server.GetXmpMetaData();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QV::Platform::InitialiseXmpToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QV::MetaData entry;
    entry.Data.Assign(size - 1, data + 1);
    switch (data[0] % 3) {
    case 0: {
        entry.Kind = QV::MetaDataExif;
        NullPropertyStream stream;
        CPropertyServerEXIF(entry).Enumerate(stream);
        break;
    }
    case 1: {
        entry.Kind = QV::MetaDataXmp;
        CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc), entry);
        ReadAndEdit(server);
        break;
    }
    default: {
        const std::wstring text =
            QV::Platform::Utf8ToWide(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        const auto items = QV::SeparateArrayItems(text);
        if (QV::SeparateArrayItems(QV::CatenateArrayItems(items)) != items)
            __builtin_trap();  // joining must give back the same items
        break;
    }
    }
    return 0;
}
