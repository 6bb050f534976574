/*
 * Holds the bodies of the frame commands that are no templates over the frame: three open a dialog
 * without naming an owner window, and one hands the home page address to the shell.
 */
#include "mainframe/commands/frame_commands.h"

#include <wx/window.h>

#include "base/product_addresses.h"
#include "base/shell_open.h"
#include "mainframe/app/application_state.h"
#include "ui/wx/dialogs/about_dlg.h"
#include "ui/wx/dialogs/search_dlg.h"
#include "web/wx/test_dlg.h"

void CommandAppAbout::Invoke()
{
    CAboutDlg dialog;
    dialog.DoModal(nullptr);
}

void CommandAppTest::Invoke()
{
    CTestDlg dialog(m_state.GetFolderState(), m_state.GetImageLoaderRegistry(), &m_state.GetThumbnailCache());
    dialog.DoModal(nullptr);
}

void CommandHelpQuorvandaleHomePage::Invoke()
{
    QV::ShellOpenOrExplain(QV::GetProductAddresses().HomePage);
}

void CommandViewSearch::Invoke()
{
    CSearchDlg::Run(nullptr, m_folders);
}
