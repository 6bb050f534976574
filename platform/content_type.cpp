/*
 * Asks GIO for the content type, description and icon names of files, and numbers content types
 * for the system icon lists. The look-ups by path query the fast content type, which GIO judges
 * without reading the file's data. The numbers live in one process-wide TypeIndexes, whose lock
 * guards the map and the list together.
 */
#include "platform/content_type.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// Content types by index; holds no toolkit object, so it may outlive the toolkit.
class TypeIndexes {
public:
    // A new type takes the list's current size as its index, so m_types[index] is the type itself:
    // the first gets 0, the second 1, and asking for the first again gives 0. Entries are not
    // removed, so an index stays valid.
    int IndexOf(const std::string& contentType)
    {
        std::lock_guard lock(m_lock);
        auto [it, added] = m_indexes.try_emplace(contentType, static_cast<int>(m_types.size()));
        if (added)
            m_types.push_back(contentType);
        return it->second;
    }

    // Returns a copy made under the lock, so other threads may add types meanwhile. With three
    // types, 1 gives those at 1 and 2; a negative start counts as 0 and one past the end gives an
    // empty list.
    std::vector<std::string> TypesFrom(int first)
    {
        std::lock_guard lock(m_lock);
        const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(first, 0)), m_types.size());
        return {m_types.begin() + static_cast<std::ptrdiff_t>(start), m_types.end()};
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_indexes;
    std::vector<std::string> m_types;
};

TypeIndexes& Indexes()
{
    // Built on first use; C++ makes that initialization happen once even when threads race for it.
    static TypeIndexes indexes;
    return indexes;
}

} // namespace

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
    // Without the no-follow flag the query goes through links to their target. A failed query
    // gives null, which leads to the guess by name below.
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
    // Other kinds of icon carry no theme names; the check is also false for a null icon.
    if (G_IS_THEMED_ICON(icon.get()))
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon.get())); *name != nullptr; ++name)
            names.emplace_back(*name);

    // Added last as the fallback, without checking whether the themed names already hold it.
    GCharPtr generic(g_content_type_get_generic_icon_name(contentType.c_str()));
    if (generic)
        names.emplace_back(generic.get());
    return names;
}

int SystemIconIndexOf(const std::string& contentType) { return Indexes().IndexOf(contentType); }

std::vector<std::string> SystemIconContentTypesFrom(int first) { return Indexes().TypesFrom(first); }

// Unlike TypeNameOfFile this does not fall back to the name: a failed query returns false before
// the index is written or a new type is numbered.
bool SystemIconIndexOfFile(const std::wstring& path, int& index)
{
    GObjectPtr<GFile> file = FileFromText(WideToFileName(path));
    if (!file)
        return false;
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE)
                            : nullptr;
    if (type == nullptr)
        return false;
    index = SystemIconIndexOf(type);
    return true;
}

} // namespace QV::Platform
