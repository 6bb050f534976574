/*
 * Keeps a single window for a view: the first activation builds it with the supplied factory, or
 * as an empty panel, and later calls show, hide or repaint that window.
 */
#include "mainframe/views/panel_view.h"

#include <wx/panel.h>

PanelView::PanelView(ShowsBandRule showsBand, MakeWindow makeWindow)
    : m_showsBand(std::move(showsBand)), m_makeWindow(std::move(makeWindow))
{
}

wxWindow* PanelView::Activate(wxWindow* parent)
{
    if (m_window == nullptr)
        m_window = m_makeWindow ? m_makeWindow(parent) : new wxPanel(parent);
    m_window->Show();
    return m_window;
}

void PanelView::Deactivate()
{
    if (m_window != nullptr)
        m_window->Hide();
}

void PanelView::Refresh()
{
    if (m_window != nullptr)
        m_window->Refresh();
}
