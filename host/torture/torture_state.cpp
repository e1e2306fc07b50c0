// The state chunk round trips: save, randomise, load gives back the saved
// parameters and queues; a chunk loaded into a fresh instance saves back to
// the same bytes. Only on instances whose editor was never opened, since
// the editor's first opening ends chunk loading by design.
#include <cstdio>
#include <cstring>

#include "host/project.h"
#include "host/torture/torture.h"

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
    check(run, after.currentQueue == before.currentQueue, "current queue %d saved, %d after loading",
          (int)before.currentQueue, (int)after.currentQueue);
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
