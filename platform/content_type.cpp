#include "platform/content_type.h"

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {

std::string ContentTypeOfFileName(const std::wstring& fileName)
{
    GCharPtr type(g_content_type_guess(WideToFileName(fileName).c_str(), nullptr, 0, nullptr));
    return type.get();
}

std::vector<std::string> IconNamesOfContentType(const std::string& contentType)
{
    std::vector<std::string> names;
    GObjectPtr<GIcon> icon(g_content_type_get_icon(contentType.c_str()));
    if (G_IS_THEMED_ICON(icon.get()))
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon.get())); *name != nullptr; ++name)
            names.emplace_back(*name);

    GCharPtr generic(g_content_type_get_generic_icon_name(contentType.c_str()));
    if (generic)
        names.emplace_back(generic.get());
    return names;
}

} // namespace QV::Platform
