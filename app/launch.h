#pragma once

#include <functional>

namespace tavimo {

class Player;

// Sets up the application, starts the player with the command-line songs, calls `started`
// (when given) and runs the event loop. Returns the program's exit code.
int RunPlayer(int argc, char** argv, const std::function<void(Player&)>& started = {});

}  // namespace tavimo
