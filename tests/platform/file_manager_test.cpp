/*
 * Runs ShowItemProperties against a private session bus and checks both the URIs that reach the
 * file manager's well-known name and the code the caller gets back. In the first test a fake
 * service owns that name: its handler stores the URIs under a lock and wakes the test waiting for
 * them. The second test leaves the name unowned.
 */
#include "platform/file_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/platform/private_session_bus.h"
#include "support/test_labels.h"

namespace QV::Platform {
namespace {

// What the file manager was asked to show, as another program would receive it.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::string& address)
        : m_service(address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kXml,
                    [this](GDBusConnection*, const gchar*, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation) { OnCall(method, parameters, invocation); })
    {
    }

    // The URIs of the first ShowItemProperties call; empty when none came in time.
    std::vector<std::string> WaitForCall()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The flag is tested before sleeping and after each wake-up, so a call that came before
        // the wait is not missed. After 30 seconds the wait gives up and the list is returned as
        // it stands.
        m_called.wait_for(lock, std::chrono::seconds(30), [this] { return m_received; });
        return m_uris;
    }

private:
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItemProperties'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
        "</interface></node>";

    void OnCall(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Later calls are answered but not recorded, so they cannot add to the list being
            // compared.
            if (std::string(method) == "ShowItemProperties" && !m_received) {
                GVariantIter* uris = nullptr;
                const gchar* startup = nullptr;
                // "as" hands out a new iterator that must be freed below; "&s" only borrows from
                // parameters, hence the copies into m_uris.
                g_variant_get(parameters, "(as&s)", &uris, &startup);
                const gchar* uri = nullptr;
                while (g_variant_iter_next(uris, "&s", &uri))
                    m_uris.emplace_back(uri);
                g_variant_iter_free(uris);
                m_received = true;
            }
        }
        m_called.notify_all();
        // The method has no out arguments, so the reply is empty; other methods are answered too,
        // or their callers would wait for a timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::mutex m_lock;
    std::condition_variable m_called;
    bool m_received = false;
    std::vector<std::string> m_uris;
    // Last: it starts serving once the rest is made, and stops first.
    Test::FakeBusService m_service;
};

TEST(ShowItemProperties, TheFileManagerIsAskedForTheItemsAsUris)
{
    QV::Test::PrivateSessionBus session;
    FakeFileManager manager(session.Address());
    // The space becomes %20 and é its UTF-8 bytes %C3%A9, the sftp address passes unchanged, and
    // the relative name is dropped without failing the call.
    EXPECT_EQ(ShowItemProperties({L"/photos/a b.jpg", L"/photos/\u00e9t\u00e9", L"sftp://host/c.jpg", L"relative.jpg"}), S_OK);
    EXPECT_EQ(manager.WaitForCall(), (std::vector<std::string>{"file:///photos/a%20b.jpg",
                                                               "file:///photos/%C3%A9t%C3%A9", "sftp://host/c.jpg"}));
    // Nothing that names a file: nothing is asked.
    EXPECT_EQ(ShowItemProperties({L"relative.jpg"}), E_INVALIDARG);
}

TEST(ShowItemProperties, WithoutAFileManagerOnTheBusTheCallerIsTold)
{
    QV::Test::PrivateSessionBus session;
    EXPECT_EQ(ShowItemProperties({L"/photos/a.jpg"}), HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION));
}
QV_TEST_STARTS_THREADS(ShowItemProperties, WithoutAFileManagerOnTheBusTheCallerIsTold);
QV_TEST_STARTS_THREADS(ShowItemProperties, TheFileManagerIsAskedForTheItemsAsUris);

} // namespace
} // namespace QV::Platform
