// What a toolbar tells the window that answers its drop-down event: where the
// button of a command stands on the screen, so that what the drop-down opens
// can be placed over it. The program's toolbars fill it; wx's own toolbars
// have no such query.
#pragma once

#include <optional>

#include <wx/gdicmn.h>

#include "platform/win_types.h"

namespace QV {

class IToolButtonRects {
public:
    virtual ~IToolButtonRects() = default;
    // The screen rectangle of the button of `command`; nothing when the
    // toolbar has no such button or it is not on the screen.
    virtual std::optional<wxRect> GetButtonScreenRect(UINT command) const = 0;
};

} // namespace QV
