// The keyboard's state, asked cheaply enough for every tick of a timer: the
// toolkit's own answer asks the display for the whole modifier mapping each
// time. Toolkit thread only.
#pragma once

namespace QV {

// The Control key is held, as the display last reported it (no question to
// the display: the toolkit follows the keyboard's state as it changes).
bool IsControlKeyDown();

} // namespace QV
