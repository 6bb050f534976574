#include "mainframe/commands/frame_commands.h"

#include <wx/window.h>

#include "base/shell_open.h"
#include "base/version.h"
#include "ui/wx/dialogs/about_dlg.h"
#include "ui/wx/dialogs/search_dlg.h"

void CommandAppAbout::Invoke()
{
    CAboutDlg dialog;
    dialog.DoModal(nullptr);
}

void CommandHelpQuorvandaleHomePage::Invoke()
{
    QV::ShellOpen(QV::kWebSite);
}

void CommandViewSearch::Invoke()
{
    CSearchDlg::Run(nullptr, m_folders);
}
