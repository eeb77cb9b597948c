/*
 * Tells whether standard input is a terminal and this process leads its own session.
 */
#include "tarvelo/platform/console_session.h"

#include <unistd.h>

namespace tarvelo::platform {

bool console_is_own() { return isatty(STDIN_FILENO) == 1 && getsid(0) == getpid(); }

}  // namespace tarvelo::platform
