// Parameters swept, set out of range and read back as text: every value is
// stored as given and every text stays within its 9-byte bound.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/project/project.h"
#include "host/torture/torture.h"

namespace {

// Both ends are included, so each parameter takes 101 values from 0 to 1.
constexpr int kSweepSteps = 100;
// Sent as the index of effVendorSpecific; the parameter number then travels in the value argument
// and the value to show in the float.
constexpr int32_t kVendorValueDisplay = 7;
constexpr float kInf = std::numeric_limits<float>::infinity();
// 1e-45f rounds to the smallest subnormal float, and -0.0f equals 0.0f under ==, so these values
// are compared with sameFloat.
const float kExtremes[] = {3.4e38f, -3.4e38f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), FLT_MAX, -FLT_MAX,
                           1e-45f, -0.0f, 1e30f, -1e30f, 123456.0f};
// 5 is the first index past the end only while the plug-in has five parameters; with a sixth it
// becomes valid and these checks fail.
const int32_t kBadIndices[] = {-1, 5, 6, 100, -100, INT_MIN, INT_MAX};

// Comparing bytes tells -0 from 0, which == does not, while any NaN passes for any other, whatever
// its payload.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void sweep(TortureRun* run, AEffect* effect) {
    for (int32_t p = 0; p < effect->numParams; ++p) {
        for (int step = 0; step <= kSweepSteps; ++step) {
            float value = float(step / double(kSweepSteps));
            effect->setParameter(effect, p, value);
            // Exact equality, with no tolerance: a plug-in that clamped or rounded what it stores
            // would fail here.
            check(run, effect->getParameter(effect, p) == value, "parameter %d set to %g reads back %g", (int)p,
                  (double)value, (double)effect->getParameter(effect, p));
            std::string text;
            check(run, guardedText(effect, effGetParamDisplay, p, 0, 0.0f, &text), "display of %d at %g overruns", (int)p,
                  (double)value);
            check(run, !text.empty(), "parameter %d at %g shows an empty text", (int)p, (double)value);
        }
    }
}

// Runs after sweep, which leaves each parameter at 1, so a stray write of 0.75 through a bad index
// shows in the comparison at the end.
void badIndices(TortureRun* run, AEffect* effect) {
    std::vector<float> before;
    for (int32_t p = 0; p < effect->numParams; ++p) before.push_back(effect->getParameter(effect, p));
    for (int32_t index : kBadIndices) {
        effect->setParameter(effect, index, 0.75f);
        check(run, effect->getParameter(effect, index) == 0.0f, "getParameter(%d) is not 0", (int)index);
        for (int32_t opcode : {effGetParamDisplay, effGetParamName, effGetParamLabel}) {
            std::string text;
            // A bad index must give an empty text, whereas sweep demands a non-empty display for a
            // valid one.
            check(run, guardedText(effect, opcode, index, 0, 0.0f, &text) && text.empty(),
                  "opcode %d for index %d gives '%s' or overruns", (int)opcode, (int)index, text.c_str());
        }
        std::string text;
        check(run, guardedText(effect, effVendorSpecific, kVendorValueDisplay, index, 0.5f, &text) && text.empty(),
              "value display for index %d gives '%s' or overruns", (int)index, text.c_str());
    }
    for (int32_t p = 0; p < effect->numParams; ++p)
        check(run, sameFloat(effect->getParameter(effect, p), before[size_t(p)]), "a bad index changed parameter %d", (int)p);
}

// Every display text of every parameter, current and through the value display query.
void allTextsBounded(TortureRun* run, AEffect* effect, float value, const char* how) {
    for (int32_t p = 0; p < effect->numParams; ++p) {
        // No text is asked for here, only whether the write stayed within its bound.
        check(run, guardedText(effect, effGetParamDisplay, p, 0, 0.0f, nullptr), "display of %d at %g (%s) overruns",
              (int)p, (double)value, how);
        check(run, guardedText(effect, effVendorSpecific, kVendorValueDisplay, p, value, nullptr),
              "value display of %d at %g overruns", (int)p, (double)value);
        check(run, guardedText(effect, effGetParamName, p, 0, 0.0f, nullptr), "name of %d overruns", (int)p);
        check(run, guardedText(effect, effGetParamLabel, p, 0, 0.0f, nullptr), "label of %d overruns", (int)p);
    }
}

// The instance plays on (silently or not) with nonsense in its parameters.
void playOn(TortureRun* run, AEffect* effect) {
    // Four blocks of 256 frames are about 23 ms; the rate must match the one tortureParameters
    // announced.
    std::vector<float> left, right;
    for (int i = 0; i < 4; ++i) {
        dispatch(effect, effIdle);
        renderChecked(run, effect, 256, 44100.0f, &left, &right);
    }
}

// Each value goes in twice: first into all parameters through setParameter, then as a round of
// random extremes loaded from a chunk, since the two ways in could treat odd values differently.
void extremes(TortureRun* run, AEffect* effect) {
    for (float value : kExtremes) {
        for (int32_t p = 0; p < effect->numParams; ++p) {
            effect->setParameter(effect, p, value);
            check(run, sameFloat(effect->getParameter(effect, p), value), "parameter %d set to %g reads back %g", (int)p,
                  (double)value, (double)effect->getParameter(effect, p));
        }
        allTextsBounded(run, effect, value, "setParameter");
        playOn(run, effect);

        PluginState state;
        // Starting from the instance's own chunk keeps its queues, so only the parameters change
        // on loading.
        decodeStateChunk(getChunk(effect), &state, nullptr);
        // Twelve extremes give indices 0 to 11, drawn anew for each parameter.
        for (float& v : state.params) v = kExtremes[randomInt(run, 0, int32_t(sizeof kExtremes / sizeof *kExtremes) - 1)];
        setChunk(effect, encodeStateChunk(state));
        for (int32_t p = 0; p < effect->numParams && size_t(p) < state.params.size(); ++p)
            check(run, sameFloat(effect->getParameter(effect, p), state.params[size_t(p)]),
                  "parameter %d loaded as %g reads back %g", (int)p, (double)state.params[size_t(p)],
                  (double)effect->getParameter(effect, p));
        // The stored parameters are now the loaded ones; `value` is still the loop's and reaches
        // only the value display query and the messages.
        allTextsBounded(run, effect, value, "chunk");
        playOn(run, effect);
    }
}

}  // namespace

void tortureParameters(TortureRun* run) {
    AEffect* effect = openInstance(run);
    if (!effect) return;
    loadQueues(run, effect, run->normal, run->ids);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    sweep(run, effect);
    badIndices(run, effect);
    extremes(run, effect);
    // Read before closing, as the effect must not be used after closeInstance.
    int32_t params = effect->numParams;
    closeInstance(run, effect);
    std::printf("torture: parameters: %d parameters swept in %d steps, %d bad indices, %d extreme values\n",
                (int)params, kSweepSteps, (int)(sizeof kBadIndices / sizeof *kBadIndices),
                (int)(sizeof kExtremes / sizeof *kExtremes));
}
