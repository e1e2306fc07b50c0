// The state chunk round trips: save, randomise, load gives back the saved
// parameters and queues; a chunk loaded into a fresh instance saves back to
// the same bytes. Only on instances whose editor was never opened, since
// the editor's first opening ends chunk loading by design. Then the
// rotation: with whatever values were stored, the rotation goes on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/project/project.h"
#include "host/torture/torture.h"
#include "host/plugin/tracked_source.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Paths of any bytes but NUL, which would end them; none of them exist.
std::vector<std::string> randomPaths(TortureRun* run, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        std::string path(size_t(randomInt(run, 1, 260)), 'a');
        for (char& c : path) c = char(randomInt(run, 1, 255));
        paths.push_back(path);
    }
    return paths;
}

void randomise(TortureRun* run, AEffect* effect) {
    for (int32_t p = 0; p < effect->numParams; ++p) effect->setParameter(effect, p, float(randomUnit(run) * 4 - 2));
}

// Played a little first when its items exist, so that a queue is current
// and items have rotated.
void saveRandomiseLoad(TortureRun* run, AEffect* effect, bool playable) {
    std::vector<float> left, right;
    for (int i = playable ? randomInt(run, 1, 40) : 0; i > 0; --i) {
        dispatch(effect, effIdle);
        renderChecked(run, effect, 2048, 44100.0f, &left, &right);
    }
    std::vector<uint8_t> saved = getChunk(effect);
    PluginState before, after;
    check(run, decodeStateChunk(saved, &before, nullptr), "the saved chunk does not decode");
    randomise(run, effect);
    setChunk(effect, saved);
    for (int32_t p = 0; p < effect->numParams && size_t(p) < before.params.size(); ++p)
        check(run, sameBits(effect->getParameter(effect, p), before.params[size_t(p)]),
              "parameter %d loads as %.9g, saved %.9g", (int)p, (double)effect->getParameter(effect, p),
              (double)before.params[size_t(p)]);
    check(run, decodeStateChunk(getChunk(effect), &after, nullptr), "the chunk after loading does not decode");
    check(run, after.queues[0] == before.queues[0] && after.queues[1] == before.queues[1],
          "queues differ after save, randomise, load (%d+%d items saved, %d+%d after)", (int)before.queues[0].size(),
          (int)before.queues[1].size(), (int)after.queues[0].size(), (int)after.queues[1].size());
    // Loaded while an item plays, the playing item belongs to none of the
    // loaded queues.
    check(run, after.currentQueue == before.currentQueue || after.currentQueue == -1,
          "current queue %d saved, %d after loading", (int)before.currentQueue, (int)after.currentQueue);
}

void freshInstanceSavesTheSameBytes(TortureRun* run, AEffect* effect) {
    std::vector<uint8_t> first = getChunk(effect);
    AEffect* fresh = openInstance(run);
    if (!fresh) return;
    setChunk(fresh, first);
    std::vector<uint8_t> second = getChunk(fresh);
    check(run, first == second, "a chunk of %d bytes saves back as %d different bytes", (int)first.size(),
          (int)second.size());
    closeInstance(run, fresh);
}

}  // namespace

void tortureState(TortureRun* run) {
    const int rounds = run->quick ? 6 : 30;
    for (int round = 0; round < rounds; ++round) {
        AEffect* effect = openInstance(run);
        if (!effect) return;
        dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        bool playable = round % 2 == 0;
        std::vector<std::string> normal = playable ? run->normal : randomPaths(run, randomInt(run, 0, 40));
        std::vector<std::string> ids = playable ? run->ids : randomPaths(run, randomInt(run, 0, 10));
        loadQueues(run, effect, normal, ids);
        randomise(run, effect);
        saveRandomiseLoad(run, effect, playable);
        freshInstanceSavesTheSameBytes(run, effect);
        closeInstance(run, effect);
    }
    std::printf("torture: state: %d rounds of save, randomise, load and of load into a fresh instance\n", rounds);
}

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Normalised values as a host may store them: random (percent / 100) and
// IDint ((minutes - 0.5) / 1199.5). One that is not finite acts as the
// default (50 %, 10 min), an interval below 0.5 min as 0.5 min; every other
// value acts as it is.
const float kRandomValues[] = {0.0f, 0.5f, 1.0f, kNaN, kInf, -kInf, 1e28f, -1e7f, 3.4e38f, 1.5f};
const float kIntervalValues[] = {0.0f, -1e30f, -kInf, kNaN, kInf, 1e30f, -3.4e38f, 0.0f, 1.67f};

double actingPercent(float norm) {
    double percent = double(norm) * 100;
    if (!std::isfinite(percent)) return 50;
    return std::max(0.0, percent);
}

double actingMinutes(float norm) {
    double minutes = 0.5 + double(norm) * 1199.5;
    if (!std::isfinite(minutes)) return 10;
    return std::max(0.5, minutes);
}

// Far above 100 % nearly every played item goes back right behind the item
// that plays next, so two items take nearly all turns; up to 150 % every
// item comes round.
constexpr double kMostPercentForEveryItem = 150;
// Items last 0.5 to 3 s, so 180 s of audio start far more than this.
constexpr size_t kLeastStartsFarOut = 30;

bool listed(const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

struct Heard {
    std::vector<PlayedItem> items;
    size_t normalsHeard = 0, idsHeard = 0;
};

Heard heardSoFar(const TortureRun* run, const PlayTracker& tracker) {
    Heard h;
    h.items = tracker.items();
    for (const std::string& p : run->normal)
        h.normalsHeard += std::any_of(h.items.begin(), h.items.end(), [&](const PlayedItem& i) { return i.path == p; });
    for (const std::string& p : run->ids)
        h.idsHeard += std::any_of(h.items.begin(), h.items.end(), [&](const PlayedItem& i) { return i.path == p; });
    return h;
}

// Gapless items in order: no item twice in a row, and each item an ID
// exactly when the ID clock had reached the interval at its pick. The pick
// runs about 3 s before the item before it ends (at once when that one is
// shorter); the clock counts from the last ID's end, reads 0 while an ID
// plays and 1e8 s in a new instance.
void checkOrder(TortureRun* run, const Heard& h, double intervalSeconds, double rate, const char* values) {
    constexpr double kSlack = 0.15;  // seconds; the pick waits for the next idle step, the clocks sum block lengths
    constexpr double kPickAhead = 3.0;
    double lastIdEnd = -1e8;
    for (size_t i = 0; i < h.items.size(); ++i) {
        const PlayedItem& item = h.items[i];
        bool id = listed(run->ids, item.path);
        double clock = 1e8;
        if (i > 0) {
            const PlayedItem& before = h.items[i - 1];
            check(run, item.path != before.path, "%s: %s started twice in a row", values, item.path.c_str());
            double pickAt = std::max(before.startFrame / rate, before.endFrame / rate - kPickAhead);
            clock = listed(run->ids, before.path) ? 0 : pickAt - lastIdEnd;
        }
        if (std::fabs(clock - intervalSeconds) > kSlack)
            check(run, id == (clock >= intervalSeconds), "%s: %s at %.2f s, chosen %.2f s after the last ID (interval %.0f s)",
                  values, id ? "an ID" : "a normal item", item.startFrame / rate, clock, intervalSeconds);
        if (id) lastIdEnd = item.endFrame / rate;
    }
}

// One instance with the values stored through the chunk or setParameter;
// plays until every item has been heard (every ID only when the interval
// acts as its shortest), or the audio time runs out.
double rotationRound(TortureRun* run, float randomNorm, float intervalNorm, bool throughChunk) {
    AEffect* effect = openInstance(run);
    if (!effect) return 0;
    constexpr float kRate = 44100.0f;
    constexpr int32_t kBlock = 2048;  // an idle step every 46 ms; items last at least 0.5 s
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, kRate);
    dispatch(effect, effMainsChanged, 0, 1);
    PluginState state;
    // Through setParameter, the chunk brings sane values that are then overwritten.
    state.params = {1.0f, float(randomUnit(run)), throughChunk ? intervalNorm : 0.5f, throughChunk ? randomNorm : 0.25f, 0.0f};
    state.queues[0] = run->normal;
    state.queues[1] = run->ids;
    setChunk(effect, encodeStateChunk(state));
    if (!throughChunk) {
        effect->setParameter(effect, 2, intervalNorm);
        effect->setParameter(effect, 3, randomNorm);
    }
    double interval = actingMinutes(intervalNorm) * 60;
    bool allIds = interval <= 30;
    bool everyItem = actingPercent(randomNorm) <= kMostPercentForEveryItem;
    double seconds = allIds ? 480 : 180;  // most rounds end far earlier, once every item was heard
    PlayTracker tracker;
    std::vector<float> left, right;
    int64_t frame = 0, end = int64_t(seconds * kRate);
    Heard h;
    for (int32_t n = 0; frame < end; ++n, frame += kBlock) {
        dispatch(effect, effIdle);
        tracker.beginBlock(frame);
        bool fine = renderChecked(run, effect, kBlock, kRate, &left, &right);
        tracker.endBlock();
        if (!fine) break;
        if (n % 64 == 63) {
            h = heardSoFar(run, tracker);
            if (everyItem && h.normalsHeard == run->normal.size() && (!allIds || h.idsHeard == run->ids.size())) break;
        }
    }
    h = heardSoFar(run, tracker);
    char values[96];
    std::snprintf(values, sizeof values, "random %g, IDint %g (%s)", (double)randomNorm, (double)intervalNorm,
                  throughChunk ? "chunk" : "setParameter");
    if (everyItem)
        check(run, h.normalsHeard == run->normal.size(), "%s: %d of %d normal items heard in %.0f s", values,
              (int)h.normalsHeard, (int)run->normal.size(), frame / double(kRate));
    else
        // How the turns split then hangs on whether a pick comes before or
        // after the last item goes back, which the block timing decides;
        // the rotation must only keep going.
        check(run, h.items.size() >= kLeastStartsFarOut, "%s: %d items started in %.0f s, the rotation stalled", values,
              (int)h.items.size(), frame / double(kRate));
    if (allIds && everyItem)
        check(run, h.idsHeard == run->ids.size(), "%s: %d of %d IDs heard in %.0f s", values, (int)h.idsHeard,
              (int)run->ids.size(), frame / double(kRate));
    checkOrder(run, h, interval, kRate, values);
    dispatch(effect, effMainsChanged, 0, 0);
    closeInstance(run, effect);
    return frame / double(kRate);
}

}  // namespace

void tortureRotation(TortureRun* run) {
    int rounds = 0;
    double seconds = 0;
    for (size_t r = 0; r < sizeof kRandomValues / sizeof *kRandomValues; ++r) {
        if (run->quick && r % 5 != size_t(run->seed % 5)) continue;  // two of them, by seed
        float interval = kIntervalValues[(r + run->seed) % (sizeof kIntervalValues / sizeof *kIntervalValues)];
        seconds += rotationRound(run, kRandomValues[r], interval, (r + run->seed) % 2 == 0);
        ++rounds;
    }
    std::printf("torture: rotation: %d rounds with stored random and IDint values, sane and not, %.0f s of audio\n",
                rounds, seconds);
}
