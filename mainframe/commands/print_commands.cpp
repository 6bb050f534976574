/*
 * Registers the print view's commands and passes the contact-sheet request on to an installable
 * hook. The hook is fetched at each invocation, so installing it after registration still takes
 * effect.
 */
#include "mainframe/commands/print_commands.h"

#include "platform/seam.h"

namespace {

QV::Seam<SaveContactSheetHook> g_saveContactSheet{"SaveContactSheet"};

} // namespace

void InstallSaveContactSheet(SaveContactSheetHook hook) { g_saveContactSheet.Install(std::move(hook)); }

void CommandSaveContactSheet<PrintView>::Invoke()
{
    // Unfilled, the seam writes its trace line naming itself, and nothing is saved.
    if (const SaveContactSheetHook hook = g_saveContactSheet.Get())
        hook(m_owner.GetDialogOwner(), m_owner.GetJob());
}

// Each command calls back into this view through its owner, so the view must outlive the commands.
// The ids must match those the menus and toolbars send.
void PrintView::RegisterCommands()
{
    m_commands.Register<CommandFilePrint<PrintView>>(PrintCommand::Print, *this);
    m_commands.Register<CommandFilePageSetup<PrintView>>(PrintCommand::PageSetup, *this);
    m_commands.Register<CommandPrintOptions<PrintView>>(PrintCommand::Options, *this);
    m_commands.Register<CommandSaveContactSheet<PrintView>>(PrintCommand::SaveContactSheet, *this);
    m_commands.Register<CommandPrintPreviewBack<PrintView>>(PrintCommand::PreviewBack, *this);
    m_commands.Register<CommandPrintPreviewForward<PrintView>>(PrintCommand::PreviewForward, *this);
    m_commands.Register<CommandPrintApply<PrintView>>(PrintCommand::Apply, *this);
}
