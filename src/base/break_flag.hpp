// The console break as the rooms of the program see it: a flag that the
// break handler sets and that a long-running command looks at between steps.
// Installing the handler, and deciding what a break does, is the command's.
#pragma once

namespace orbpos {

// Records that a console break arrived.  Async-signal-safe.
void record_break();

// Whether a console break has been recorded.
bool break_requested();

} // namespace orbpos
