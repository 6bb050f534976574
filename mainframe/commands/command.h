// A command object: what a menu item, toolbar button or key runs, and whether
// it shows enabled and checked. Command classes derive CommandBase over the
// view or frame they work on; command maps own them. UI thread only.
#pragma once

namespace QV {

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Invoke() = 0;
    virtual bool IsChecked() { return false; }
    virtual bool IsEnabled() { return true; }
};

} // namespace QV

// The base of every command class: it holds the owner it works on (a view,
// the frame or the application state), which it does not own.
template <class Owner>
class CommandBase : public QV::ICommand {
public:
    explicit CommandBase(Owner& owner) : m_owner(owner) {}

protected:
    Owner& m_owner;
};

// A command whose work is done elsewhere (a drop-down button opens its menu):
// registered so that it shows enabled; invoking it does nothing.
class CommandAlwaysEnable : public QV::ICommand {
public:
    void Invoke() override {}
};
