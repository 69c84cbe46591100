#pragma once

namespace tavimo {

// Volume 0..100 to a linear gain on a cubic curve, gain = (v / 100)^3: equal steps of the bar
// sound like roughly equal steps of loudness (the mapping PulseAudio and ALSA mixers use).
// 100 is unity, 79 about half amplitude (-6 dB), 50 is -18 dB, 0 silent.
inline float VolumeToGain(int volume) {
    const float v = static_cast<float>(volume) / 100.0f;
    return v * v * v;
}

}  // namespace tavimo
