// The conversion of mixed float samples to the device's 16 bits: the same numbers lrint gave,
// clipping included, and silence for NaN.
#include "media/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tavimo {
namespace {

std::int16_t Reference(float v) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

TEST(SamplesTest, FloatToS16RoundsAndClipsAsLrint) {
    const float inf = std::numeric_limits<float>::infinity();
    // The scaled halfway cases test that ties go to even. For example, -32767.5f / 32768 becomes
    // -32767.5, which rounds to -32768, and 32767.5 clamps to 32767.
    std::vector<float> in = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             1.5f,
                             -1.5f,
                             inf,
                             -inf,
                             0.5f / 32768,
                             1.5f / 32768,
                             2.5f / 32768,
                             -0.5f / 32768,
                             -1.5f / 32768,
                             -2.5f / 32768,
                             32766.5f / 32768,
                             32767.5f / 32768,
                             0.49f / 32768,
                             0.51f / 32768,
                             -32767.5f / 32768};
    // The fixed seed makes a failure repeat with the same samples. The range ±1.2 means about a
    // sixth of the samples clip.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-1.2f, 1.2f);
    for (int i = 0; i < 100000; ++i) in.push_back(level(random));
    std::vector<std::int16_t> out(in.size());
    FloatToS16(in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], Reference(in[i])) << "sample " << i << ": " << in[i];

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both signs of NaN must give silence. The 0.25f between them, scaled to 8192, shows that the
    // neighbouring NaNs leave an ordinary sample alone.
    const float odd[] = {nan, 0.25f, -nan};
    std::int16_t got[3];
    FloatToS16(odd, got, 3);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 8192);
    EXPECT_EQ(got[2], 0);
}

}  // namespace
}  // namespace tavimo
