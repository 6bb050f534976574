/*
 * Fills the dialog's rows from the format registry and writes the ticked ones back as desktop
 * defaults. Both functions reach the desktop only through IFileTypeDefaults, whose implementation
 * here hands the questions on to the Platform functions. A row carries its content type from
 * listing to writing, so the extension is not looked up a second time.
 */
#include "ui/dialogs/association_list.h"

#include <strings.h>

#include "base/application.h"
#include "platform/content_type.h"
#include "platform/file_association.h"

namespace QV {

DesktopFileTypeDefaults::DesktopFileTypeDefaults()
    : m_installed(Platform::InstallProgramDesktopFile(GetModuleFileName()))
{
}

std::string DesktopFileTypeDefaults::ContentTypeOfExtension(const std::wstring& extension)
{
    return Platform::ContentTypeOfFileName(L"file." + extension);
}

bool DesktopFileTypeDefaults::IsSpecificType(const std::string& contentType)
{
    return Platform::IsSpecificContentType(contentType);
}

std::string DesktopFileTypeDefaults::DefaultApplication(const std::string& contentType)
{
    return Platform::DefaultApplicationForType(contentType);
}

bool DesktopFileTypeDefaults::MakeProgramDefault(const std::string& contentType)
{
    // A failed install in the constructor is tried again here, on each call until one succeeds.
    // Without an installed entry no default is set, as its id would lead to no application.
    if (!m_installed)
        m_installed = Platform::InstallProgramDesktopFile(GetModuleFileName());
    return m_installed && Platform::SetProgramDefaultForType(contentType);
}

std::vector<AssociationRow> ListAssociations(const ImageLoaderRegistry& registry, IFileTypeDefaults& defaults)
{
    std::vector<AssociationRow> rows;
    registry.ForEachExtension([&](const std::wstring& extension, const IImageLoaderFactory* factory) {
        if (factory->GetFlags() & IImageLoaderFactory::FlagNoAssociation)
            return;
        AssociationRow row{extension, factory->GetTitle(), defaults.ContentTypeOfExtension(extension), false};
        // Taking over a generic type would make the program open every file
        // the desktop cannot place.
        if (!defaults.IsSpecificType(row.contentType))
            return;
        const std::string application = defaults.DefaultApplication(row.contentType);
        row.ticked = strcasecmp(application.c_str(), Platform::kProgramDesktopId) == 0;
        rows.push_back(std::move(row));
    });
    return rows;
}

int WriteAssociations(const std::vector<AssociationRow>& rows, IFileTypeDefaults& defaults)
{
    int failed = 0;
    // A failure is counted and the remaining rows are still tried. Ticked rows that share a
    // content type set the same default once per row, and a failure then counts once per row too.
    for (const AssociationRow& row : rows)
        if (row.ticked && !defaults.MakeProgramDefault(row.contentType))
            ++failed;
    return failed;
}

} // namespace QV
