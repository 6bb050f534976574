// The program's automation service on the session bus: the name
// org.quorvandale.Quorvandale with the object /org/quorvandale/Quorvandale,
// serving CQuorvandale as the interface org.quorvandale.Quorvandale. Each
// call holds a module lock while it runs, so that a process started for a
// client lives on until 5 s after its last call; the first call of a process
// started without a window makes the window first. Made by the entry function
// on the user-interface thread, where the calls arrive.
#pragma once

#include <functional>
#include <memory>

#include "platform/bus_service.h"

class ServerModule;

class AutomationServer {
public:
    static constexpr const char* kBusName = "org.quorvandale.Quorvandale";
    static constexpr const char* kObjectPath = "/org/quorvandale/Quorvandale";
    static constexpr const char* kQuorvandaleInterface = "org.quorvandale.Quorvandale";

    // Makes and shows the main window when the frame has none yet; throws
    // (startup_exception) when it cannot.
    using WindowMaker = std::function<void()>;

    AutomationServer(ServerModule& module, WindowMaker makeWindow);
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Whether the bus name is ours (false until the bus answered).
    bool OwnsName() const { return m_ownsName; }

private:
    // The window for a call: made when missing. False (the call failed with
    // the reason) when there is no window to act on.
    bool ReadyWindow(QV::Platform::BusReply& reply);
    void OnQuorvandaleCall(const std::string& method, const std::vector<std::string>& arguments,
                           QV::Platform::BusReply reply);

    ServerModule& m_module;
    WindowMaker m_makeWindow;
    bool m_ownsName = false;
    // Last: it serves calls once everything above is made, and stops first.
    std::unique_ptr<QV::Platform::BusService> m_service;
};
