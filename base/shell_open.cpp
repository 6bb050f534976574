#include "base/shell_open.h"

#include "platform/default_application.h"

namespace QV {

bool ShellOpen(std::wstring_view pathOrAddress) { return Platform::OpenWithDefaultApplication(pathOrAddress); }

} // namespace QV
