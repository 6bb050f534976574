/*
 * Moves a gallery's options between a CWebSettings and a property archive, one named value per
 * option. Write and Read work on whatever section or query the archive is in. Save and Load wrap
 * them in the section kSection and report whether it opened.
 */
#include "web/web_settings.h"

void CWebSettings::Write(QV::IPropertyArchive& archive) const
{
    // The names are the stored format: Read finds each value by the same name and type, so a
    // change here must be made there too.
    archive.WriteDword(L"BackGround", BackGround);
    archive.WriteLong(L"ImageColumns", ImageColumns);
    archive.WriteLong(L"ImageRows", ImageRows);
    archive.WriteInt(L"TemplateSelection", TemplateSelection);
    archive.WriteInt(L"StyleSheetSelection", StyleSheetSelection);
    archive.WriteBool(L"Frame", Frame);
    archive.WriteBool(L"Shadow", Shadow);
    archive.WriteBool(L"Image", Image);
    archive.WriteBool(L"FitImages", FitImages);
    archive.WriteBool(L"BreadCrumbs", BreadCrumbs);
    archive.WriteInt(L"Delay", Delay);
    archive.WriteLong(L"ImageBorderWidth", ImageBorderWidth);
    archive.WriteString(L"Annotations", Annotations.ToString());
}

void CWebSettings::Read(QV::IPropertyArchive& archive)
{
    archive.ReadDword(L"BackGround", BackGround);
    archive.ReadLong(L"ImageColumns", ImageColumns);
    archive.ReadLong(L"ImageRows", ImageRows);
    archive.ReadInt(L"TemplateSelection", TemplateSelection);
    archive.ReadInt(L"StyleSheetSelection", StyleSheetSelection);
    archive.ReadBool(L"Frame", Frame);
    archive.ReadBool(L"Shadow", Shadow);
    archive.ReadBool(L"Image", Image);
    archive.ReadBool(L"FitImages", FitImages);
    archive.ReadBool(L"BreadCrumbs", BreadCrumbs);
    archive.ReadInt(L"Delay", Delay);
    archive.ReadLong(L"ImageBorderWidth", ImageBorderWidth);
    // The list travels as one string, which ToString made, so it takes a detour through a local.
    std::wstring annotations;
    archive.ReadString(L"Annotations", annotations);
    Annotations.FromString(annotations);
}

bool CWebSettings::Load(QV::IPropertyArchive& archive)
{
    if (!archive.StartReadSection(kSection))
        return false;
    Read(archive);
    archive.EndReadSection();
    return true;
}

bool CWebSettings::Save(QV::IPropertyArchive& archive) const
{
    if (!archive.StartWriteSection(kSection))
        return false;
    Write(archive);
    // Closing the section can fail too, and that answer becomes Save's.
    return archive.EndWriteSection();
}
