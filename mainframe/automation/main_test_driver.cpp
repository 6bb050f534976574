/*
 * Carries out a test script's requests on the main window, looking up the global frame afresh in
 * each call. Without a frame, actions do nothing and queries give an empty string or zero.
 * Commands are posted and a search is only started, so both can still be at work when the call
 * returns; IsIdle tells when a search or image load has ended. Failures to open or select are
 * thrown with a text for the caller.
 */
#include "mainframe/automation/main_test_driver.h"

#include <stdexcept>

#include "base/search_criteria.h"
#include "mainframe/automation/quorvandale.h"
#include "mainframe/frame/main_frame.h"
#include "platform/text.h"

void CMainTestDriver::ExecCommand(const std::wstring& name)
{
    CMainFrame* frame = g_MainFrame;
    if (frame == nullptr)
        return;
    // An empty result means that no command has this name; the call then ends without an error.
    const std::optional<UINT> id = frame->GetNameTable().Find(name);
    if (!id)
        return;
    // Posted: the command (the window's closing among them) runs once the
    // caller has its answer.
    frame->CallAfter([command = *id] {
        if (g_MainFrame != nullptr)
            g_MainFrame->ExecuteCommand(command);
    });
}

std::wstring CMainTestDriver::GetFolderPath()
{
    return g_MainFrame != nullptr ? g_MainFrame->GetState().GetFolderState().GetFolderPath() : std::wstring();
}

void CMainTestDriver::PutFolderPath(const std::wstring& path)
{
    if (g_MainFrame == nullptr)
        return;
    // An empty text means success; anything else is the reason and becomes the exception's
    // message.
    const std::wstring problem = OpenAutomationPath(g_MainFrame->GetState().GetFolderState(), path);
    if (!problem.empty())
        throw std::runtime_error(QV::Platform::WideToUtf8(problem));
}

void CMainTestDriver::Select(const std::wstring& name)
{
    if (g_MainFrame == nullptr)
        return;
    FolderState& folder = g_MainFrame->GetState().GetFolderState();
    if (!folder.SelectItemByName(name))
        throw std::runtime_error(QV::Platform::WideToUtf8(L"The open folder " + folder.GetFolderPath() +
                                                          L" has no item named " + name + L"."));
}

int32_t CMainTestDriver::GetItemCount()
{
    // Zero stands both for an empty folder and for no window.
    return g_MainFrame != nullptr ? g_MainFrame->GetState().GetFolderState().GetItemCount() : 0;
}

void CMainTestDriver::TextSearch(const std::wstring& text)
{
    if (g_MainFrame != nullptr)
        g_MainFrame->GetState().GetFolderState().Search(FolderState::SearchOpenFolder, QV::SearchCriteria(text));
}

void CMainTestDriver::RefreshFolder()
{
    if (g_MainFrame == nullptr)
        return;
    FolderState& folder = g_MainFrame->GetState().GetFolderState();
    folder.StopLoading();
    folder.RefreshFolder(true);
}

std::wstring CMainTestDriver::GetImageFileName()
{
    return g_MainFrame != nullptr ? g_MainFrame->GetImageState().GetFilePath() : std::wstring();
}

bool CMainTestDriver::IsIdle()
{
    const ApplicationState* state = g_ApplicationState;
    // A missing state counts as idle, so that a waiting call is answered instead of waiting for
    // work that nothing can report. Otherwise both flags must be clear: a finished search with an
    // image still loading is not idle.
    return state == nullptr || (!state->IsSearchRunning() && !state->IsImageLoading());
}
