/*
 * Serves two automation interfaces on the session bus by passing each call to a short-lived object
 * that acts on the main window. A call first takes a module lock, then makes sure of a window,
 * then runs, and is answered at once or handed with its lock to a timer that waits for background
 * work to end. An exception from a handler becomes the error that the caller gets. When the
 * process can show no window, a separate static path owns the same name and refuses every call.
 */
#include "mainframe/automation/automation_server.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "mainframe/app/server_module.h"
#include "mainframe/automation/main_test_driver.h"
#include "mainframe/automation/quorvandale.h"
#include "mainframe/frame/main_frame.h"
#include "platform/text.h"

namespace {

// The automation numbers of the members are their order here.
constexpr const char* kQuorvandaleXml =
    "<node><interface name='org.quorvandale.Quorvandale'>"
    "<method name='OpenFolder'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='ShowFullScreen'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='SlideShow'><arg type='s' name='strFolderName' direction='in'/></method>"
    "</interface></node>";

// The properties declared here arrive at the get and set handlers, the methods at the call
// handler, which compares the same names as strings. A name changed here must be changed there
// too.
constexpr const char* kTestDriverXml =
    "<node><interface name='org.quorvandale.MainTestDriver'>"
    "<method name='ExecCommand'><arg type='s' name='strCommand' direction='in'/></method>"
    "<property name='FolderPath' type='s' access='readwrite'/>"
    "<method name='Select'><arg type='s' name='strItem' direction='in'/></method>"
    "<property name='ItemCount' type='i' access='read'/>"
    "<method name='TextSearch'><arg type='s' name='str' direction='in'/></method>"
    "<method name='RefreshFolder'/>"
    "<method name='WaitForIdle'/>"
    "<property name='ImageFileName' type='s' access='read'/>"
    "</interface></node>";

std::wstring PathArgument(const std::vector<std::string>& arguments)
{
    // With no argument, at() throws std::out_of_range instead of reading past the end, and the
    // call fails like any other that throws.
    return QV::Platform::PathFromBusArgument(arguments.at(0));
}

std::wstring TextArgument(const std::vector<std::string>& arguments)
{
    return QV::Platform::Utf8ToWide(arguments.at(0));
}

} // namespace

// One module lock for as long as a call is not answered.
class AutomationServer::CallLock {
public:
    // Locking and unlocking are tied to the object's life, so the count is balanced also when a
    // handler throws.
    explicit CallLock(ServerModule& module) : m_module(module) { m_module.Lock(); }
    ~CallLock() { m_module.Unlock(); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

private:
    ServerModule& m_module;
};

// The calls that are answered once no search runs and no image loads. The
// workers clear their flags after their last post, so no event tells when;
// the flags are looked at every 50 ms while a call waits.
class AutomationServer::IdleWaits : private wxTimer {
public:
    // Milliseconds between two looks at the flags, and so about the longest delay added to an
    // answer: work that ends 10 ms after one tick is answered at the next, some 40 ms later.
    static constexpr int kInterval = 50;

    ~IdleWaits() override { Stop(); }

    void Add(QV::Platform::BusReply reply, std::shared_ptr<CallLock> lock)
    {
        // When nothing runs the answer goes out at once and the lock ends with this call.
        // Otherwise both move into the list, which keeps the process alive while the call waits.
        if (CMainTestDriver::IsIdle()) {
            reply.Return();
            return;
        }
        m_waiting.push_back({std::move(reply), std::move(lock)});
        // One timer serves all waiting calls. Starting it again while it runs would restart its
        // interval, and calls arriving faster than every 50 ms could then put off the tick again
        // and again.
        if (!IsRunning())
            Start(kInterval);
    }

private:
    struct Waiting {
        QV::Platform::BusReply reply;
        std::shared_ptr<CallLock> lock;
    };

    void Notify() override
    {
        if (!CMainTestDriver::IsIdle())
            return;
        // The timer stops and the list is emptied before the first reply, so a call added from
        // here on starts a fresh wait. The locks are released when the local list goes, after all
        // replies are sent.
        Stop();
        std::vector<Waiting> done;
        done.swap(m_waiting);
        for (Waiting& waiting : done)
            waiting.reply.Return();
    }

    std::vector<Waiting> m_waiting;
};

AutomationServer::AutomationServer(ServerModule& module, WindowMaker makeWindow)
    : m_module(module), m_makeWindow(std::move(makeWindow)), m_idleWaits(std::make_unique<IdleWaits>())
{
    std::vector<QV::Platform::BusInterface> interfaces;
    // The two empty handlers at the end stand for reading and writing properties, of which this
    // interface declares none.
    interfaces.push_back({kQuorvandaleXml,
                          [this](const std::string& method, const std::vector<std::string>& arguments,
                                 QV::Platform::BusReply reply) { OnQuorvandaleCall(method, arguments, reply); },
                          {}, {}});
    interfaces.push_back({kTestDriverXml,
                          [this](const std::string& method, const std::vector<std::string>& arguments,
                                 QV::Platform::BusReply reply) { OnTestDriverCall(method, arguments, reply); },
                          [this](const std::string& property) { return GetTestDriverProperty(property); },
                          [this](const std::string& property, const std::string& value) {
                              SetTestDriverProperty(property, value);
                          }});
    m_service = std::make_unique<QV::Platform::BusService>(kBusName, kObjectPath, std::move(interfaces),
                                                           [this](bool owned) { m_ownsName = owned; });
}

AutomationServer::~AutomationServer()
{
    // The service first: no call arrives while the waits go.
    m_service.reset();
}

void AutomationServer::ReadyWindow()
{
    // A frame object can exist before its window does: a null handle means that the window has yet
    // to be made. With no frame object at all nothing is made, and the check below throws.
    if (g_MainFrame != nullptr && g_MainFrame->GetHandle() == nullptr)
        m_makeWindow();
    // Checked again after the maker has run, and also for a window already on its way out, so that
    // the handlers go on only with a live one.
    if (g_MainFrame == nullptr || g_MainFrame->GetHandle() == nullptr || g_MainFrame->IsBeingDeleted())
        throw std::runtime_error("Quorvandale is closing");
}

void AutomationServer::OnQuorvandaleCall(const std::string& method, const std::vector<std::string>& arguments,
                                         QV::Platform::BusReply reply)
{
    // Taken before the window is made, so that the module is held during that step as well. If
    // anything below throws, the reply is not sent here and the lock is released on the way out.
    const CallLock lock(m_module);
    ReadyWindow();
    CQuorvandale object;
    if (method == "OpenFolder")
        object.OpenFolder(PathArgument(arguments));
    else if (method == "ShowFullScreen")
        object.ShowFullScreen(PathArgument(arguments));
    else if (method == "SlideShow")
        object.SlideShow(PathArgument(arguments));
    reply.Return();
}

void AutomationServer::OnTestDriverCall(const std::string& method, const std::vector<std::string>& arguments,
                                        QV::Platform::BusReply reply)
{
    // Held through a shared pointer, unlike in the other handlers, because a call that waits for
    // idle keeps its lock after this function has returned.
    auto lock = std::make_shared<CallLock>(m_module);
    ReadyWindow();
    CMainTestDriver object;
    if (method == "ExecCommand") {
        object.ExecCommand(TextArgument(arguments));
    } else if (method == "Select") {
        object.Select(TextArgument(arguments));
    } else if (method == "TextSearch") {
        object.TextSearch(TextArgument(arguments));
        // The search has been started by now, so the wait covers it. The return matters: the reply
        // has been moved away and must not be used at the end of the function.
        m_idleWaits->Add(std::move(reply), std::move(lock));
        return;
    } else if (method == "RefreshFolder") {
        object.RefreshFolder();
    } else if (method == "WaitForIdle") {
        m_idleWaits->Add(std::move(reply), std::move(lock));
        return;
    }
    reply.Return();
}

QV::Platform::BusValue AutomationServer::GetTestDriverProperty(const std::string& property)
{
    const CallLock lock(m_module);
    ReadyWindow();
    CMainTestDriver object;
    // The one property declared as an integer; the two others are strings and share the path
    // conversion below.
    if (property == "ItemCount")
        return object.GetItemCount();
    // Any name but FolderPath gets the image's path here, which for the declared properties leaves
    // ImageFileName alone.
    const std::wstring path = property == "FolderPath" ? object.GetFolderPath() : object.GetImageFileName();
    // A D-Bus string is UTF-8: a path that is not goes as its file:// URI.
    return QV::Platform::BusArgumentFromPath(path);
}

void AutomationServer::SetTestDriverProperty(const std::string& property, const std::string& value)
{
    const CallLock lock(m_module);
    ReadyWindow();
    // FolderPath is the only property declared writable. The value may be a path or the URI form
    // that reading can give, as both directions use the matching conversions.
    if (property == "FolderPath")
        CMainTestDriver().PutFolderPath(QV::Platform::PathFromBusArgument(value));
}

void AutomationServer::RefuseCalls(const std::string& reason, std::chrono::milliseconds linger)
{
    QV::Platform::ServiceLoop loop;
    // Each handler's failure is its call's answer.
    const auto refusal = [&loop, &reason] {
        loop.Touch();
        return std::runtime_error(reason);
    };
    std::vector<QV::Platform::BusInterface> interfaces;
    for (const char* xml : {kQuorvandaleXml, kTestDriverXml})
        interfaces.push_back(
            {xml,
             [refusal](const std::string&, const std::vector<std::string>&, QV::Platform::BusReply) { throw refusal(); },
             [refusal](const std::string&) -> QV::Platform::BusValue { throw refusal(); },
             [refusal](const std::string&, const std::string&) { throw refusal(); }});
    // Declared after the loop, so that it is destroyed first and its handlers never outlive the
    // loop they refer to.
    const QV::Platform::BusService service(kBusName, kObjectPath, std::move(interfaces), [&loop, linger](bool owned) {
        // The calls the bus started the process for come as soon as the name is ours.
        if (owned)
            loop.QuitWhenIdle(linger);
        else
            loop.Quit();
    });
    loop.Run();
}
