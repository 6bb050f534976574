// The entry points Nautilus looks for in every module of its extension folder,
// and the menu provider they register: for the selected items it asks the file
// menu or the folder menu, as the first item with a local path is a file or a
// folder, and returns their "Quorvandale" submenu.
#include <memory>

#include "shellmenu/nautilus.h"
#include "shellmenu/shell_extension_menu.h"

namespace Corvexmenu {
namespace {

GType g_providerType = 0;

GList* GetFileItems(NautilusMenuProvider*, GList* items)
{
    for (GList* node = items; node != nullptr; node = node->next) {
        NautilusFileInfo* item = NAUTILUS_FILE_INFO(node->data);
        if (CShellExtensionMenuImpl::LocalPath(item).empty())
            continue;
        std::unique_ptr<CShellExtensionMenuImpl> menu;
        if (nautilus_file_info_is_directory(item))
            menu = std::make_unique<CFolderMenu>();
        else
            menu = std::make_unique<CFileMenu>();
        menu->Initialize(items);
        return menu->QueryContextMenu();
    }
    return nullptr;
}

void InitMenuProvider(gpointer iface, gpointer)
{
    static_cast<NautilusMenuProviderInterface*>(iface)->get_file_items = GetFileItems;
}

void RegisterProviderType(GTypeModule* module)
{
    const GTypeInfo info{
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(GObject), 0, nullptr, nullptr};
    g_providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "CorvexmenuMenuProvider", &info, GTypeFlags(0));
    const GInterfaceInfo menuProvider{InitMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
}

} // namespace
} // namespace Corvexmenu

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    Corvexmenu::RegisterProviderType(module);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void)
{
}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    *types = &Corvexmenu::g_providerType;
    *count = 1;
}

} // extern "C"
