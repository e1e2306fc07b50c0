// The host's glue around one decoder library (FUZZ_DECODER names it) on
// arbitrary bytes: opening gives a decoder or a reason; a decoder answers a
// sane rate, channel count and length, and reads and jumps give bounded,
// finite samples and never more frames than asked for. The same bytes also
// go through the choice by content.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/media/decoder.h"
#include "host/media/wav_reader.h"

namespace {

constexpr int64_t kMaxFramesRead = 20000;  // per input, so that each run stays quick
constexpr int64_t kStep = 1500;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "decoder_fuzz: %s fails (line %d)\n", #condition, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

void readAndCheck(Decoder* d, int64_t from, int64_t frames, std::vector<double>* buffer) {
    if (from < 0 || from >= d->info.frames) return;
    frames = std::min(frames, d->info.frames - from);
    buffer->assign(size_t(2 * frames + 2), 777.0);
    int64_t got = decodeFramesAt(d, from, frames, buffer->data());
    CHECK(got >= 0 && got <= frames);
    for (int64_t i = 0; i < 2 * frames; ++i) CHECK(std::isfinite((*buffer)[i]) && std::fabs((*buffer)[i]) <= kMaxFloatSample);
    CHECK((*buffer)[2 * frames] == 777.0 && (*buffer)[2 * frames + 1] == 777.0);
}

void exercise(Decoder* d, const uint8_t* data, size_t size) {
    CHECK(d->info.rate >= 1 && d->info.rate <= 1000000);
    CHECK(d->info.channels >= 1 && d->info.channels <= 255);
    CHECK(d->info.frames > 0);
    std::vector<double> buffer;
    int64_t read = 0;
    for (int64_t at = 0; at < d->info.frames && read < kMaxFramesRead; at += kStep, read += kStep)
        readAndCheck(d, at, kStep, &buffer);
    // Jumps chosen by the input's last bytes, and the last frame.
    uint32_t pick = size >= 4 ? uint32_t(data[size - 1]) | uint32_t(data[size - 2]) << 8 : 0;
    readAndCheck(d, int64_t(pick % uint64_t(d->info.frames)), 300, &buffer);
    readAndCheck(d, d->info.frames - 1, 10, &buffer);
    readAndCheck(d, d->info.frames / 2, 300, &buffer);
    readAndCheck(d, 0, 100, &buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoder itself, whatever the first bytes say.
    MediaBytes bytes;
    CHECK(openMediaMemory(data, size, &bytes));
    Decoder d;
    void* state = nullptr;
    std::string whyNot;
    if (FUZZ_DECODER.open(&bytes, &d.info, &state, &whyNot)) {
        d.ops = &FUZZ_DECODER;
        d.state = state;
        if (d.info.frames > 0) exercise(&d, data, size);
        closeDecoder(&d);
    } else {
        CHECK(!whyNot.empty());
    }
    // And as the host opens files: by their content.
    CHECK(openMediaMemory(data, size, &bytes));
    whyNot.clear();
    if (openDecoder(&bytes, &d, &whyNot)) {
        exercise(&d, data, size);
        closeDecoder(&d);
    } else {
        CHECK(!whyNot.empty() && whyNot.find('\n') == std::string::npos);
    }
    return 0;
}
