#include "platform/content_type.h"

#include <gio/gio.h>

#include "platform/text.h"

namespace QV::Platform {

std::string ContentTypeOfFileName(const std::wstring& fileName)
{
    gchar* type = g_content_type_guess(WideToUtf8(fileName).c_str(), nullptr, 0, nullptr);
    std::string result = type;
    g_free(type);
    return result;
}

std::vector<std::string> IconNamesOfContentType(const std::string& contentType)
{
    std::vector<std::string> names;
    GIcon* icon = g_content_type_get_icon(contentType.c_str());
    if (G_IS_THEMED_ICON(icon))
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name != nullptr; ++name)
            names.emplace_back(*name);
    g_object_unref(icon);

    gchar* generic = g_content_type_get_generic_icon_name(contentType.c_str());
    if (generic != nullptr) {
        names.emplace_back(generic);
        g_free(generic);
    }
    return names;
}

} // namespace QV::Platform
