#include "media/audiooutput.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "media/samples.h"
#include "media/sdlloader.h"

namespace tavimo {

namespace {

// Device buffer: 8192 frames at 44.1 kHz (186 ms). 4096 already kept playback whole while
// other processes held both cores busy; twice that halves the wake-ups of SDL's audio thread
// (about 30 a second instead of 66 on PulseAudio), the larger part of the CPU time of playing.
// Pausing and volume changes take effect within it. Other rates get the power of two nearest
// to the same duration.
constexpr double kDeviceBufferSeconds = 8192.0 / 44100.0;
// Decoded audio held ahead of the device: 0.74 s at 44.1 kHz.
constexpr std::size_t kRingFrames = 32768;
constexpr double kGateFadeSeconds = 0.005;
// Room for the fade-out of a cut: 5 ms at up to 384 kHz.
constexpr std::size_t kMaxTailFrames = 2048;
constexpr double kGainGlideSeconds = 0.02;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Said once, when the sound goes nowhere, in place of the libraries' own error lines.
constexpr char kNoDevice[] = "no sound device: playing silently\n";

// ALSA reports every failure on stderr by itself (about ten lines for a machine without a sound
// card); SDL hands us the error, and the user needs only the line above. SDL's ALSA driver opens
// the same library, so a silent handler set here holds for it; the library stays open.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
}

// SDL's audio subsystem is process-wide; players share it. Guarded by sdlMutex.
std::mutex sdlMutex;
int sdlUsers = 0;
bool sdlDummy = false;

bool AcquireSdlAudio() {
    std::lock_guard<std::mutex> lock(sdlMutex);
    if (sdlUsers == 0) {
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tavimo");
        // SDL's audio brings up its event subsystem, which would turn SIGINT and SIGTERM into
        // quit events that nobody reads: the player could then not be ended while it plays.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The desktop's sound server first (PipeWire desktops serve it too), then the sound card;
        // SDL_AUDIODRIVER in the environment still decides. SDL's own PipeWire driver is left
        // out: where no PipeWire runs, its library prints errors of its own, and where one runs,
        // it is reached through its PulseAudio service or ALSA's default device.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "pulseaudio,alsa", SDL_HINT_DEFAULT);
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            // No usable driver at all: play on the dummy driver, in real time but unheard.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            sdlDummy = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                std::fputs(kNoDevice, stderr);
            } else {
                std::fprintf(stderr, "tavimo media: SDL_InitSubSystem: %s\n", SDL_GetError());
                SDL_ResetHint(SDL_HINT_AUDIODRIVER);
                sdlDummy = false;
                return false;
            }
        }
    }
    ++sdlUsers;
    return true;
}

void ReleaseSdlAudio() {
    std::lock_guard<std::mutex> lock(sdlMutex);
    if (--sdlUsers == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (sdlDummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        sdlDummy = false;
    }
}

bool UsingDummy() {
    std::lock_guard<std::mutex> lock(sdlMutex);
    return sdlDummy;
}

// The driver found no device: switch to the dummy driver, which is only possible while no
// other player holds a device.
bool SwitchToDummy() {
    std::lock_guard<std::mutex> lock(sdlMutex);
    if (sdlDummy) return false;
    if (sdlUsers != 1) return false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    sdlDummy = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "tavimo media: SDL_InitSubSystem: %s\n", SDL_GetError());
        return false;
    }
    std::fputs(kNoDevice, stderr);
    return true;
}

}  // namespace

AudioOutput::AudioOutput() : ring_(kRingFrames), tail_(2 * kMaxTailFrames) {
    targetGain_[0].store(1.0f);
    targetGain_[1].store(1.0f);
}

AudioOutput::~AudioOutput() {
    Close();
    if (haveSdl_) ReleaseSdlAudio();
}

std::size_t AudioOutput::PeriodFrames(int rate) {
    std::size_t samples = 1;
    while (samples * 2 <= rate * kDeviceBufferSeconds * 1.4 && samples < 32768) samples *= 2;
    return samples;
}

bool AudioOutput::Prepare() {
    if (!haveSdl_) haveSdl_ = AcquireSdlAudio();
    return haveSdl_;
}

bool AudioOutput::Open(int rate) {
    Close();
    if (!Prepare()) return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    // 16-bit samples, not float: a period of float stereo is 64 KiB, more than fits one block of
    // the sound server's shared memory, and such streams ran dry now and then at the boundary
    // of two periods (a hole of 150 ms) where 16-bit streams never did. The gains are applied
    // in float before the samples are rounded.
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(PeriodFrames(rate));
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    rate_.store(rate);
    gateStep_ = static_cast<float>(1.0 / (kGateFadeSeconds * rate));
    gainStep_ = static_cast<float>(1.0 / (kGainGlideSeconds * rate));
    gain_[0] = targetGain_[0].load();
    gain_[1] = targetGain_[1].load();
    gate_ = 0.0f;
    tailFrames_ = tailPos_ = 0;
    // The device starts within the open, and the callback can run before it returns: everything
    // it uses is ready first. A request is mixed in float whole (the clock counts requests),
    // then rounded.
    mix_.resize(2 * static_cast<std::size_t>(want.samples));
    lastFrames_ = 0;
    // Measured on PulseAudio: a request taken now is heard about one period later (175 ms of
    // 186), after the one before it.
    heardAtOnce_.store(UsingDummy());
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, and the callback always
    // sees stereo 16-bit at the song's rate.
    device_ = OpenStartedAudioDevice(&want, &have);
    if (device_ == 0) {
        if (!SwitchToDummy()) {
            std::fprintf(stderr, "tavimo media: SDL_OpenAudioDevice: %s\n", SDL_GetError());
            return false;
        }
        heardAtOnce_.store(true);
        device_ = OpenStartedAudioDevice(&want, &have);
        if (device_ == 0) {
            std::fprintf(stderr, "tavimo media: SDL_OpenAudioDevice: %s\n", SDL_GetError());
            return false;
        }
    }
    return true;
}

void AudioOutput::Close() {
    if (device_ == 0) return;
    // Closing cuts off what the device holds after its last request; that must be the silence
    // after a fade-out, not the middle of the sound.
    SetRunning(false);
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(PeriodFrames(Rate()) * 1000000 / std::max(Rate(), 1)) +
        std::chrono::milliseconds(100);
    while (!Faded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void AudioOutput::Reset() {
    if (device_ != 0) SDL_LockAudioDevice(device_);
    const bool sounding = device_ != 0 && gate_ > 0.0f;
    if (sounding) {
        // The sound was still going: what follows it in the ring fades out before the cut, as
        // the callback would have faded it. (A tail still unplayed means the gate was shut.)
        const std::size_t fade =
            std::min(kMaxTailFrames, static_cast<std::size_t>(gate_ / gateStep_ + 0.999f));
        const std::size_t n = ring_.Read(tail_.data(), fade);
        for (std::size_t i = 0; i < n; ++i) {
            gate_ = std::max(gate_ - gateStep_, 0.0f);
            for (int c = 0; c < 2; ++c) tail_[2 * i + c] *= gain_[c] * gate_;
        }
        tailFrames_ = n;
        tailPos_ = 0;
    }
    ring_.Clear();
    endMarked_.store(false);
    gate_ = 0.0f;
    seq_.fetch_add(1);
    before_.store(0);
    prevGot_.store(0);
    prevFrames_.store(0);
    lastGot_.store(0);
    stampNs_.store(NowNs());
    drained_.store(false);
    seq_.fetch_add(1);
    // Old sound still under way is in front of whatever the next request takes.
    lastFrames_ = sounding ? static_cast<std::int64_t>(PeriodFrames(Rate())) : 0;
    firstFrameNs_.store(0);
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

bool AudioOutput::Idle() const {
    if (running_.load() || !faded_.load()) return false;
    const Clock clock = ReadClock();
    return clock.heard == clock.consumed;
}

AudioOutput::Clock AudioOutput::ReadClock() const {
    Clock clock;
    std::int64_t prevGot = 0, prevFrames = 0, lastGot = 0, stamp = 0;
    for (;;) {
        std::uint32_t s1 = seq_.load();
        if (s1 & 1) continue;
        clock.consumed = before_.load();
        prevGot = prevGot_.load();
        prevFrames = prevFrames_.load();
        lastGot = lastGot_.load();
        stamp = stampNs_.load();
        clock.drained = drained_.load();
        if (seq_.load() == s1) break;
    }
    const std::int64_t elapsed = std::max<std::int64_t>(NowNs() - stamp, 0);
    const std::int64_t played = elapsed / 1000 * rate_.load() / 1000000;
    if (heardAtOnce_.load()) {
        clock.heard = clock.consumed + prevGot + std::min(lastGot, played);
    } else {
        // Since the last callback the previous request has been playing; the last one follows.
        clock.heard = clock.consumed + std::min(prevGot, played) +
                      std::clamp<std::int64_t>(played - prevFrames, 0, lastGot);
    }
    clock.consumed += prevGot + lastGot;
    clock.drained = clock.drained && clock.heard == clock.consumed;
    return clock;
}

void AudioOutput::Callback(void* self, Uint8* stream, int len) {
    auto* output = static_cast<AudioOutput*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    std::size_t frames = static_cast<std::size_t>(len) / (2 * sizeof(std::int16_t));
    float* mix = output->mix_.data();
    // Larger requests than asked for (never seen) are mixed in pieces.
    const std::size_t step = output->mix_.size() / 2;
    if (step == 0) {
        std::memset(stream, 0, static_cast<std::size_t>(len));
        return;
    }
    while (frames > 0) {
        const std::size_t n = std::min(frames, step);
        output->Fill(mix, n);
        FloatToS16(mix, out, 2 * n);
        out += 2 * n;
        frames -= n;
    }
}

void AudioOutput::Fill(float* out, std::size_t frames) {
    // The fade-out of a cut comes first; it is no part of the ring's audio or its clock.
    const auto request = static_cast<std::int64_t>(frames);
    const std::size_t tail = std::min(frames, tailFrames_ - tailPos_);
    std::memcpy(out, tail_.data() + 2 * tailPos_, tail * 2 * sizeof(float));
    tailPos_ += tail;
    out += 2 * tail;
    frames -= tail;

    const bool running = running_.load();
    std::size_t want = frames;
    // Closed gate: only the frames of the fade-out are still taken.
    if (!running) want = std::min(frames, static_cast<std::size_t>(gate_ / gateStep_ + 0.999f));
    const bool end = endMarked_.load();
    const std::size_t got = want > 0 ? ring_.Read(out, want) : 0;
    const float target[2] = {targetGain_[0].load(), targetGain_[1].load()};
    std::size_t i = 0;
    for (; i < got; ++i) {
        if (running && gate_ == 1.0f && gain_[0] == target[0] && gain_[1] == target[1]) break;
        gate_ = running ? std::min(gate_ + gateStep_, 1.0f) : std::max(gate_ - gateStep_, 0.0f);
        for (int c = 0; c < 2; ++c) {
            float& g = gain_[c];
            g = g < target[c] ? std::min(g + gainStep_, target[c])
                              : std::max(g - gainStep_, target[c]);
            out[2 * i + c] *= g * gate_;
        }
    }
    // Nothing glides any more (nearly always): the same products, in a loop the compiler
    // vectorises.
    const float left = gain_[0], right = gain_[1];
    for (; i < got; ++i) {
        out[2 * i] *= left;
        out[2 * i + 1] *= right;
    }
    std::memset(out + 2 * got, 0, (frames - got) * 2 * sizeof(float));
    // Run dry: whatever comes next fades in rather than starting with a click.
    if (got < want) gate_ = 0.0f;

    faded_.store(!running && gate_ == 0.0f && tailPos_ == tailFrames_);
    const std::int64_t now = NowNs();
    if (got > 0 && firstFrameNs_.load() == 0) firstFrameNs_.store(now);
    seq_.fetch_add(1);
    before_.store(before_.load() + prevGot_.load());
    prevGot_.store(lastGot_.load());
    prevFrames_.store(lastFrames_);
    lastFrames_ = request;
    lastGot_.store(static_cast<std::int64_t>(got));
    stampNs_.store(now);
    drained_.store(end && ring_.Available() == 0);
    seq_.fetch_add(1);
}

}  // namespace tavimo
