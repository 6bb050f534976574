#include "base/shell_open.h"

#include <string>

#include "base/message_box.h"
#include "platform/default_application.h"

namespace QV {

bool ShellOpen(std::wstring_view pathOrAddress) { return Platform::OpenWithDefaultApplication(pathOrAddress); }

bool ShellOpenOrExplain(std::wstring_view pathOrAddress)
{
    std::wstring failure;
    if (Platform::OpenWithDefaultApplication(pathOrAddress, &failure))
        return true;
    // No Help button: help is a page for the same browser that just failed.
    CMessageBox().ShowText(failure, MB_ICONHAND);
    return false;
}

} // namespace QV
