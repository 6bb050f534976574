/*
 * Serves objects on the session bus through GDBus and runs the main loop that delivers the calls.
 * BusService parses the interfaces, then asks for the name; its callbacks register each interface
 * and hand calls and property access to the handlers, turning exceptions into bus errors. A method
 * call is answered through a BusReply, whose copies share one pending invocation. ServiceLoop can
 * end its run after a quiet period, and two helpers convert between paths and bus strings.
 */
#include "platform/bus_service.h"

#include <exception>
#include <utility>

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {

// Holds the one invocation that all copies of a reply share. When the last copy goes without an
// answer, the destructor sends an error, so the caller is not left waiting for its timeout.
struct BusReply::Pending {
    explicit Pending(GDBusMethodInvocation* call) : invocation(call) {}
    ~Pending()
    {
        if (invocation != nullptr)
            g_dbus_method_invocation_return_dbus_error(invocation, "org.quorvandale.Error.NotAnswered",
                                                       "The call was not answered");
    }
    // A copy would hold the same invocation and answer it a second time.
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    // Each return call takes the invocation's reference.
    GDBusMethodInvocation* Take() { return std::exchange(invocation, nullptr); }

    GDBusMethodInvocation* invocation;
};

BusReply::BusReply(void* invocation)
    : m_pending(std::make_shared<Pending>(static_cast<GDBusMethodInvocation*>(invocation)))
{
}

void BusReply::Return()
{
    // Take leaves null behind, so the first answer wins and a later Return or Fail does nothing.
    // The null value stands for a reply without results.
    if (GDBusMethodInvocation* invocation = m_pending ? m_pending->Take() : nullptr)
        g_dbus_method_invocation_return_value(invocation, nullptr);
}

void BusReply::Fail(const std::string& message)
{
    if (GDBusMethodInvocation* invocation = m_pending ? m_pending->Take() : nullptr)
        g_dbus_method_invocation_return_dbus_error(invocation, "org.quorvandale.Error.Failed", message.c_str());
}

// A reply without a pending call, such as one moved from, counts as answered.
bool BusReply::IsAnswered() const { return !m_pending || m_pending->invocation == nullptr; }

struct BusService::Impl {
    // The address of each element is the user data of its registration, so elements must not move
    // while they are registered.
    struct Served {
        BusInterface handlers;
        GDBusNodeInfo* node = nullptr;
        // Zero means not registered; GDBus gives out only nonzero ids.
        guint registration = 0;
    };

    std::string name;
    std::string objectPath;
    std::vector<Served> served;
    std::function<void(bool)> onOwned;
    GObjectPtr<GDBusConnection> connection;
    guint owner = 0;

    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        const BusInterface& handlers = static_cast<Served*>(data)->handlers;
        // Only strings are collected, so positions count strings alone: arguments typed string,
        // int, string give two entries.
        std::vector<std::string> arguments;
        GVariantIter iter;
        g_variant_iter_init(&iter, parameters);
        while (GVariant* child = g_variant_iter_next_value(&iter)) {
            // GDBus checked the arguments against the interface's strings.
            if (g_variant_is_of_type(child, G_VARIANT_TYPE_STRING))
                arguments.emplace_back(g_variant_get_string(child, nullptr));
            // The iterator hands out a reference with every child, which has to be released here.
            g_variant_unref(child);
        }
        BusReply reply(invocation);
        // Nothing may unwind through GDBus's frames: a failure becomes the answer.
        try {
            handlers.call(method, arguments, reply);
        } catch (const std::exception& failure) {
            // If the handler had already answered before it threw, this does nothing.
            reply.Fail(failure.what());
        }
    }

    // A failure of a property's handler as the caller's error.
    template <typename Body>
    static auto Guarded(GError** error, Body body) -> decltype(body())
    {
        try {
            return body();
        } catch (const std::exception& failure) {
            g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, failure.what());
            // The empty value is a null variant or FALSE, which GDBus expects together with a set
            // error.
            return {};
        }
    }

    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer data)
    {
        const BusInterface& handlers = static_cast<Served*>(data)->handlers;
        if (!handlers.get) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "No property can be read");
            return nullptr;
        }
        return Guarded(error, [&]() -> GVariant* {
            // The handler gives a string or a 32-bit integer. The new variant is floating, and
            // GDBus takes it over.
            const BusValue value = handlers.get(property);
            if (const std::string* text = std::get_if<std::string>(&value))
                return g_variant_new_string(text->c_str());
            return g_variant_new_int32(std::get<int32_t>(value));
        });
    }

    static gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                  GVariant* value, GError** error, gpointer data)
    {
        const BusInterface& handlers = static_cast<Served*>(data)->handlers;
        // Without a set handler every property is read-only; with one, only string values are
        // accepted.
        if (!handlers.set || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "The property cannot be written");
            return FALSE;
        }
        return Guarded(error, [&]() -> gboolean {
            handlers.set(property, g_variant_get_string(value, nullptr));
            return TRUE;
        });
    }

    // GDBus calls this before it requests the name, so the objects are already registered when a
    // client sees the name appear.
    static void OnBusAcquired(GDBusConnection* bus, const gchar*, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        // An own reference keeps the connection usable for the unregistering and the flush in the
        // destructor.
        self->connection.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
        static const GDBusInterfaceVTable vtable{OnMethodCall, OnGetProperty, OnSetProperty, {}};
        for (Served& one : self->served) {
            GErrorHolder error;
            one.registration = g_dbus_connection_register_object(bus, self->objectPath.c_str(),
                                                                 one.node->interfaces[0], &vtable, &one, nullptr,
                                                                 error.Out());
            // One interface that fails is only logged; the loop goes on to register the others.
            if (one.registration == 0)
                g_warning("%s not served: %s", one.node->interfaces[0]->name, error.Message().c_str());
        }
    }

    static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->onOwned)
            self->onOwned(true);
    }

    // Also called when the bus cannot be reached at all, in which case no connection was ever
    // stored.
    static void OnNameLost(GDBusConnection*, const gchar* name, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        g_message("The session bus name %s is not ours", name);
        if (self->onOwned)
            self->onOwned(false);
    }
};

BusService::BusService(std::string name, std::string objectPath, std::vector<BusInterface> interfaces,
                       std::function<void(bool owned)> onOwned)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->name = std::move(name);
    m_impl->objectPath = std::move(objectPath);
    m_impl->onOwned = std::move(onOwned);
    // Sized once: the registrations point at the elements.
    m_impl->served.resize(interfaces.size());
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        GErrorHolder error;
        m_impl->served[i].node = g_dbus_node_info_new_for_xml(interfaces[i].xml.c_str(), error.Out());
        // g_error ends the process, so the code after it can rely on a first interface. Only that
        // first one is registered, so each XML text should describe a single interface.
        if (m_impl->served[i].node == nullptr || m_impl->served[i].node->interfaces[0] == nullptr)
            g_error("A bus interface does not parse: %s", error.Message().c_str());
        m_impl->served[i].handlers = std::move(interfaces[i]);
    }
    // This comes last because the callbacks use the filled Impl through the raw pointer passed
    // here. Without queueing, a name that another process holds is reported as lost instead of
    // being waited for.
    m_impl->owner = g_bus_own_name(G_BUS_TYPE_SESSION, m_impl->name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                   Impl::OnBusAcquired, Impl::OnNameAcquired, Impl::OnNameLost, m_impl.get(), nullptr);
}

BusService::~BusService()
{
    // Giving up the name and the registrations comes before Impl is freed, since both hold
    // pointers into it.
    g_bus_unown_name(m_impl->owner);
    for (Impl::Served& one : m_impl->served) {
        if (one.registration != 0)
            g_dbus_connection_unregister_object(m_impl->connection.get(), one.registration);
        g_dbus_node_info_unref(one.node);
    }
    // The release of the name is on its way before the process may end.
    if (m_impl->connection)
        g_dbus_connection_flush_sync(m_impl->connection.get(), nullptr, nullptr);
}

struct ServiceLoop::Impl {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::chrono::milliseconds idle{0};
    bool watching = false;
    guint timeout = 0;

    void Arm()
    {
        // Replacing the pending timer restarts the full wait: with 1000 ms idle, a Touch at 800 ms
        // moves the end to 1800 ms.
        if (timeout != 0)
            g_source_remove(timeout);
        timeout = g_timeout_add(static_cast<guint>(idle.count()), OnIdle, this);
    }
    static gboolean OnIdle(gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise
        // Arm or the destructor would try to remove a source that no longer exists.
        self->timeout = 0;
        g_main_loop_quit(self->loop);
        return G_SOURCE_REMOVE;
    }
};

ServiceLoop::ServiceLoop() : m_impl(std::make_unique<Impl>()) {}

ServiceLoop::~ServiceLoop()
{
    if (m_impl->timeout != 0)
        g_source_remove(m_impl->timeout);
    g_main_loop_unref(m_impl->loop);
}

void ServiceLoop::Run() { g_main_loop_run(m_impl->loop); }

void ServiceLoop::Quit() { g_main_loop_quit(m_impl->loop); }

void ServiceLoop::QuitWhenIdle(std::chrono::milliseconds idle)
{
    m_impl->idle = idle;
    m_impl->watching = true;
    m_impl->Arm();
}

void ServiceLoop::Touch()
{
    // Before QuitWhenIdle there is no idle time to measure, so a touch must not start a timer.
    if (m_impl->watching)
        m_impl->Arm();
}

std::wstring PathFromBusArgument(const std::string& argument)
{
    if (g_str_has_prefix(argument.c_str(), "file:")) {
        GCharPtr path(g_filename_from_uri(argument.c_str(), nullptr, nullptr));
        if (path)
            return FileNameToWide(path.get());
    }
    return FileNameToWide(std::string_view(argument));
}

std::string BusArgumentFromPath(const std::wstring& path)
{
    const std::string native = WideToFileName(path);
    // Bus strings must be valid UTF-8. Other names travel as a URI, where a byte FF becomes %FF,
    // and PathFromBusArgument restores the byte.
    if (g_utf8_validate(native.data(), static_cast<gssize>(native.size()), nullptr))
        return native;
    GCharPtr uri(g_filename_to_uri(native.c_str(), nullptr, nullptr));
    // The conversion needs an absolute path; when it fails, the result is an empty string.
    return uri ? std::string(uri.get()) : std::string();
}

} // namespace QV::Platform
