#include "formats/format_services_install.h"

#include "formats/property_server_iptc.h"
#include "imaging/format_services.h"

namespace QV {

namespace {

ImageDescriptionTexts ReadImageDescription(const MetaData& iptc, const MetaData& xmp)
{
    const CPropertyServerIPTC server(iptc, xmp);
    return {server.GetHeadline(), server.GetSubject(), server.GetDescription(), server.GetFlickrId(),
            server.GetTitle()};
}

} // namespace

void InstallFormatServices()
{
    InstallImageDescriptionReader(ReadImageDescription);
}

} // namespace QV
