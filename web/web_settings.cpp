#include "web/web_settings.h"

bool CWebSettings::Load(QV::IPropertyArchive& archive)
{
    if (!archive.StartReadSection(kSection))
        return false;
    archive.ReadInt(L"TemplateSelection", TemplateSelection);
    archive.ReadInt(L"StyleSheetSelection", StyleSheetSelection);
    archive.ReadBool(L"Image", Image);
    archive.ReadBool(L"BreadCrumbs", BreadCrumbs);
    archive.ReadInt(L"ImageColumns", ImageColumns);
    archive.ReadInt(L"ImageRows", ImageRows);
    archive.ReadInt(L"ImageBorderWidth", ImageBorderWidth);
    archive.ReadInt(L"Delay", Delay);
    std::wstring annotations;
    if (archive.ReadString(L"Annotations", annotations))
        Annotations.FromString(annotations);
    archive.EndReadSection();
    return true;
}

bool CWebSettings::Save(QV::IPropertyArchive& archive) const
{
    if (!archive.StartWriteSection(kSection))
        return false;
    const bool written = archive.WriteInt(L"TemplateSelection", TemplateSelection) &&
                         archive.WriteInt(L"StyleSheetSelection", StyleSheetSelection) &&
                         archive.WriteBool(L"Image", Image) && archive.WriteBool(L"BreadCrumbs", BreadCrumbs) &&
                         archive.WriteInt(L"ImageColumns", ImageColumns) && archive.WriteInt(L"ImageRows", ImageRows) &&
                         archive.WriteInt(L"ImageBorderWidth", ImageBorderWidth) && archive.WriteInt(L"Delay", Delay) &&
                         archive.WriteString(L"Annotations", Annotations.ToString());
    archive.EndWriteSection();
    return written;
}
