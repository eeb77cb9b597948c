#pragma once

namespace tarvelo::platform {

// True when standard input is a terminal that was opened for this program alone (the program leads
// its terminal session, as when a desktop launcher starts it in a new terminal window), so a final
// "press Enter" keeps its window readable. False in a shell, in a pipe or without a terminal.
bool console_is_own();

}  // namespace tarvelo::platform
