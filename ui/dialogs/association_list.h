// What the file-association dialog decides, apart from its window: one row per
// extension of the format registry, ticked when the desktop already opens that
// extension's file type with the program, and on OK the ticked rows made the
// program's. Unticked rows are never written: another program's default stays.
#pragma once

#include <string>
#include <vector>

#include "formats/image_loader_registry.h"

namespace QV {

// The desktop's defaults per file type as the dialog uses them: over
// platform/file_association in the program (DesktopFileTypeDefaults).
class IFileTypeDefaults {
public:
    virtual ~IFileTypeDefaults() = default;
    // The desktop's content type of files with the extension (without the dot).
    virtual std::string ContentTypeOfExtension(const std::wstring& extension) = 0;
    // False for a type too generic to take over ("application/octet-stream").
    virtual bool IsSpecificType(const std::string& contentType) = 0;
    // The desktop id of the type's default application; empty when none.
    virtual std::string DefaultApplication(const std::string& contentType) = 0;
    // Makes the program the type's default; false when that cannot be written.
    virtual bool MakeProgramDefault(const std::string& contentType) = 0;
};

// The desktop's own defaults. The program's desktop entry is written (again)
// first, so that the defaults read and set name an entry that opens this
// program: the desktop reads its applications folder once per process and
// learns of a later entry only some time after.
class DesktopFileTypeDefaults : public IFileTypeDefaults {
public:
    DesktopFileTypeDefaults();

    std::string ContentTypeOfExtension(const std::wstring& extension) override;
    bool IsSpecificType(const std::string& contentType) override;
    std::string DefaultApplication(const std::string& contentType) override;
    bool MakeProgramDefault(const std::string& contentType) override;

private:
    bool m_installed = false;
};

struct AssociationRow {
    std::wstring extension;  // without the dot
    std::wstring title;      // the format's title
    std::string contentType;
    bool ticked = false;
};

// One row per extension of the registry, in ascending order of the extension,
// but for the formats that are never offered (FlagNoAssociation) and the
// extensions the desktop gives no specific type. A row is ticked when the
// type's default application is the program's entry, whatever the letter case
// of its id.
std::vector<AssociationRow> ListAssociations(const ImageLoaderRegistry& registry, IFileTypeDefaults& defaults);

// Makes the program the default for the type of every ticked row, in row
// order; the number of rows whose default could not be written.
int WriteAssociations(const std::vector<AssociationRow>& rows, IFileTypeDefaults& defaults);

} // namespace QV
