#include "mainframe/app/program_start.h"

#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <wx/display.h>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/text_format.h"
#include "base/thread.h"
#include "mainframe/app/server_module.h"
#include "mainframe/frame/main_frame.h"
#include "platform/file_handle.h"
#include "platform/kept_content.h"
#include "platform/format.h"
#include "platform/seam.h"
#include "platform/text.h"

namespace {

constexpr unsigned kCannotStartId = 491;
constexpr unsigned kReinstallHintId = 492;
constexpr unsigned kSeriousErrorId = 496;
constexpr unsigned kWindowCreatedId = 589;
constexpr std::size_t kErrorTextLimit = 256;
constexpr const wchar_t* kInterruptedCopyKeptText =
    L"Quorvandale ended while it was writing '%s', and the file has changed since. Its old content was kept "
    L"as '%s'.";
constexpr const wchar_t* kInterruptedCopyNotAsLeftText =
    L"Quorvandale ended while it was writing '%s', and the file now at that name is not as the copy left it. Its "
    L"old content was kept as '%s'.";
constexpr const wchar_t* kInterruptedCopyElsewhereText =
    L"Quorvandale ended while it was writing '%s', and another file has been put at that name since. The file it "
    L"was writing, part old and part new, is still at '%s'. Its old content was kept as '%s'.";
constexpr const wchar_t* kInterruptedCopyNotFoundText =
    L"Quorvandale ended while it was writing '%s', and the file could not be found: something other than a file is "
    L"at that name now. Its old content was kept as '%s'.";
constexpr const wchar_t* kInterruptedCopyNotWrittenText =
    L"Quorvandale ended while it was writing '%s', and its old content could not be put back (%s). It was kept as "
    L"'%s'.";
constexpr const wchar_t* kInterruptedCopyNoteUnreadableText =
    L"Quorvandale ended while it was writing '%s', and its note of that file could not be read. Its old content was "
    L"kept as '%s'.";
constexpr const wchar_t* kInterruptedCopyNoteUnreadableNoNameText =
    L"Quorvandale ended while it was writing a file, and its note of which file could not be read. Its old content "
    L"was kept as '%s'.";

QV::Seam<RegistrationHook> g_registerServer{"RegisterServer"};
QV::Seam<RegistrationHook> g_unregisterServer{"UnregisterServer"};

bool DesktopIgnoresPositions()
{
    return wxGetDisplayInfo().type == wxDisplayType::wxDisplayWayland;
}

// Unfilled, the seam writes its trace line and the switch fails.
int RunHook(const QV::Seam<RegistrationHook>& seam)
{
    const RegistrationHook hook = seam.Get();
    return hook ? hook() : 1;
}

// What the user is told of a copy whose old content could not be put back.
std::wstring InterruptedCopyText(const QV::Platform::InterruptedCopy& copy)
{
    using Outcome = QV::Platform::InterruptedCopy::Outcome;
    using QV::Platform::FormatString;
    switch (copy.outcome) {
    case Outcome::NotAsCopyLeftIt:
        return copy.cutCopyAt.empty()
                   ? FormatString(kInterruptedCopyNotAsLeftText, copy.file, copy.oldContentAt)
                   : FormatString(kInterruptedCopyElsewhereText, copy.file, copy.cutCopyAt, copy.oldContentAt);
    case Outcome::NotFound:
        return FormatString(kInterruptedCopyNotFoundText, copy.file, copy.oldContentAt);
    case Outcome::NotWritten:
        return FormatString(kInterruptedCopyNotWrittenText, copy.file, QV::Platform::SystemErrorText(copy.error),
                            copy.oldContentAt);
    case Outcome::NoteUnreadable:
        return copy.file.empty() ? FormatString(kInterruptedCopyNoteUnreadableNoNameText, copy.oldContentAt)
                                 : FormatString(kInterruptedCopyNoteUnreadableText, copy.file, copy.oldContentAt);
    case Outcome::PutBack:
    case Outcome::ChangedSince:
        break;
    }
    return FormatString(kInterruptedCopyKeptText, copy.file, copy.oldContentAt);
}

void TellOfInterruptedCopies(const std::vector<QV::Platform::InterruptedCopy>& recovered)
{
    // A file an earlier run was copying into when it ended (killed, the power
    // gone) holds its old content again; where it cannot, the user learns
    // why and where its old content is, once.
    for (const QV::Platform::InterruptedCopy& copy : recovered) {
        if (!copy.oldContentAt.empty())
            QV::CMessageBox().ShowText(InterruptedCopyText(copy), MB_OK | MB_ICONEXCLAMATION);
    }
}

// What the recovery's thread hands to the window's: the way to post a call to
// the window's thread while the window is there, none once it has gone.
struct RecoveryHandoff {
    std::mutex mutex;
    std::function<void(std::function<void()>)> post;

    void Close()
    {
        std::lock_guard lock(mutex);
        post = nullptr;
    }
    bool IsOpen()
    {
        std::lock_guard lock(mutex);
        return static_cast<bool>(post);
    }
};

// Puts back the old content of copies an earlier run ended part-way, off the
// window's thread: a note naming a file on a network mount that no longer
// answers would otherwise hold up the start. What it found is told on the
// window's thread while the window is there; the process's end waits for it
// as for any worker.
class InterruptedCopyRecovery : public QV::Thread {
public:
    explicit InterruptedCopyRecovery(std::shared_ptr<RecoveryHandoff> handoff) : m_handoff(std::move(handoff)) {}

protected:
    void Run() override
    {
        std::vector<std::wstring> leftAlone;
        std::vector<QV::Platform::InterruptedCopy> recovered = QV::Platform::RecoverInterruptedCopies(leftAlone);
        // Someone else may have put it there (the run has another account's
        // environment): neither acted on nor removed.
        for (const std::wstring& path : leftAlone)
            g_Application.Log(L"Left alone at start, as someone else may have put it there: " + path);
        if (recovered.empty())
            return;
        std::lock_guard lock(m_handoff->mutex);
        if (m_handoff->post)
            m_handoff->post([handoff = m_handoff, recovered = std::move(recovered)] {
                if (handoff->IsOpen())
                    TellOfInterruptedCopies(recovered);
            });
    }

private:
    std::shared_ptr<RecoveryHandoff> m_handoff;
};

// Starts the recovery for the frame's window; what it finds is told through
// the window until it goes. Returns the handoff to close when it goes.
std::shared_ptr<RecoveryHandoff> StartInterruptedCopyRecovery(CMainFrame& frame)
{
    auto handoff = std::make_shared<RecoveryHandoff>();
    handoff->post = [&frame](std::function<void()> call) { frame.CallAfter(std::move(call)); };
    try {
        // The thread holds itself until it has run.
        QV::RefPtr<QV::RefObj<InterruptedCopyRecovery>> recovery(new QV::RefObj<InterruptedCopyRecovery>(handoff));
        recovery->Start();
    } catch (const std::system_error& error) {
        // No thread to spare: the leftovers wait for the next start.
        g_Application.Log(L"Interrupted copies not looked for: " + QV::Platform::Utf8ToWide(error.what()));
    }
    return handoff;
}

} // namespace

std::optional<WindowPlacement> ReadStartPlacement(int displayWidth, int displayHeight)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen())
        return std::nullopt;
    WindowPlacement::Record record{};
    DWORD size = static_cast<DWORD>(record.size());
    if (!archive.ReadBinary(L"WindowRect", record.data(), size))
        return std::nullopt;
    std::optional<WindowPlacement> placement = WindowPlacement::FromRecord(record.data(), size);
    if (placement)
        placement->AdjustForStart(displayWidth, displayHeight);
    return placement;
}

bool CreateMainWindow(CMainFrame& frame, ServerModule& module)
{
    const wxRect display = wxDisplay(0U).GetGeometry();
    std::optional<WindowPlacement> placement = ReadStartPlacement(display.width, display.height);
    if (placement && placement->HasNormalPosition() && DesktopIgnoresPositions()) {
        RECT& r = placement->normalPosition;
        r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
    if (!frame.CreateMainWindow(placement ? &*placement : nullptr))
        throw startup_exception("Failed to start up");
    if (placement && placement->HasNormalPosition() && DesktopIgnoresPositions())
        frame.CentreOnScreen();
    module.Lock();
    const std::shared_ptr<RecoveryHandoff> recovery = StartInterruptedCopyRecovery(frame);
    frame.SetOnDestroyed([&module, recovery] {
        recovery->Close();
        module.ReleaseWindowLock();
    });
    g_Application.Log(g_Application.GetString(kWindowCreatedId));
    frame.OpenCommandLinePath();
    return true;
}

std::wstring StartupFailureText(const std::exception& error)
{
    return std::wstring(g_Application.GetString(kCannotStartId)) + L"\r\n\r\n" + QV::Platform::Utf8ToWide(error.what()) +
           L"\r\n\r\n" + g_Application.GetString(kReinstallHintId);
}

std::wstring SeriousErrorText(const std::exception& error)
{
    std::wstring what = QV::Platform::Utf8ToWide(error.what());
    if (what.size() > kErrorTextLimit)
        what.resize(kErrorTextLimit);
    return QV::Format(g_Application.GetString(kSeriousErrorId), what, std::wstring(), 0);
}

void KeepWorkBeforeEnding(CMainFrame* frame)
{
    if (frame == nullptr || frame->GetHandle() == nullptr)
        return;
    try {
        frame->GetImageState().QuerySaveChanges();
        frame->SaveSettings();
    } catch (const std::exception& error) {
        QV::CMessageBox().ShowFailure(error);
    }
}

void InstallRegistrationHooks(RegistrationHook registerServer, RegistrationHook unregisterServer)
{
    g_registerServer.Install(std::move(registerServer));
    g_unregisterServer.Install(std::move(unregisterServer));
}

int RunRegisterServer() { return RunHook(g_registerServer); }

int RunUnregisterServer() { return RunHook(g_unregisterServer); }
