#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/convert_frames.h"

static uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Values whose float rounding is easy to get wrong: ties, overflow to
// infinity, doubles below the float range, signed zeros, NaN.
static const double kAwkward[] = {
    0.0, -0.0, 1.0, -1.0, 0.1, 1.0 + 0x1p-24, 1.0 + 0x1p-23 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-60,
    3.4028235677973366e38, 3.5e38, -1e300, 1e-39, -1e-45, 1e-46, 1e-320,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), 0.49999999999999994, -7.0000001, 1e30, 123456789.123};
constexpr int kAwkwardCount = sizeof kAwkward / sizeof kAwkward[0];

// Every length around the four-frame step, at every output offset, gives the
// bits of a plain cast and writes nothing outside its frames.
TEST(ConvertFrames, SameBitsAsACastAtEveryLengthAndAlignment) {
    for (int32_t frames = 0; frames <= 13; ++frames) {
        for (int offset = 0; offset < 4; ++offset) {
            std::vector<double> samples(2 * static_cast<size_t>(frames));
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = kAwkward[(i * 7 + offset) % kAwkwardCount];
            std::vector<float> left(frames + 8, 42.f), right(frames + 8, 42.f);
            convertFrames(samples.data(), left.data() + offset, right.data() + offset, frames);
            for (int32_t j = 0; j < frames; ++j) {
                ASSERT_EQ(bitsOf(left[offset + j]), bitsOf(static_cast<float>(samples[2 * j])))
                    << "frames " << frames << " offset " << offset << " left " << j;
                ASSERT_EQ(bitsOf(right[offset + j]), bitsOf(static_cast<float>(samples[2 * j + 1])))
                    << "frames " << frames << " offset " << offset << " right " << j;
            }
            for (size_t i = 0; i < left.size(); ++i) {
                if (i >= static_cast<size_t>(offset) && i < static_cast<size_t>(offset + frames)) continue;
                ASSERT_EQ(left[i], 42.f) << "frames " << frames << " offset " << offset << " wrote left " << i;
                ASSERT_EQ(right[i], 42.f) << "frames " << frames << " offset " << offset << " wrote right " << i;
            }
        }
    }
}
