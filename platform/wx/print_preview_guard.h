// GTK's print dialog offers "Preview" whatever the desktop has: its preview
// writes every page into a PDF file in the temporary folder and hands the
// file to the program its "gtk-print-preview-command" setting names. Without
// that program the dialog closes as if printed, nothing is shown, and the
// file (megabytes for a page of photos) stays behind. While a guard lives, a
// preview asked of a print dialog without the previewer installed writes
// nothing and ends the print at once, and the guard remembers that it was
// asked; with the previewer installed, GTK's own preview runs. Toolkit thread,
// around one print dialog.
#pragma once

#include <string>
#include <vector>

typedef struct _GObject GObject;

namespace QV::Platform {

class PrintPreviewGuard {
public:
    PrintPreviewGuard();
    ~PrintPreviewGuard();
    PrintPreviewGuard(const PrintPreviewGuard&) = delete;
    PrintPreviewGuard& operator=(const PrintPreviewGuard&) = delete;

    // A preview was asked and refused: nothing was printed or written.
    bool WasPreviewRefused() const { return m_refused; }

    // The program GTK's preview runs (the first word of the setting), and
    // whether it is on the PATH.
    static std::string PreviewerProgram();
    static bool HasPreviewer();

private:
    // Each print operation the dialog starts, watched until it goes.
    void Watch(GObject* operation);
    void Refuse() { m_refused = true; }

    unsigned m_signal = 0;
    unsigned long m_hook = 0;
    std::vector<GObject*> m_operations;
    bool m_refused = false;

    friend struct PrintPreviewGuardCallbacks;
};

} // namespace QV::Platform
