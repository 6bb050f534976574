/*
 * Binds the web view's command ids to handlers that each act on the view that registered them,
 * either directly or through its browser.
 */
#include "mainframe/commands/web_commands.h"

#include "mainframe/commands/web_generate_command.h"

void WebView::RegisterCommands()
{
    m_commands.Register<CommandWebGenerateHTML<WebView>>(WebCommand::GenerateHTML, *this);
    m_commands.Register<CommandWebBack<WebView>>(WebCommand::Back, *this);
    m_commands.Register<CommandWebForward<WebView>>(WebCommand::Forward, *this);
    m_commands.Register<CommandWebRefresh<WebView>>(WebCommand::Refresh, *this);
    m_commands.Register<CommandWebStop<WebView>>(WebCommand::Stop, *this);
    m_commands.Register<CommandWebOptions<WebView>>(WebCommand::Options, *this);
    // Runs the same Navigate() as Refresh, under its own id.
    m_commands.Register<CommandWebApply<WebView>>(WebCommand::Apply, *this);
}
