// The Nautilus extension as Nautilus sees it: the built module loaded with
// g_module_open and initialised, its menu provider asked for the items of
// test NautilusFileInfo objects, and the items activated against a stand-in
// of the viewer's service on a private session bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gmodule.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "support/test_labels.h"
#include "shellmenu/nautilus.h"
#include "tests/shellmenu/viewer_fixtures.h"

// The desktop's bell as the extension finds it in its process (Nautilus's GTK
// there): this program exports these, and counts.
static std::atomic<int> g_beeps{0};

extern "C" {

void* gdk_display_get_default()
{
    static int display;
    return &display;
}

void gdk_display_beep(void*)
{
    ++g_beeps;
}

} // extern "C"

namespace Corvexmenu {
namespace {

using Test::FakeViewer;
using Test::RunProgram;
using Test::RunUntil;
using Test::ViewerCall;

// ---- A test item: a NautilusFileInfo with a location and a file type.

struct TestFileInfo {
    GObject parent;
    GFile* location;
    gboolean folder;
};

struct TestFileInfoClass {
    GObjectClass parent;
};

GType TestFileInfoType();

void FinalizeTestFileInfo(GObject* object)
{
    g_clear_object(&reinterpret_cast<TestFileInfo*>(object)->location);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// The stand-in's type comes from a type module of the test's own, as Nautilus
// registers an extension's types. Registered straight with
// g_type_add_interface_static, the type lock taken inside GObject is released
// by a tail call, which ThreadSanitizer takes for an unlock by this program of
// a lock it never took; through a module, GObject adds the interface itself.
GTypeModule* StandInTypes()
{
    static GTypeModule* const module = [] {
        const GType moduleType = g_type_register_static_simple(
            G_TYPE_TYPE_MODULE, "CorvexmenuTestStandInTypes", sizeof(GTypeModuleClass),
            [](gpointer type, gpointer) {
                G_TYPE_MODULE_CLASS(type)->load = [](GTypeModule*) -> gboolean { return TRUE; };
                G_TYPE_MODULE_CLASS(type)->unload = [](GTypeModule*) {};
            },
            sizeof(GTypeModule), nullptr, GTypeFlags(0));
        auto* made = G_TYPE_MODULE(g_object_new(moduleType, nullptr));
        // In use for the whole process, so that its types are never unloaded.
        g_type_module_use(made);
        return made;
    }();
    return module;
}

GType TestFileInfoType()
{
    static const GType type = [] {
        const GTypeInfo info{sizeof(TestFileInfoClass),
                             nullptr,
                             nullptr,
                             [](gpointer type, gpointer) { G_OBJECT_CLASS(type)->finalize = FinalizeTestFileInfo; },
                             nullptr,
                             nullptr,
                             sizeof(TestFileInfo),
                             0,
                             nullptr,
                             nullptr};
        const GType made =
            g_type_module_register_type(StandInTypes(), G_TYPE_OBJECT, "CorvexmenuTestFileInfo", &info, GTypeFlags(0));
        const GInterfaceInfo fileInfo{
            [](gpointer iface, gpointer) {
                auto* calls = static_cast<NautilusFileInfoInterface*>(iface);
                calls->get_location = [](NautilusFileInfo* item) {
                    return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(item)->location));
                };
                calls->is_directory = [](NautilusFileInfo* item) { return reinterpret_cast<TestFileInfo*>(item)->folder; };
                calls->get_file_type = [](NautilusFileInfo* item) {
                    return reinterpret_cast<TestFileInfo*>(item)->folder ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
                };
            },
            nullptr, nullptr};
        g_type_module_add_interface(StandInTypes(), made, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return made;
    }();
    return type;
}

// An item of the selection: a path, or a URI for an item without one.
struct Selected {
    std::string location;
    bool folder = false;
};

NautilusFileInfo* MakeItem(const Selected& selected)
{
    auto* item = static_cast<TestFileInfo*>(g_object_new(TestFileInfoType(), nullptr));
    item->location = selected.location.front() == '/' ? g_file_new_for_path(selected.location.c_str())
                                                      : g_file_new_for_uri(selected.location.c_str());
    item->folder = selected.folder;
    return NAUTILUS_FILE_INFO(item);
}

// ---- The module, loaded once per process as Nautilus loads its extensions.

struct ExtensionModule {
    GTypeModule parent;
    GModule* library;
    void (*initialize)(GTypeModule*);
    void (*shutdown)();
    void (*listTypes)(const GType**, int*);
};

struct ExtensionModuleClass {
    GTypeModuleClass parent;
};

gboolean LoadExtension(GTypeModule* typeModule)
{
    auto* module = reinterpret_cast<ExtensionModule*>(typeModule);
    module->library = g_module_open(CORVEXMENU_MODULE, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
    if (module->library == nullptr) {
        ADD_FAILURE() << g_module_error();
        return FALSE;
    }
    const bool found = g_module_symbol(module->library, "nautilus_module_initialize",
                                       reinterpret_cast<gpointer*>(&module->initialize)) &&
                       g_module_symbol(module->library, "nautilus_module_shutdown",
                                       reinterpret_cast<gpointer*>(&module->shutdown)) &&
                       g_module_symbol(module->library, "nautilus_module_list_types",
                                       reinterpret_cast<gpointer*>(&module->listTypes));
    if (!found) {
        ADD_FAILURE() << g_module_error();
        g_module_close(module->library);
        return FALSE;
    }
    module->initialize(typeModule);
    return TRUE;
}

void UnloadExtension(GTypeModule* typeModule)
{
    auto* module = reinterpret_cast<ExtensionModule*>(typeModule);
    module->shutdown();
    g_module_close(module->library);
}

// The types the module lists, made once: the module stays loaded, as in Nautilus.
const std::vector<GType>& ExtensionTypes()
{
    static const std::vector<GType> types = [] {
        const GType moduleType = g_type_register_static_simple(
            G_TYPE_TYPE_MODULE, "CorvexmenuTestExtensionModule", sizeof(ExtensionModuleClass),
            [](gpointer type, gpointer) {
                G_TYPE_MODULE_CLASS(type)->load = LoadExtension;
                G_TYPE_MODULE_CLASS(type)->unload = UnloadExtension;
            },
            sizeof(ExtensionModule), nullptr, GTypeFlags(0));
        auto* module = static_cast<ExtensionModule*>(g_object_new(moduleType, nullptr));
        std::vector<GType> listed;
        if (!g_type_module_use(G_TYPE_MODULE(module)))
            return listed;
        const GType* types = nullptr;
        int count = 0;
        module->listTypes(&types, &count);
        listed.assign(types, types + count);
        return listed;
    }();
    return types;
}

// ---- The items, as Nautilus would show them.

struct ShownItem {
    std::string name;
    std::string label;
    std::string tip;
    std::vector<ShownItem> submenu;
    bool operator==(const ShownItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownItem& item)
{
    out << "{" << item.name << ", \"" << item.label << "\", \"" << item.tip << "\"";
    for (const ShownItem& inner : item.submenu)
        out << " " << inner;
    return out << "}";
}

std::vector<ShownItem> Show(GList* items)
{
    std::vector<ShownItem> shown;
    for (GList* node = items; node != nullptr; node = node->next) {
        g_autofree char* name = nullptr;
        g_autofree char* label = nullptr;
        g_autofree char* tip = nullptr;
        NautilusMenu* menu = nullptr;
        g_object_get(node->data, "name", &name, "label", &label, "tip", &tip, "menu", &menu, nullptr);
        ShownItem item{name, label, tip != nullptr ? tip : "", {}};
        if (menu != nullptr) {
            GList* inner = nautilus_menu_get_items(menu);
            item.submenu = Show(inner);
            nautilus_menu_item_list_free(inner);
            g_object_unref(menu);
        }
        shown.push_back(std::move(item));
    }
    return shown;
}

// The items the extension's providers give for the selection, as Nautilus asks.
class FileItems {
public:
    explicit FileItems(const std::vector<Selected>& selection)
    {
        GList* files = nullptr;
        for (const Selected& selected : selection)
            files = g_list_append(files, MakeItem(selected));
        for (const GType type : ExtensionTypes()) {
            GObject* provider = static_cast<GObject*>(g_object_new(type, nullptr));
            m_items = g_list_concat(m_items, nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(provider), files));
            g_object_unref(provider);
        }
        g_list_free_full(files, g_object_unref);
    }
    ~FileItems()
    {
        if (m_items != nullptr)
            nautilus_menu_item_list_free(m_items);
    }
    FileItems(const FileItems&) = delete;
    FileItems& operator=(const FileItems&) = delete;

    std::vector<ShownItem> Shown() const { return Show(m_items); }

    // Activates the submenu's entry of that caption, as a click on it does.
    bool Activate(const std::string& caption) const
    {
        for (GList* top = m_items; top != nullptr; top = top->next) {
            NautilusMenu* menu = nullptr;
            g_object_get(top->data, "menu", &menu, nullptr);
            if (menu == nullptr)
                continue;
            GList* entries = nautilus_menu_get_items(menu);
            NautilusMenuItem* found = nullptr;
            for (GList* node = entries; node != nullptr && found == nullptr; node = node->next) {
                g_autofree char* label = nullptr;
                g_object_get(node->data, "label", &label, nullptr);
                if (caption == label)
                    found = NAUTILUS_MENU_ITEM(node->data);
            }
            if (found != nullptr)
                nautilus_menu_item_activate(found);
            nautilus_menu_item_list_free(entries);
            g_object_unref(menu);
            if (found != nullptr)
                return true;
        }
        return false;
    }

private:
    GList* m_items = nullptr;
};

ShownItem Submenu(std::vector<ShownItem> entries)
{
    return {"Corvexmenu::Quorvandale", "Quorvandale", "", std::move(entries)};
}

std::vector<ShownItem> FileMenu(const std::string& shownPath)
{
    const std::string tip = "View " + shownPath + " with Quorvandale";
    return {Submenu({{"Corvexmenu::View", "View Image", tip, {}},
                     {"Corvexmenu::ViewFullscreen", "View Image Fullscreen", tip, {}}})};
}

std::vector<ShownItem> FolderMenu(const std::string& shownPath)
{
    const std::string tip = "Browse " + shownPath + " with Quorvandale";
    return {Submenu({{"Corvexmenu::Browse", "Browse Folder", tip, {}},
                     {"Corvexmenu::SlideShow", "SlideShow Folder", tip, {}}})};
}

// Set on whichever thread lets the session bus connection go. Static and
// touched by atomic operations only: the weak reference hands it to that
// thread through GObject's own locks, which ThreadSanitizer cannot see, so a
// flag on the waiting test's stack would meet that stack's earlier writes.
std::atomic<bool> g_sessionBusReleased{false};

void OnSessionBusGone(gpointer, GObject*)
{
    g_sessionBusReleased.store(true);
    g_main_context_wakeup(nullptr);
}

// The extension's calls share the process's session bus connection; a test
// lets the last of them end before its private bus goes. The connection may go
// on a thread of GDBus's own: its going wakes the main context.
void WaitForTheSessionBusToBeReleased()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        return;
    g_sessionBusReleased.store(false);
    g_object_weak_ref(G_OBJECT(bus), OnSessionBusGone, nullptr);
    g_object_unref(bus);
    if (!RunUntil([] { return g_sessionBusReleased.load(); })) {
        ADD_FAILURE() << "the session bus is still in use";
        g_object_weak_unref(G_OBJECT(bus), OnSessionBusGone, nullptr);
    }
}

TEST(CShellExtensionMenuImpl, TheModuleLoadsAsNautilusLoadsIt)
{
    const std::vector<GType>& types = ExtensionTypes();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_TRUE(g_type_is_a(types.front(), NAUTILUS_TYPE_MENU_PROVIDER));
}

TEST(CShellExtensionMenuImpl, TheModuleLinksNoGtk)
{
    const auto run = RunProgram({"ldd", CORVEXMENU_MODULE});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_THAT(run.output, ::testing::HasSubstr("libnautilus-extension"));
    EXPECT_THAT(run.output, ::testing::Not(::testing::ContainsRegex("libgtk|libgdk")));
}

TEST(CShellExtensionMenuImpl, EntriesFollowTheFirstSelectedItemWithALocalPath)
{
    struct Case {
        const char* name;
        std::vector<Selected> selection;
        std::vector<ShownItem> expected;
    };
    const Case cases[] = {
        {"JPEG in capitals", {{"/photos/IMG_0001.JPG"}}, FileMenu("/photos/IMG_0001.JPG")},
        {"a text file", {{"/docs/notes.txt"}}, {}},
        {"no extension", {{"/docs/README"}}, {}},
        {"no extension in a dotted folder", {{"/photos.jpg/README"}}, {}},
        {"a folder named like an image", {{"/photos/x.jpg", true}}, FolderMenu("/photos/x.jpg")},
        {"a folder", {{"/photos/2023 summer", true}}, FolderMenu("/photos/2023 summer")},
        {"three files: the first", {{"/p/a.png"}, {"/p/b.txt"}, {"/p/c.jpg"}}, FileMenu("/p/a.png")},
        {"three files, the first no image", {{"/p/b.txt"}, {"/p/a.png"}, {"/p/c.jpg"}}, {}},
        {"a file before a folder", {{"/p/a.tif"}, {"/p", true}}, FileMenu("/p/a.tif")},
        {"no local path", {{"sftp://host/a.jpg"}}, {}},
        {"local after remote", {{"sftp://host/a.jpg"}, {"/p/b.jpeg"}}, FileMenu("/p/b.jpeg")},
        {"a name not in UTF-8", {{"/p/caf\xe9.gif"}}, FileMenu("/p/caf\uFFFD.gif")},
        {"nothing selected", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileItems(c.selection).Shown(), c.expected);
    }
}

TEST(CFileMenu, EveryImageExtensionInAnyCase)
{
    for (const char* name : {"a.jpg", "a.JPEG", "a.Gif", "a.pNg", "a.BMP", "a.tif", "a.TIFF", "b.tar.jpg", ".jpg"})
        EXPECT_EQ(FileItems({{std::string("/p/") + name}}).Shown().size(), 1u) << name;
    for (const char* name : {"a.jpg.txt", "a.jpgx", "a.jp", "jpg", "a.", "a.webp", "a.jpg "})
        EXPECT_EQ(FileItems({{std::string("/p/") + name}}).Shown().size(), 0u) << name;
}

TEST(CMenuEntry, InvokeCallsTheViewerWithTheEntrysMethodAndPath)
{
    QV::Test::PrivateSessionBus session;
    FakeViewer viewer(session.Address());
    const std::string quoted = "/photos/a b/it's \"q\".jpg";
    struct Case {
        Selected selected;
        const char* caption;
        ViewerCall expected;
    };
    const Case cases[] = {
        {{quoted}, "View Image", {"OpenFolder", quoted}},
        {{"/photos/-x/-leading.jpg"}, "View Image Fullscreen", {"ShowFullScreen", "/photos/-x/-leading.jpg"}},
        {{"/photos/with blank", true}, "Browse Folder", {"OpenFolder", "/photos/with blank"}},
        {{"/photos/with blank", true}, "SlideShow Folder", {"SlideShow", "/photos/with blank"}},
        // A D-Bus string is UTF-8: such a path travels as its URI.
        {{"/photos/caf\xe9.png"}, "View Image", {"OpenFolder", "file:///photos/caf%E9.png"}},
    };
    const int before = g_beeps;
    std::vector<ViewerCall> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const FileItems items({c.selected});
        ASSERT_TRUE(items.Activate(c.caption));
        expected.push_back(c.expected);
        EXPECT_TRUE(RunUntil([&] { return viewer.Calls().size() == expected.size(); }));
    }
    WaitForTheSessionBusToBeReleased();
    EXPECT_EQ(viewer.Calls(), expected);
    g_autofree char* decoded = g_filename_from_uri(expected.back().argument.c_str(), nullptr, nullptr);
    EXPECT_STREQ(decoded, "/photos/caf\xe9.png");
    EXPECT_EQ(g_beeps, before);
}
QV_TEST_STARTS_THREADS(CMenuEntry, InvokeCallsTheViewerWithTheEntrysMethodAndPath);

TEST(CMenuEntry, WithoutTheViewerBeepsOnce)
{
    QV::Test::PrivateSessionBus session;
    const int before = g_beeps;
    {
        const FileItems items({{"/photos/a.jpg"}});
        ASSERT_TRUE(items.Activate("View Image"));
    }
    // The call outlives its menu items.
    EXPECT_TRUE(RunUntil([&] { return g_beeps == before + 1; }));
    WaitForTheSessionBusToBeReleased();
    EXPECT_EQ(g_beeps, before + 1);
}
QV_TEST_STARTS_THREADS(CMenuEntry, WithoutTheViewerBeepsOnce);

TEST(CMenuEntry, TheBusStartsTheViewerWhenItIsNotRunning)
{
    QV::Test::TempFolder temp;
    const std::string record = temp.Native("call");
    g_autofree char* viewer = g_shell_quote(CORVEXMENU_FAKE_VIEWER);
    g_autofree char* recordArgument = g_shell_quote(record.c_str());
    // Apart from the record, whose writing would make the bus read its services again.
    const std::string services = temp.Native("services");
    std::filesystem::create_directory(services);
    QV::Test::WriteText(services + "/viewer.service", std::string("[D-BUS Service]\nName=org.quorvandale.Quorvandale\n") +
                                                          "Exec=" + viewer + " " + recordArgument + "\n");
    QV::Test::PrivateSessionBus session(services);
    const int before = g_beeps;
    const FileItems items({{"/photos/new", true}});
    ASSERT_TRUE(items.Activate("SlideShow Folder"));
    // The started viewer records the call before it answers.
    EXPECT_TRUE(RunUntil([&] { return std::filesystem::exists(record) || g_beeps != before; }));
    WaitForTheSessionBusToBeReleased();
    EXPECT_EQ(QV::Test::ReadText(record), "SlideShow\n/photos/new");
    EXPECT_EQ(g_beeps, before);
}
QV_TEST_STARTS_THREADS(CMenuEntry, TheBusStartsTheViewerWhenItIsNotRunning);

} // namespace
} // namespace Corvexmenu
