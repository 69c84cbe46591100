// The entry of the user-interface module that the player's executable loads.
#include "app/launch.h"
#include "media/mediaplayer.h"

extern "C" __attribute__((visibility("default"))) int tavimo_run_ui(int argc, char** argv,
                                                                     tavimo::MediaPlayer* media) {
    return tavimo::RunPlayerWith(argc, argv, *media);
}
