#include "mainframe/automation/server_registration.h"

#include <set>

#include "base/application.h"
#include "formats/image_loader_registry.h"
#include "mainframe/acquire/still_image.h"
#include "mainframe/automation/automation_server.h"
#include "platform/content_type.h"
#include "platform/desktop_registration.h"
#include "platform/file_association.h"
#include "ui/dialogs/association_list.h"

namespace {

constexpr const char* kMimePackage = "quorvandale";
constexpr const char* kDocumentType = "application/x-quorvandale";
// Camera media as the desktop's AutoPlay offers it: "View, Search and Manage".
constexpr const char* kCameraMediaType = "x-content/image-dcf";
// Image formats the program reads that the shared MIME database files outside
// "image/".
constexpr const char* kImageTypesElsewhere[] = {"application/x-wpg", "video/x-mng"};

// An extension of ours can be another kind of file's on the desktop (a camera's
// ".cap" and ".sti" raw files are packet captures and slide templates there):
// the entry claims image types only, so that the viewer is never offered for
// those.
bool IsImageType(const std::string& type)
{
    if (type.starts_with("image/"))
        return true;
    for (const char* elsewhere : kImageTypesElsewhere)
        if (type == elsewhere)
            return true;
    return false;
}

// The shared MIME database matches globs without regard to case: ".QV" and
// ".QVS" as well as ".qv" and ".qvs".
constexpr const char* kMimePackageXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-quorvandale\">\n"
    "    <comment>Quorvandale Class</comment>\n"
    "    <glob pattern=\"*.qv\"/>\n"
    "    <glob pattern=\"*.qvs\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

bool RemoveFiles()
{
    bool removed = QV::Platform::RemoveRegistrationFile(QV::Platform::BusServiceFilePath(AutomationServer::kBusName));
    removed = QV::Platform::RemoveRegistrationFile(QV::Platform::ProgramDesktopFilePath()) && removed;
    removed = QV::Platform::RemoveRegistrationFile(QV::Platform::MimePackagePath(kMimePackage)) && removed;
    return removed;
}

} // namespace

std::vector<std::string> RegisteredMimeTypes()
{
    // The types the file-association dialog offers, by the same rows.
    class TypesOnly final : public QV::IFileTypeDefaults {
    public:
        std::string ContentTypeOfExtension(const std::wstring& extension) override
        {
            return QV::Platform::ContentTypeOfFileName(L"file." + extension);
        }
        bool IsSpecificType(const std::string& type) override { return QV::Platform::IsSpecificContentType(type); }
        std::string DefaultApplication(const std::string&) override { return {}; }
        bool MakeProgramDefault(const std::string&) override { return false; }
    } typesOnly;
    std::set<std::string> types;
    for (const QV::AssociationRow& row : QV::ListAssociations(ImageLoaderRegistry(), typesOnly))
        if (IsImageType(row.contentType))
            types.insert(row.contentType);
    std::vector<std::string> listed(types.begin(), types.end());
    listed.push_back(kDocumentType);
    listed.push_back(kCameraMediaType);
    return listed;
}

int RegisterServer()
{
    RemoveFiles();
    const std::wstring program = QV::GetModuleFileName();
    bool written = QV::Platform::InstallBusServiceFile(AutomationServer::kBusName, program, {"-Embedding"});
    written = QV::Platform::InstallProgramDesktopFile(program, RegisteredMimeTypes()) && written;
    written = QV::Platform::InstallMimePackage(kMimePackage, kMimePackageXml) && written;
    written = QV::Platform::UpdateDesktopDatabases() && written;
    // The launch by a scanner's event; its result does not count.
    StillImage::Register();
    return written ? 0 : 1;
}

int UnregisterServer()
{
    bool removed = RemoveFiles();
    removed = QV::Platform::UpdateDesktopDatabases() && removed;
    StillImage::Unregister();
    return removed ? 0 : 1;
}
