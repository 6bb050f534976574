#include "tools/print_folder.h"

bool CPrintFolder::Load(QV::IPropertyArchive& archive)
{
    if (!archive.StartReadSection(kSection))
        return false;
    archive.ReadInt(L"Columns", Columns);
    archive.ReadInt(L"Rows", Rows);
    archive.ReadInt(L"PrintRotateBest", PrintRotateBest);
    archive.ReadBool(L"PrintOnePerPage", PrintOnePerPage);
    archive.ReadBool(L"PrintSelected", PrintSelected);
    archive.ReadBool(L"ShowHeader", ShowHeader);
    archive.ReadBool(L"ShowFooter", ShowFooter);
    archive.ReadBool(L"ShowPageNumbers", ShowPageNumbers);
    archive.ReadString(L"Header", Header);
    archive.ReadString(L"Footer", Footer);
    std::wstring annotations;
    if (archive.ReadString(L"Annotations", annotations))
        Annotations.FromString(annotations);
    archive.EndReadSection();
    return true;
}

bool CPrintFolder::Save(QV::IPropertyArchive& archive) const
{
    if (!archive.StartWriteSection(kSection))
        return false;
    const bool written = archive.WriteInt(L"Columns", Columns) && archive.WriteInt(L"Rows", Rows) &&
                         archive.WriteInt(L"PrintRotateBest", PrintRotateBest) &&
                         archive.WriteBool(L"PrintOnePerPage", PrintOnePerPage) &&
                         archive.WriteBool(L"PrintSelected", PrintSelected) &&
                         archive.WriteBool(L"ShowHeader", ShowHeader) && archive.WriteBool(L"ShowFooter", ShowFooter) &&
                         archive.WriteBool(L"ShowPageNumbers", ShowPageNumbers) &&
                         archive.WriteString(L"Header", Header) && archive.WriteString(L"Footer", Footer) &&
                         archive.WriteString(L"Annotations", Annotations.ToString());
    archive.EndWriteSection();
    return written;
}
