// The web view's commands: the gallery writer (web_generate_command.h), the
// browser's back, forward, stop and refresh, the "Web Options" sheet, and the re-navigate id 2004 that no menu, toolbar
// or key carries (an options page may send it). All are enabled and none is
// ever checked. UI thread only.
#pragma once

#include <wx/webview.h>

#include "mainframe/commands/command.h"
#include "mainframe/views/web_view.h"

namespace WebCommand {
constexpr UINT Back = 40063;
constexpr UINT Forward = 40062;
constexpr UINT Refresh = 40214;
constexpr UINT Stop = 40215;
constexpr UINT Options = 40325;
constexpr UINT Apply = 2004;
} // namespace WebCommand

template <class View>
class CommandWebBack;
template <class View>
class CommandWebForward;
template <class View>
class CommandWebStop;
template <class View>
class CommandWebRefresh;
template <class View>
class CommandWebApply;
template <class View>
class CommandWebOptions;

template <>
class CommandWebBack<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        if (wxWebView* browser = m_owner.GetBrowser(); browser != nullptr && browser->CanGoBack())
            browser->GoBack();
    }
};

template <>
class CommandWebForward<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        if (wxWebView* browser = m_owner.GetBrowser(); browser != nullptr && browser->CanGoForward())
            browser->GoForward();
    }
};

template <>
class CommandWebStop<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override
    {
        if (wxWebView* browser = m_owner.GetBrowser())
            browser->Stop();
    }
};

template <>
class CommandWebRefresh<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.Navigate(); }
};

template <>
class CommandWebApply<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.Navigate(); }
};

template <>
class CommandWebOptions<WebView> : public CommandBase<WebView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.ShowOptions(); }
};
