// Automation from both threads at once: the audio thread changes parameters
// between sub-blocks of 32 frames while the UI thread sets every parameter
// over and over and runs idle steps.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "host/plugin/contract_checks.h"
#include "host/media/wake_word.h"
#include "host/torture/torture.h"

namespace {

constexpr int32_t kSubBlock = 32;
constexpr int kMaxChangesPerGap = 10;
constexpr int kUiSetsPerParam = 500;
constexpr float kRate = 44100.0f;
constexpr int kStallMs = 200;  // the UI thread goes on alone after waiting this long for a sub-block

struct AudioSide {
    AEffect* effect;
    uint32_t seed;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> subBlocks{0};
    WakeWord subBlockDone;
    int64_t changes = 0;
    int64_t badFrames = 0;
};

void audioThread(AudioSide* side) {
    markAudioThread();
    std::mt19937 rng(side->seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    AEffect* effect = side->effect;
    std::vector<float> left(kSubBlock), right(kSubBlock), silence(kSubBlock);
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {silence.data(), silence.data()};
    while (!side->stop.load()) {
        beginRenderContract(kSubBlock, kRate);
        effect->processReplacing(effect, inputs, outputs, kSubBlock);
        endRenderContract();
        for (int i = 0; i < kSubBlock; ++i)
            if (!std::isfinite(left[size_t(i)]) || !std::isfinite(right[size_t(i)])) ++side->badFrames;
        ++side->subBlocks;
        bumpWakeWord(&side->subBlockDone);
        for (int n = int(rng() % (kMaxChangesPerGap + 1)); n > 0; --n, ++side->changes)
            effect->setParameter(effect, int32_t(rng() % uint32_t(effect->numParams)), value(rng));
    }
}

// Sleeps until the audio thread has rendered past `rendered` sub-blocks, or
// kStallMs have gone by.
void waitForSubBlockAfter(AudioSide* side, int64_t rendered) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStallMs);
    for (;;) {
        uint32_t seen = side->subBlockDone.value.load();
        if (side->subBlocks.load() > rendered) return;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        waitForWakeWord(&side->subBlockDone, seen, int(left.count()));
    }
}

}  // namespace

void tortureAutomation(TortureRun* run) {
    AEffect* effect = openInstance(run);
    if (!effect) return;
    loadQueues(run, effect, run->normal, run->ids);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, kRate);
    dispatch(effect, effSetBlockSize, 0, kSubBlock);
    dispatch(effect, effMainsChanged, 0, 1);
    dispatch(effect, effIdle);

    AudioSide side;
    side.effect = effect;
    side.seed = run->seed ^ 0x5eedu;
    std::thread audio(audioThread, &side);
    int64_t uiSets = 0, rendered = 0;
    bool inRange = true;
    for (int round = 0; round < kUiSetsPerParam; ++round) {
        for (int32_t p = 0; p < effect->numParams; ++p, ++uiSets) {
            effect->setParameter(effect, p, float(randomUnit(run)));
            float back = effect->getParameter(effect, p);
            inRange = inRange && back >= 0.0f && back <= 1.0f;  // whichever thread wrote last, a value it set
        }
        dispatch(effect, effIdle);
        // Keep the two threads overlapping: at least one sub-block per round, unless the audio thread stalls.
        waitForSubBlockAfter(&side, rendered);
        rendered = side.subBlocks.load();
    }
    side.stop.store(true);
    audio.join();
    dispatch(effect, effMainsChanged, 0, 0);

    check(run, inRange, "a parameter read back outside the values both threads set");
    check(run, side.badFrames == 0, "%lld non-finite output frames", (long long)side.badFrames);
    check(run, side.subBlocks > 0, "the audio thread rendered nothing");
    for (int32_t p = 0; p < effect->numParams; ++p)
        check(run, guardedText(effect, effGetParamDisplay, p, 0, 0.0f, nullptr), "display of %d overruns", (int)p);
    closeInstance(run, effect);
    std::printf("torture: automation: %lld sub-blocks of %d frames with %lld audio-thread changes, %lld UI-thread sets\n",
                (long long)side.subBlocks.load(), (int)kSubBlock, (long long)side.changes, (long long)uiSets);
}
