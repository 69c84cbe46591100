#pragma once

namespace tavimo {

// Sets the environment the player's libraries read at start-up, before any thread that could
// read it runs (setenv beside a getenv on another thread is unsafe): Qt's platform under
// Wayland, the session bus, X's shared memory.
void PrepareEnvironment();

}  // namespace tavimo
