#include "shellmenu/shell_extension_menu.h"

#include <algorithm>
#include <span>
#include <utility>

#include "shellmenu/menu_table.h"

namespace Corvexmenu {
namespace {

// Nautilus tells extension items apart by name; ours share this prefix.
constexpr const char* kItemNamePrefix = "Corvexmenu::";

// A help-text format with its one "%s" filled with the path as a person reads
// it (the tip must be UTF-8, the path need not be).
std::string HelpText(const char* format, const std::string& path)
{
    g_autofree char* shown = g_filename_display_name(path.c_str());
    g_autofree char* text = g_strdup_printf(format, shown);
    return text;
}

// A menu item's name: the prefix and the entry's verb without its blanks,
// which Nautilus would have to escape in the action it makes of the name.
std::string ItemName(const std::string& verb)
{
    return kItemNamePrefix + VerbId(verb.c_str());
}

void AddEntries(std::vector<std::unique_ptr<CMenuEntry>>& entries, std::span<const MenuRow> rows,
                const std::string& path)
{
    for (const MenuRow& row : rows)
        entries.push_back(
            std::make_unique<CMenuEntry>(row.caption, row.verb, HelpText(row.helpFormat, path), path, row.dispid));
}

void OnActivate(NautilusMenuItem*, gpointer entry)
{
    static_cast<const CMenuEntry*>(entry)->Invoke();
}

void DeleteEntry(gpointer entry, GClosure*)
{
    delete static_cast<CMenuEntry*>(entry);
}

// Whether the path names an image file by its extension (the text from the
// last '.' of its file name), whatever its case.
bool IsImageFile(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Only ASCII letters can match the list, so ASCII lower-casing decides as a
    // full Unicode one would.
    g_autofree char* extension = g_ascii_strdown(name.c_str() + dot, -1);
    return std::any_of(kImageExtensions.begin(), kImageExtensions.end(),
                       [&](const char* known) { return g_strcmp0(extension, known) == 0; });
}

} // namespace

std::string CShellExtensionMenuImpl::LocalPath(NautilusFileInfo* item)
{
    g_autoptr(GFile) location = nautilus_file_info_get_location(item);
    g_autofree char* path = location != nullptr ? g_file_get_path(location) : nullptr;
    return path != nullptr ? path : "";
}

bool CShellExtensionMenuImpl::Initialize(GList* items)
{
    m_paths.clear();
    for (GList* node = items; node != nullptr; node = node->next) {
        std::string path = LocalPath(NAUTILUS_FILE_INFO(node->data));
        if (!path.empty())
            m_paths.push_back(std::move(path));
    }
    return !m_paths.empty();
}

GList* CShellExtensionMenuImpl::QueryContextMenu()
{
    m_entries.clear();
    if (!m_paths.empty())
        BuildEntries();
    if (m_entries.empty())
        return nullptr;

    NautilusMenu* submenu = nautilus_menu_new();
    for (std::unique_ptr<CMenuEntry>& entry : m_entries) {
        NautilusMenuItem* item = nautilus_menu_item_new(ItemName(entry->Verb()).c_str(), entry->Text().c_str(),
                                                        entry->HelpText().c_str(), nullptr);
        g_signal_connect_data(item, "activate", G_CALLBACK(OnActivate), entry.release(), DeleteEntry,
                              GConnectFlags(0));
        nautilus_menu_append_item(submenu, item);
        g_object_unref(item);
    }
    m_entries.clear();
    // Nautilus shows no pictures beside extension items: the submenu has none.
    NautilusMenuItem* top = nautilus_menu_item_new(ItemName(kSubmenuCaption).c_str(), kSubmenuCaption, nullptr, nullptr);
    nautilus_menu_item_set_submenu(top, submenu);
    g_object_unref(submenu);
    return g_list_append(nullptr, top);
}

void CFileMenu::BuildEntries()
{
    const std::string& path = m_paths.front();
    if (!IsImageFile(path))
        return;
    AddEntries(m_entries, kFileMenuRows, path);
}

void CFolderMenu::BuildEntries()
{
    AddEntries(m_entries, kFolderMenuRows, m_paths.front());
}

} // namespace Corvexmenu
