#pragma once
// The console's own part of the told lines (console.h declares Tell and its kin): lines held
// while a terminal shows the screen, for the ending to write once it is given back.

namespace console {

/// Forgets the lines held: a break tells nothing.
void ForgetHeldTold();

}  // namespace console
