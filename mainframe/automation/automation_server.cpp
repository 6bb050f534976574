#include "mainframe/automation/automation_server.h"

#include <exception>

#include "mainframe/app/server_module.h"
#include "mainframe/automation/quorvandale.h"
#include "mainframe/frame/main_frame.h"
#include "platform/text.h"

namespace {

// The automation numbers of the methods are their order here.
constexpr const char* kQuorvandaleXml =
    "<node><interface name='org.quorvandale.Quorvandale'>"
    "<method name='OpenFolder'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='ShowFullScreen'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='SlideShow'><arg type='s' name='strFolderName' direction='in'/></method>"
    "</interface></node>";

// One module lock for as long as a call runs.
class CallLock {
public:
    explicit CallLock(ServerModule& module) : m_module(module) { m_module.Lock(); }
    ~CallLock() { m_module.Unlock(); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

private:
    ServerModule& m_module;
};

} // namespace

AutomationServer::AutomationServer(ServerModule& module, WindowMaker makeWindow)
    : m_module(module), m_makeWindow(std::move(makeWindow))
{
    std::vector<QV::Platform::BusInterface> interfaces;
    interfaces.push_back({kQuorvandaleXml,
                          [this](const std::string& method, const std::vector<std::string>& arguments,
                                 QV::Platform::BusReply reply) { OnQuorvandaleCall(method, arguments, reply); },
                          {}, {}});
    m_service = std::make_unique<QV::Platform::BusService>(kBusName, kObjectPath, std::move(interfaces),
                                                           [this](bool owned) { m_ownsName = owned; });
}

AutomationServer::~AutomationServer() = default;

bool AutomationServer::ReadyWindow(QV::Platform::BusReply& reply)
{
    try {
        if (g_MainFrame != nullptr && g_MainFrame->GetHandle() == nullptr)
            m_makeWindow();
    } catch (const std::exception& error) {
        reply.Fail(error.what());
        return false;
    }
    if (g_MainFrame == nullptr || g_MainFrame->GetHandle() == nullptr || g_MainFrame->IsBeingDeleted()) {
        reply.Fail("Quorvandale is closing");
        return false;
    }
    return true;
}

void AutomationServer::OnQuorvandaleCall(const std::string& method, const std::vector<std::string>& arguments,
                                         QV::Platform::BusReply reply)
{
    const CallLock lock(m_module);
    if (!ReadyWindow(reply))
        return;
    const std::wstring path = QV::Platform::PathFromBusArgument(arguments.at(0));
    CQuorvandale object;
    if (method == "OpenFolder")
        object.OpenFolder(path);
    else if (method == "ShowFullScreen")
        object.ShowFullScreen(path);
    else if (method == "SlideShow")
        object.SlideShow(path);
    reply.Return();
}
