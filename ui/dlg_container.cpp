#include "ui/dlg_container.h"

namespace QV {

int DlgContainerModel::AddItem()
{
    ++m_count;
    m_host.Notify(DCN_ITEMADDED);
    return m_count - 1;
}

BOOL DlgContainerModel::SetCurSel(int index)
{
    if (index < 0 || index >= m_count)
        return FALSE;
    if (index == m_current)
        return TRUE;
    if (m_host.Notify(DCN_SELCHANGING) != 0)
        return FALSE;
    const int old = m_current;
    // Hiding the old page moves the focus away, so where it was is asked first.
    const bool focusInside = old >= 0 && m_host.FocusIsInside();
    m_current = index;
    m_host.SwitchPage(old, index);
    if (focusInside)
        m_host.FocusFirstChild(index);
    else if (old < 0)
        m_host.FocusContainer();
    m_host.Notify(DCN_SELCHANGE);
    return TRUE;
}

} // namespace QV
