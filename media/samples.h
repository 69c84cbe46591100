#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavimo {

// Float samples (full scale ±1) to 16 bits: scaled, clipped, and rounded half to even as lrint
// rounds, in plain arithmetic the compiler keeps inline; lrint was a library call per sample,
// tens of thousands a second. NaN, which a float WAV may hold, becomes silence.
inline void FloatToS16(const float* in, std::int16_t* out, std::size_t count) {
    // Added to a value below 2^22 in size, 1.5 * 2^23 leaves no bits for its fraction: the sum
    // is rounded to a whole number, and subtracting it again is exact.
    constexpr float kRound = 12582912.0f;
    for (std::size_t i = 0; i < count; ++i) {
        float v = in[i] * 32768.0f;
        v = v == v ? v : 0.0f;
        v = std::min(std::max(v, -32768.0f), 32767.0f);
        v = (v + kRound) - kRound;
        out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(v));
    }
}

}  // namespace tavimo
