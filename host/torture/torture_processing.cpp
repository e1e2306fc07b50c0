// Audio at every sample rate a host might announce, sane or not, in blocks
// of every awkward size, over items short enough that switches fall inside
// blocks: the outputs stay clean and within their bounds.
#include <algorithm>
#include <cstdio>

#include "host/torture/torture.h"
#include "host/plugin/tracked_source.h"

namespace {

const float kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 0, -44100};
const int32_t kBlocks[] = {1, 2, 3, 31, 64, 512, 1024, 4096, 8192};
constexpr int32_t kBeyondAnyBlock = 3 * 65536;

// Idle about every 10 ms of audio, as a host's UI thread would.
int32_t blocksPerIdle(float rate, int32_t block) {
    double frames = (rate > 0 ? rate : 44100.0) * 0.010;
    int32_t n = int32_t(frames / block);
    return n < 1 ? 1 : n;
}

// Frames played at one block size; blocks of one frame cost the most.
int64_t framesPerBlockSize(const TortureRun* run, float rate, int32_t block) {
    double seconds = run->quick ? 0.3 : 1.5;
    if (block < 4) seconds /= run->quick ? 6 : 3;
    return int64_t((rate > 0 ? rate : 44100.0) * seconds);
}

// One instance per rate, block sizes rising, so each size is the largest yet.
int64_t playAtRate(TortureRun* run, float rate) {
    AEffect* effect = openInstance(run);
    if (!effect) return 0;
    std::vector<std::string> normal = run->normal;
    std::shuffle(normal.begin(), normal.end(), run->rng);
    loadQueues(run, effect, normal, run->ids);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effect, effSetBlockSize, 0, 512);
    dispatch(effect, effMainsChanged, 0, 1);
    dispatch(effect, effIdle);
    PlayTracker tracker;
    std::vector<float> left, right;
    int64_t frame = 0, blocks = 0;
    bool fine = true;
    for (int32_t block : kBlocks) {
        int32_t idleEvery = blocksPerIdle(rate, block);
        int64_t end = frame + framesPerBlockSize(run, rate, block);
        for (int64_t n = 0; frame < end && fine; ++n, frame += block, ++blocks) {
            tracker.beginBlock(frame);
            fine = renderChecked(run, effect, block, rate, &left, &right);
            tracker.endBlock();
            if (n % idleEvery == idleEvery - 1) dispatch(effect, effIdle);
        }
    }
    tracker.beginBlock(frame);
    renderChecked(run, effect, kBeyondAnyBlock, rate, &left, &right);
    tracker.endBlock();
    if (rate > 0)
        check(run, tracker.count() >= 2, "only %d item(s) heard at %g Hz", (int)tracker.count(), (double)rate);
    else
        check(run, tracker.count() == 0, "%d item(s) heard at %g Hz", (int)tracker.count(), (double)rate);

    // Zero or negative frames with null buffers: nothing to do, nothing touched.
    float* nulls[2] = {nullptr, nullptr};
    effect->processReplacing(effect, nullptr, nullptr, 0);
    effect->processReplacing(effect, nulls, nulls, 0);
    effect->processReplacing(effect, nullptr, nullptr, -1);
    check(run, renderChecked(run, effect, 64, rate, &left, &right), "no clean block after null buffers at %g Hz",
          (double)rate);
    dispatch(effect, effMainsChanged, 0, 0);
    closeInstance(run, effect);
    return blocks;
}

}  // namespace

void tortureProcessing(TortureRun* run) {
    int64_t blocks = 0;
    for (float rate : kRates) blocks += playAtRate(run, rate);
    std::printf("torture: processing: %d rates x %d block sizes and a %d-frame block, %lld blocks\n",
                (int)(sizeof kRates / sizeof *kRates), (int)(sizeof kBlocks / sizeof *kBlocks), (int)kBeyondAnyBlock,
                (long long)blocks);
}
