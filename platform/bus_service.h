// A service of the program on the user's session bus: one object with its
// interfaces under a well-known name, served on the thread that made it (the
// user-interface thread, whose main loop GDBus dispatches on). The objects are
// registered as soon as the bus is reached, before the name is owned, so that
// the first call a waiting client sends finds them. Only the session bus is
// used: only the user's own processes reach the service. What stands in for
// the automation objects' class registration.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace QV::Platform {

// A property's value: a string ('s', UTF-8) or a 32-bit number ('i').
using BusValue = std::variant<std::string, int32_t>;

// The answer still owed to one method call. Copies share it; the first
// Return or Fail answers, later ones do nothing. A call that nobody answered
// when its last copy goes fails with "not answered", so that the caller never
// waits for its time-out.
class BusReply {
public:
    BusReply() = default;
    // Wraps a GDBusMethodInvocation (taking the reference it came with).
    explicit BusReply(void* invocation);

    void Return();
    void Fail(const std::string& message);
    bool IsAnswered() const;

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
};

// A handler that throws a standard exception answers the call with the
// exception's text as the error.
struct BusInterface {
    // The introspection XML of one interface: <node><interface name=...>...</interface></node>.
    std::string xml;
    // A method call with its string arguments (UTF-8), in their order; the
    // handler answers now or later through the reply.
    std::function<void(const std::string& method, const std::vector<std::string>& arguments, BusReply reply)> call;
    // A property read; the value must have the property's type.
    std::function<BusValue(const std::string& property)> get;
    // A write of a string property.
    std::function<void(const std::string& property, const std::string& value)> set;
};

class BusService {
public:
    // Asks the session bus for `name` (without replacing or queueing behind
    // an owner it already has) and serves `interfaces` at `objectPath`.
    // `onOwned` learns whether the name was won (false as well when the bus
    // cannot be reached or the name was lost later).
    BusService(std::string name, std::string objectPath, std::vector<BusInterface> interfaces,
               std::function<void(bool owned)> onOwned = {});
    // Gives up the name and unregisters the object; calls still owed fail.
    ~BusService();
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The main loop of a process that serves its services without a toolkit:
// runs the thread's default main context, where the services made on this
// thread are served, until Quit, or, once QuitWhenIdle was asked, until that
// long has passed without a Touch.
class ServiceLoop {
public:
    ServiceLoop();
    ~ServiceLoop();
    ServiceLoop(const ServiceLoop&) = delete;
    ServiceLoop& operator=(const ServiceLoop&) = delete;

    void Run();
    void Quit();
    void QuitWhenIdle(std::chrono::milliseconds idle);
    // Something happened: the idle time starts again.
    void Touch();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The path a client gives as a string argument: an absolute path as it
// stands (a D-Bus string is UTF-8), or a file:// URI, which is how a client
// names a path that is not valid UTF-8. Other text is returned as it is.
std::wstring PathFromBusArgument(const std::string& argument);
// The other way round, for an answer: the path itself when its bytes are
// UTF-8 (a URI of another location stays as it is), else its file:// URI.
std::string BusArgumentFromPath(const std::wstring& path);

} // namespace QV::Platform
