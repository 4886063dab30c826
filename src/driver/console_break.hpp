// The console break (SIGINT): recorded by its handler, acted on by the driver.
#pragma once

namespace orbpos {

// Installs on_break for SIGINT, without restarting interrupted calls, so a
// blocked open or read returns and the run can end.
void install_break_handler();

// The handler: it only records that a break arrived.
void on_break(int signal);

// Whether a console break has arrived.  The driver ends the run with
// status 2 at its next step; long loops look at it too.
bool break_requested();

} // namespace orbpos
