#pragma once

#include <functional>

namespace tavimo {

class MediaPlayer;
class Player;

// Sets up the application, starts the player with the command-line songs, calls `started`
// (when given) and runs the event loop. Returns the program's exit code.
int RunPlayer(int argc, char** argv, const std::function<void(Player&)>& started = {});

// The same from the point where the environment is prepared and the command line's song was
// begun on `media` (an EarlyStart): what the player's user-interface module runs.
int RunPlayerWith(int argc, char** argv, MediaPlayer& media,
                  const std::function<void(Player&)>& started = {});

}  // namespace tavimo
