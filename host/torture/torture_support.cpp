/*
 * Helpers that drive a VST 2.4 plug-in through randomised tests and record what goes wrong. The
 * random draws here come from the run's one generator, so the same seed and the same order of
 * calls give the same values. An instance goes from openInstance through loadQueues and
 * renderChecked to closeInstance, which looks for leaked sources. Verdicts are counted through
 * check, except that guardedText leaves its result to the caller.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/plugin/contract_checks.h"
#include "host/plugin/host_services.h"
#include "host/plugin/plugin_loader.h"
#include "host/project/project.h"
#include "host/torture/torture.h"
#include "host/plugin/tracked_source.h"

namespace {

// Failures past the tenth in a section are still counted, only not printed.
constexpr int64_t kFailuresShownPerSection = 10;
constexpr int kTextBound = 9;  // VST 2.4: 8 characters and a NUL
// Not zero, so a byte the plug-in never wrote cannot pass for the closing NUL.
constexpr unsigned char kTextGuard = 0xA5;

// Refuses NaN, infinity and subnormals; plain zero passes.
bool outputSampleFine(float v) { return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL; }

}  // namespace

// Returns ok so that callers can branch on it. The arguments are evaluated even when ok is true,
// so they must be valid either way.
bool check(TortureRun* run, bool ok, const char* format, ...) {
    ++run->checks;
    ++run->sectionChecks;
    if (ok) return true;
    ++run->failures;
    if (++run->sectionFailures <= kFailuresShownPerSection) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::printf("torture: %s: FAILED: %s\n", run->section, text);
        // Flushed at once, so the message survives if the plug-in then brings the process down.
        std::fflush(stdout);
    }
    return false;
}

// Both ends are included; low must not exceed high.
int32_t randomInt(TortureRun* run, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(run->rng);
}

double randomUnit(TortureRun* run) { return std::uniform_real_distribution<double>(0.0, 1.0)(run->rng); }

AEffect* openInstance(TortureRun* run) {
    // Each instance seeds its rotation from the tick count it reads when it
    // is made: one of its own, from the run's seed.
    fixPluginTickCount(uint32_t(run->rng()));
    std::string whyNot;
    AEffect* effect = run->library.createInstance(standinHostCallback, &whyNot);
    if (!check(run, effect != nullptr, "main refused: %s", whyNot.c_str())) return nullptr;
    dispatch(effect, effOpen);
    return effect;
}

// Takes the null of a refused openInstance. Sources are counted only once no instance is open, as
// another instance may rightly hold some.
void closeInstance(TortureRun* run, AEffect* effect) {
    if (!effect) return;
    dispatch(effect, effClose);
    if (openInstanceCount() == 0)
        check(run, liveTrackedSourceCount() == 0, "%d source(s) alive after the last effClose", (int)liveTrackedSourceCount());
}

void loadQueues(TortureRun* run, AEffect* effect, const std::vector<std::string>& normal,
                const std::vector<std::string>& ids) {
    PluginState state;
    double minutes = 0.5 + 1.5 * randomUnit(run);
    // The third value maps 0.5 to 1200 minutes onto 0 to 1: 1.25 minutes gives 0.75 / 1199.5,
    // about 0.000625.
    state.params = {1.0f, float(randomUnit(run)), float((minutes - 0.5) / (1200 - 0.5)), float(randomUnit(run)),
                    randomUnit(run) < 0.5 ? 0.0f : 1.0f};
    state.queues[0] = normal;
    state.queues[1] = ids;
    setChunk(effect, encodeStateChunk(state));
}

// Adds exactly one check per block: the first bad frame ends the scan as a failure, otherwise the
// pass at the end counts.
bool renderChecked(TortureRun* run, AEffect* effect, int32_t frames, float announcedRate, std::vector<float>* left,
                   std::vector<float>* right) {
    size_t size = size_t(frames) + kGuardFrames;
    left->assign(size, kGuardValue);
    right->assign(size, kGuardValue);
    float* outputs[2] = {left->data(), right->data()};
    static std::vector<float> silence;  // the plug-in has no inputs; a careful host passes silence
    if (silence.size() < size_t(frames)) silence.assign(std::max<size_t>(size_t(frames), 1 << 18), 0.0f);  // once, before the heap is measured
    float* inputs[2] = {silence.data(), silence.data()};
    // The contract spans the plug-in's call alone, leaving out the buffer filling above and the
    // scans below.
    beginRenderContract(frames, announcedRate);
    effect->processReplacing(effect, inputs, outputs, frames);
    endRenderContract();
    bool fine = true;
    for (int32_t i = 0; i < frames && fine; ++i) {
        fine = outputSampleFine((*left)[size_t(i)]) && outputSampleFine((*right)[size_t(i)]);
        if (!fine)
            check(run, false, "output frame %d of %d holds %g, %g at %g Hz", (int)i, (int)frames, (double)(*left)[size_t(i)],
                  (double)(*right)[size_t(i)], (double)announcedRate);
    }
    for (size_t i = size_t(frames); i < size && fine; ++i) {
        fine = (*left)[i] == kGuardValue && (*right)[i] == kGuardValue;
        if (!fine) check(run, false, "a %d-frame block wrote into guard frame %d", (int)frames, int(i - size_t(frames)));
    }
    if (fine) check(run, true, "block");
    return fine;
}

// True when the text ends within 9 bytes and the other 247 are untouched. Eight characters put the
// NUL at index 8 and pass; a ninth moves it to index 9, which fails both tests.
bool guardedText(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, float opt, std::string* text) {
    unsigned char buffer[256];
    std::memset(buffer, kTextGuard, sizeof buffer);
    dispatch(effect, opcode, index, value, buffer, opt);
    const void* end = std::memchr(buffer, 0, kTextBound);
    bool bounded = end != nullptr;
    for (size_t i = kTextBound; i < sizeof buffer; ++i) bounded = bounded && buffer[i] == kTextGuard;
    if (text) *text = end ? std::string(reinterpret_cast<const char*>(buffer)) : std::string();
    return bounded;
}
