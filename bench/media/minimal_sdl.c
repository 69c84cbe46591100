/* The smallest SDL2 program that makes a sound: opens the default device for stereo 16-bit at
 * 44.1 kHz (as the player does) with the period given (frames), plays a 1 kHz tone from its
 * first request for a second and ends. first_sound.sh measures it beside the player, to tell
 * the sound server's share of the time to the first sound from the player's. */
#include <SDL2/SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static long frame = 0;

static void Fill(void* unused, Uint8* stream, int len) {
    (void)unused;
    Sint16* out = (Sint16*)stream;
    for (int i = 0; i < len / 4; ++i, ++frame)
        out[2 * i] = out[2 * i + 1] =
            (Sint16)(16384.0f * sinf(2.0f * (float)M_PI * 1000.0f * frame / 44100.0f));
}

int main(int argc, char** argv) {
    if (argc != 2 || SDL_Init(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "usage: minimal_sdl PERIOD_FRAMES\n");
        return 2;
    }
    SDL_AudioSpec want = {0}, have;
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = (Uint16)atoi(argv[1]);
    want.callback = Fill;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
    if (device == 0) {
        fprintf(stderr, "SDL_OpenAudioDevice: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    SDL_Delay(1000);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
