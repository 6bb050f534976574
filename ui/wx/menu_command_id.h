// The program's command ids run up to 0xFFFF, but a wx menu item takes an id
// below 0x7FFF or one of wx's own automatic range (-32000 to -2000). Menus
// carry the commands from 0x8300 on shifted down by 0x10000 into that range,
// and every choice is shifted back, so the commands reach their handlers
// under their own ids.
#pragma once

#include <stdexcept>

#include "platform/win_types.h"

namespace QV {

constexpr UINT kFirstShiftedCommand = 0x8300;  // 33536
constexpr UINT kLastShiftedCommand = 0xF830;   // 63536
constexpr int kMenuIdShift = 0x10000;

// The menu item id of a command; throws std::out_of_range for a command no
// menu item can carry (0x7FFF to 0x82FF and above 0xF830).
inline int MenuIdOfCommand(UINT command)
{
    if (command < 0x7FFF)
        return static_cast<int>(command);
    if (command >= kFirstShiftedCommand && command <= kLastShiftedCommand)
        return static_cast<int>(command) - kMenuIdShift;
    throw std::out_of_range("command id cannot be a menu item id");
}

// The command of a menu item id.
inline UINT CommandOfMenuId(int id)
{
    return static_cast<UINT>(id < 0 ? id + kMenuIdShift : id);
}

} // namespace QV
