// The entry function of Quorvandale: starts the application, reads the start
// switch, builds the main frame, shows it (unless started for a client), runs
// the message loop, and on the way out destroys the frame and stops the
// application. A start-up failure or an exception that escapes the loop is
// shown in the program's message box.
#include <chrono>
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
#include "mainframe/frame/main_frame.h"
#include "platform/text.h"

namespace {

constexpr DWORD kModuleTimeOut = 5000;
constexpr DWORD kModulePause = 1000;

// The exit code when start-up ended the run itself (0 after a failure, the
// registration's result for its switches); the loop's result otherwise.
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

    ServerModule m_module;
    std::unique_ptr<ToolkitGlobalsScope> m_globals;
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
    if (g_MainFrame != nullptr && !g_MainFrame->IsShown()) {
        delete g_MainFrame;
        g_MainFrame = nullptr;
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

    switch (line.startSwitch) {
    case StartSwitch::RegServer:
        g_exitCode = RunRegisterServer();
        return false;
    case StartSwitch::UnregServer:
        g_exitCode = RunUnregisterServer();
        return false;
    default:
        break;
    }

    m_globals = std::make_unique<ToolkitGlobalsScope>();
    InstallToolkitServices();

    auto* frame = new CMainFrame(line.text, line.startSwitch == StartSwitch::AutoRun);
    g_MainFrame = frame;
    m_module.StartMonitor([] {
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    });
    if (line.startSwitch != StartSwitch::Automation) {
        CreateMainWindow(*frame, m_module);
        CrashReport::OfferPendingReport(frame);
    }
    return true;
}

int QuorvandaleApp::OnExit()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(m_module.GetPause()));
    // A frame that never had a window (started for a client) is not a
    // top-level window yet, so the toolkit does not delete it.
    if (g_MainFrame != nullptr && !g_MainFrame->GetHandle()) {
        delete g_MainFrame;
    }
    g_MainFrame = nullptr;
    m_globals.reset();
    return wxApp::OnExit();
}

bool QuorvandaleApp::OnExceptionInMainLoop()
{
    try {
        throw;
    } catch (const startup_exception& error) {
        ShowStartupFailure(StartupFailureText(error));
    } catch (const std::exception& error) {
        ShowStartupFailure(SeriousErrorText(error));
    }
    return false;
}

void QuorvandaleApp::OnUnhandledException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowStartupFailure(SeriousErrorText(error));
    }
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new QuorvandaleApp());
    const int result = wxEntry(argc, argv);
    g_Application.Shutdown();
    return g_exitCode ? *g_exitCode : result;
}
