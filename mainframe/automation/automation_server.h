// The program's automation service on the session bus: the name
// org.quorvandale.Quorvandale with the object /org/quorvandale/Quorvandale,
// serving CQuorvandale as the interface org.quorvandale.Quorvandale and
// CMainTestDriver as org.quorvandale.MainTestDriver. Each call holds a module
// lock until it is answered, so that a process started for a client lives on
// until 5 s after its last call; the first call (or property access) of a
// process started without a window makes the window first. WaitForIdle and
// TextSearch are answered later, once the search and the image load have
// ended, while the main loop goes on. Made by the entry function on the
// user-interface thread, where the calls arrive.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bus_service.h"

class ServerModule;

class AutomationServer {
public:
    static constexpr const char* kBusName = "org.quorvandale.Quorvandale";
    static constexpr const char* kObjectPath = "/org/quorvandale/Quorvandale";
    static constexpr const char* kQuorvandaleInterface = "org.quorvandale.Quorvandale";
    static constexpr const char* kTestDriverInterface = "org.quorvandale.MainTestDriver";

    // Makes and shows the main window when the frame has none yet; throws
    // (startup_exception) when it cannot.
    using WindowMaker = std::function<void()>;

    AutomationServer(ServerModule& module, WindowMaker makeWindow);
    // Calls still waiting for idle fail.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Whether the bus name is ours (false until the bus answered).
    bool OwnsName() const { return m_ownsName; }

    // For a process started for a client that it cannot serve (there is no
    // display for its window): owns the name, so that the calls the bus
    // started it for reach it, and fails each with `reason` (property reads
    // and writes as well). Returns once no call came for `linger` after the
    // name was won, at once when it was not. Runs the thread's main loop
    // itself; no toolkit is needed.
    static void RefuseCalls(const std::string& reason, std::chrono::milliseconds linger);

private:
    class CallLock;
    class IdleWaits;

    // The window for a call, made when missing; throws when there is no
    // window to act on.
    void ReadyWindow();
    void OnQuorvandaleCall(const std::string& method, const std::vector<std::string>& arguments,
                           QV::Platform::BusReply reply);
    void OnTestDriverCall(const std::string& method, const std::vector<std::string>& arguments,
                          QV::Platform::BusReply reply);
    QV::Platform::BusValue GetTestDriverProperty(const std::string& property);
    void SetTestDriverProperty(const std::string& property, const std::string& value);

    ServerModule& m_module;
    WindowMaker m_makeWindow;
    bool m_ownsName = false;
    std::unique_ptr<IdleWaits> m_idleWaits;
    // Last: it serves calls once everything above is made, and stops first.
    std::unique_ptr<QV::Platform::BusService> m_service;
};
