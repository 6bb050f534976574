/*
 * Hands the paths to the platform layer and shows any failure but E_INVALIDARG in an error box.
 */
#include "base/item_properties.h"

#include "base/message_box.h"
#include "platform/file_manager.h"

namespace QV {

void ShowItemProperties(const std::vector<std::wstring>& paths)
{
    const HRESULT result = Platform::ShowItemProperties(paths);
    if (FAILED(result) && result != E_INVALIDARG)
        CMessageBox().ShowComError(result);
}

} // namespace QV
