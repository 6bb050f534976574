// The entry function of Quorvandale: starts the application, reads the start
// switch, builds the main frame, shows it (unless started for a client), runs
// the message loop, and on the way out destroys the frame and stops the
// application. A start-up failure or an exception that escapes the loop is
// shown in the program's message box; a start without a display is refused
// before the toolkit starts.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/report_dlg.h"
#include "base/wx/toolkit_globals.h"
#include "mainframe/app/command_line.h"
#include "mainframe/app/program_start.h"
#include "mainframe/app/server_module.h"
#include "mainframe/app/start_services.h"
#include "mainframe/automation/automation_server.h"
#include "mainframe/frame/main_frame.h"
#include "platform/closed_pipes.h"
#include "platform/font.h"
#include "platform/running_threads.h"
#include "platform/text.h"
#include "platform/wx/display_check.h"

namespace {

constexpr DWORD kModuleTimeOut = 5000;
constexpr DWORD kModulePause = 1000;
// How long the end of the process waits for workers still running.
constexpr uint32_t kWorkersEnd = 10'000;

// The exit code when start-up ended the run itself (0 after a failure); the
// loop's result otherwise.
std::optional<int> g_exitCode;

void ShowStartupFailure(const std::wstring& text) { QV::CMessageBox().ShowText(text, MB_ICONHAND | 0x4000); }

class QuorvandaleApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    bool Start();
    // The first call of a client to a process started without a window.
    void MakeWindowForClient();

    ServerModule m_module;
    std::unique_ptr<ToolkitGlobalsScope> m_globals;
    std::unique_ptr<CMainFrame> m_windowlessFrame;
    std::unique_ptr<AutomationServer> m_server;
};

bool QuorvandaleApp::OnInit()
{
    g_exitCode = 0;
    try {
        if (!Start())
            return false;
        g_exitCode.reset();
        return true;
    } catch (const startup_exception& error) {
        ShowStartupFailure(StartupFailureText(error));
    } catch (const std::exception& error) {
        ShowStartupFailure(SeriousErrorText(error));
    }
    return false;
}

bool QuorvandaleApp::Start()
{
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i].ToStdWstring());
    const CommandLine line = ParseCommandLine(args, CurrentWorkingFolder());

    InstallProgramServices();
    g_Application.Startup();
    m_module.SetTimeOut(kModuleTimeOut);
    m_module.SetPause(kModulePause);

    m_globals = std::make_unique<ToolkitGlobalsScope>();
    InstallToolkitServices();

    auto frame = std::make_unique<CMainFrame>(line.text, line.startSwitch == StartSwitch::AutoRun);
    m_module.StartMonitor([] {
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    });
    m_server = std::make_unique<AutomationServer>(m_module, [this] { MakeWindowForClient(); });
    if (line.startSwitch == StartSwitch::Automation) {
        // Started for a client: the frame has no window, so the toolkit does
        // not own it; it goes at exit. Marked as activity, so that a process
        // whose client never calls ends after the module's time-out.
        m_windowlessFrame = std::move(frame);
        m_module.Lock();
        m_module.Unlock();
        return true;
    }
    // A window that failed half-way goes with the frame here.
    CreateMainWindow(*frame, m_module);
    // From now on the toolkit owns the frame and deletes it once it is closed.
    CMainFrame* shown = frame.release();
    CrashReport::OfferPendingReport(shown);
    return true;
}

void QuorvandaleApp::MakeWindowForClient()
{
    if (!m_windowlessFrame)
        return;
    try {
        CreateMainWindow(*m_windowlessFrame, m_module);
    } catch (const startup_exception& error) {
        // As at an interactive start: the box, then the end of the run.
        ShowStartupFailure(StartupFailureText(error));
        ExitMainLoop();
        throw;
    }
    // From now on the toolkit owns the frame and deletes it once it is closed.
    m_windowlessFrame.release();
}

int QuorvandaleApp::OnExit()
{
    // No call reaches the frame while it goes.
    m_server.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(m_module.GetPause()));
    // A frame with a window is the toolkit's (and may be gone already): only
    // a windowless one is ours.
    m_windowlessFrame.reset();
    m_globals.reset();
    return wxApp::OnExit();
}

// Commands catch their own failures; one that escapes elsewhere ends the
// program, after the user's edit and the run's settings are kept.
bool QuorvandaleApp::OnExceptionInMainLoop()
{
    try {
        throw;
    } catch (const startup_exception& error) {
        ShowStartupFailure(StartupFailureText(error));
    } catch (const std::exception& error) {
        ShowStartupFailure(SeriousErrorText(error));
    }
    KeepWorkBeforeEnding(g_MainFrame);
    return false;
}

void QuorvandaleApp::OnUnhandledException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowStartupFailure(SeriousErrorText(error));
    }
    KeepWorkBeforeEnding(g_MainFrame);
}

// The switch of the command line, read before the toolkit starts.
StartSwitch StartSwitchOf(int argc, char** argv)
{
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(QV::Platform::FileNameToWide(argv[i]));
    return FindStartSwitch(args);
}

// The registration switches only write and remove files: they run before the
// toolkit starts, so that they need no display. Nothing for another start.
std::optional<int> RunRegistrationSwitch(int argc, char** argv)
{
    const StartSwitch start = StartSwitchOf(argc, argv);
    if (start != StartSwitch::RegServer && start != StartSwitch::UnregServer)
        return std::nullopt;
    try {
        InstallProgramServices();
        g_Application.Startup();
        return start == StartSwitch::RegServer ? RunRegisterServer() : RunUnregisterServer();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Quorvandale: %s\n", error.what());
        return 1;
    }
}

// Without a display the toolkit cannot start: the program says so and ends
// with a failure. Started for a client (the session bus starts it so for the
// file manager's menu, in the bus's own environment), it first fails the
// client's calls with the reason, which the client can show.
int RunWithoutDisplay(int argc, char** argv, const std::string& why)
{
    const std::string reason = "Quorvandale cannot open the display: " + why;
    std::fprintf(stderr, "%s\n", reason.c_str());
    if (StartSwitchOf(argc, argv) == StartSwitch::Automation)
        AutomationServer::RefuseCalls(reason, std::chrono::milliseconds(kModulePause));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QV::Platform::FailWritesToClosedPipes();
    if (const std::optional<int> registered = RunRegistrationSwitch(argc, argv)) {
        g_Application.Shutdown();
        return *registered;
    }
    if (const std::optional<std::string> why = QV::Platform::WhyNoDisplay())
        return RunWithoutDisplay(argc, argv, *why);
    QV::Platform::BeginFontSetup();
    wxApp::SetInstance(new QuorvandaleApp());
    const int result = wxEntry(argc, argv);
    // Workers that have yet to see their stop, and pages still being made for
    // a closed web view, end before the globals and static objects they use.
    const bool workersEnded = QV::Platform::WaitForRunningThreads(kWorkersEnd);
    g_Application.Shutdown();
    const int code = g_exitCode ? *g_exitCode : result;
    if (!workersEnded) {
        // One that never ends would use the static objects while they are
        // destroyed: the process leaves without destroying them.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
