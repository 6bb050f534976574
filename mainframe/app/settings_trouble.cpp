/*
 * Turns trouble reported by the settings store into message boxes. The teller installed here can
 * be called on any thread, so it only puts a copy of the trouble into a shared list and posts the
 * showing to the window's thread. The showing empties the list and opens one box per entry, with
 * the text chosen by the trouble's kind. Whoever shows first takes all that waits, so a later
 * posted call may find an empty list.
 */
#include "mainframe/app/settings_trouble.h"

#include <mutex>
#include <utility>
#include <vector>

#include <wx/app.h>

#include "base/message_box.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

using QV::Platform::RegistryTrouble;

// The arguments follow the order of the placeholders: the file, the reason, and for this text
// alone the name under which the file was kept.
constexpr const wchar_t* kSetAsideText =
    L"Quorvandale's settings file '%s' was damaged and could not be read (%s). It was kept as '%s', and the "
    L"settings start from their defaults: the last folder, the window's layout and the options of earlier runs "
    L"are not restored.";
constexpr const wchar_t* kUnreadableText =
    L"Quorvandale's settings file '%s' cannot be read (%s). The settings start from their defaults, and nothing "
    L"is saved over the file while it cannot be read.";
constexpr const wchar_t* kNotWrittenText =
    L"Quorvandale cannot save its settings to '%s' (%s). It tries again at each change and when it ends; until a "
    L"save succeeds, the last folder, the window's layout and the options of this run are not kept for the next "
    L"start.";

// Guards the list below, which is filled on the thread that met the trouble and emptied on the
// window's.
std::mutex g_waitingMutex;
std::vector<RegistryTrouble> g_waitingTrouble;

} // namespace

std::wstring SettingsTroubleText(const RegistryTrouble& trouble)
{
    using QV::Platform::FileNameToWide;
    using QV::Platform::FormatString;
    using QV::Platform::Utf8ToWide;
    const std::wstring file = FileNameToWide(trouble.file);
    const std::wstring reason = Utf8ToWide(trouble.reason);
    switch (trouble.kind) {
    case RegistryTrouble::Kind::SetAside:
        return FormatString(kSetAsideText, file, reason, FileNameToWide(trouble.keptAs));
    case RegistryTrouble::Kind::Unreadable:
        return FormatString(kUnreadableText, file, reason);
    case RegistryTrouble::Kind::NotWritten:
        break;
    }
    // NotWritten leaves the switch for this line, so that the function ends with a return whatever
    // the kind holds.
    return FormatString(kNotWrittenText, file, reason);
}

void InstallSettingsTroubleTeller()
{
    QV::Platform::InstallRegistryTroubleTeller([](const RegistryTrouble& trouble) {
        {
            std::lock_guard lock(g_waitingMutex);
            g_waitingTrouble.push_back(trouble);
        }
        // Before the loop runs (a damaged file read at the start) the box
        // comes once it does, over the window; after the toolkit has gone
        // (the last save at the process's end) only the log has it.
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([] { TellWaitingSettingsTrouble(); });
    });
}

void TellWaitingSettingsTrouble()
{
    std::vector<RegistryTrouble> troubles;
    {
        std::lock_guard lock(g_waitingMutex);
        // The list is taken whole under the lock and shown after its release. A box waits for the
        // user, and trouble met on another thread meanwhile can still be added without blocking;
        // it is left for the next call.
        troubles = std::exchange(g_waitingTrouble, {});
    }
    for (const RegistryTrouble& trouble : troubles)
        QV::CMessageBox().ShowText(SettingsTroubleText(trouble), MB_OK | MB_ICONEXCLAMATION);
}
