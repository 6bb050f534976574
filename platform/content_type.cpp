#include "platform/content_type.h"

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {

std::string ContentTypeOfFileName(const std::wstring& fileName)
{
    GCharPtr type(g_content_type_guess(WideToFileName(fileName).c_str(), nullptr, 0, nullptr));
    return type.get();
}

std::wstring TypeNameOfFile(const std::wstring& path)
{
    const std::string native = WideToFileName(path);
    std::string type;
    GObjectPtr<GFile> file = FileFromText(native);
    GObjectPtr<GFileInfo> info(file ? g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE,
                                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr)
                                    : nullptr);
    const char* found = info ? g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE) : nullptr;
    type = found != nullptr ? std::string(found) : ContentTypeOfFileName(path);
    GCharPtr description(g_content_type_get_description(type.c_str()));
    return description ? Utf8ToWide(description.get()) : std::wstring();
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
