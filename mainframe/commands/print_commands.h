// The print view's commands: print, page setup, the "Print Options" sheet,
// saving a contact sheet of the view's print job, paging the preview, and
// the lay-out-and-repaint id 2004 that no menu, toolbar or key carries (an
// options page may send it). The class templates are only declared here;
// the print view gives its own classes. None is ever checked. UI thread only.
#pragma once

#include <functional>

#include "mainframe/commands/command.h"
#include "mainframe/views/print_view.h"

class wxWindow;

namespace PrintCommand {
constexpr UINT Print = 57607;
constexpr UINT PageSetup = 57605;
constexpr UINT Options = 40327;
constexpr UINT SaveContactSheet = 40058;
constexpr UINT PreviewBack = 40117;
constexpr UINT PreviewForward = 40118;
constexpr UINT Apply = 2004;
} // namespace PrintCommand

// The contact-sheet wizard over a print job, modal over the owner. The
// contact-sheet tool installs it; until then "Save Contact Sheet" traces its
// use and does nothing else.
using SaveContactSheetHook = std::function<void(wxWindow* owner, CPrintFolder& job)>;
void InstallSaveContactSheet(SaveContactSheetHook hook);

template <class View>
class CommandFilePrint;
template <class View>
class CommandFilePageSetup;
template <class View>
class CommandPrintOptions;
template <class View>
class CommandSaveContactSheet;
template <class View>
class CommandPrintPreviewBack;
template <class View>
class CommandPrintPreviewForward;
template <class View>
class CommandPrintApply;

template <>
class CommandFilePrint<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.Print(); }
};

template <>
class CommandFilePageSetup<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.PageSetup(); }
};

template <>
class CommandPrintOptions<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.ShowOptions(); }
};

template <>
class CommandSaveContactSheet<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override;
};

template <>
class CommandPrintPreviewBack<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.PreviewBack(); }
    bool IsEnabled() override { return m_owner.CanPreviewBack(); }
};

template <>
class CommandPrintPreviewForward<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.PreviewForward(); }
    bool IsEnabled() override { return m_owner.CanPreviewForward(); }
};

template <>
class CommandPrintApply<PrintView> : public CommandBase<PrintView> {
public:
    using CommandBase::CommandBase;
    void Invoke() override { m_owner.Refresh(); }
};
