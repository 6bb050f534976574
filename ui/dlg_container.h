// The decisions of the dialog container, apart from its window: the pages in
// the order added, the current page, and what changing it asks of the window
// (the parent's consent, hiding and showing, where the focus goes) and tells
// the parent. Used by CDlgContainerCtrl (ui/wx/controls/dlg_container_ctrl.h).
#pragma once

#include "platform/win_types.h"

namespace QV {

// Notification codes of the container and the tab control.
constexpr int DCN_CREATED = -560;    // the container's window was made
constexpr int DCN_ITEMADDED = -561;  // a page was added
constexpr int DCN_SELCHANGING = -552;  // before the visible page changes; non-zero refuses
constexpr int DCN_SELCHANGE = -551;  // after it changed (TCN_SELCHANGE for the tab control)

class IDlgContainerHost {
public:
    virtual ~IDlgContainerHost() = default;
    // The parent's answer to the notification.
    virtual int Notify(int code) = 0;
    // Hides the old page (none: -1) and shows the new one over the whole client area.
    virtual void SwitchPage(int oldIndex, int newIndex) = 0;
    // Whether the keyboard focus is in the container or one of its pages.
    virtual bool FocusIsInside() const = 0;
    // The focus to the page's first child window.
    virtual void FocusFirstChild(int index) = 0;
    // The focus to the container, which hands it to the current page's first tab stop.
    virtual void FocusContainer() = 0;
};

class DlgContainerModel {
public:
    explicit DlgContainerModel(IDlgContainerHost& host) : m_host(host) {}

    // Appends a page and tells the parent; answers its index.
    int AddItem();
    // False for an index out of range or when the parent refuses; true at
    // once, with nothing sent, for the current page.
    BOOL SetCurSel(int index);
    int GetCurSel() const { return m_current; }
    int GetCount() const { return m_count; }

private:
    IDlgContainerHost& m_host;
    int m_count = 0;
    int m_current = -1;
};

} // namespace QV
