// Every opcode a host could send, with nothing in its arguments, and texts
// of every kind for effCanDo: the plug-in answers and carries on.
#include <cstdio>
#include <cstring>

#include "host/torture/torture.h"

namespace {

constexpr int32_t kFirstOpcode = -1000, kLastOpcode = 2000;
constexpr VstIntPtr kCanDoYes = (VstIntPtr)0xbeef0000u;
constexpr int kRandomTexts = 200;

// effClose ends the instance, so the sweep leaves it to the caller.
int32_t sweepOpcodes(AEffect* effect) {
    int32_t sent = 0;
    for (int32_t opcode = kFirstOpcode; opcode <= kLastOpcode; ++opcode) {
        if (opcode == effClose) continue;
        dispatch(effect, opcode, 0, 0, nullptr, 0.0f);
        ++sent;
    }
    return sent;
}

// The instance still answers as a working one.
void checkStillWorks(TortureRun* run, AEffect* effect, const char* which) {
    std::vector<uint8_t> chunk = getChunk(effect);
    check(run, chunk.size() >= 36, "%s: effGetChunk gives %d bytes after the sweep", which, (int)chunk.size());
    check(run, effectText(effect, effGetEffectName) == "Sembrolinator", "%s: effect name lost after the sweep", which);
    std::vector<float> left, right;
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    for (int i = 0; i < 4; ++i) {
        dispatch(effect, effIdle);
        renderChecked(run, effect, 512, 44100.0f, &left, &right);
    }
}

void checkCanDo(TortureRun* run, AEffect* effect) {
    auto ask = [&](const char* text) { return dispatch(effect, effCanDo, 0, 0, const_cast<char*>(text)); };
    check(run, ask("hasBrintuExtensions") == kCanDoYes, "effCanDo hasBrintuExtensions is not answered");
    check(run, ask("") == 0, "effCanDo with an empty text answers yes");
    std::string seventy(70, 'x');
    std::memcpy(&seventy[0], "hasBrintuExtensions", 19);  // a known text with a long tail is still unknown
    check(run, ask(seventy.c_str()) == 0, "effCanDo with a 70-character text answers yes");
    check(run, ask(nullptr) == 0, "effCanDo with a null text answers yes");
    for (int i = 0; i < kRandomTexts; ++i) {
        std::string bytes(size_t(randomInt(run, 1, 300)), '\0');
        for (char& c : bytes) c = char(randomInt(run, 1, 255));
        check(run, ask(bytes.c_str()) == 0, "effCanDo with %d random bytes answers yes", (int)bytes.size());
    }
}

// A host error, not a request: neither chunk opcode may go through a null pointer.
void checkNullChunks(TortureRun* run, AEffect* effect) {
    std::vector<uint8_t> before = getChunk(effect);
    for (int32_t index : {0, 1}) {
        check(run, dispatch(effect, effGetChunk, index, 0, nullptr) == 0, "effGetChunk with a null ptr answers non-zero");
        check(run, dispatch(effect, effSetChunk, index, 100, nullptr) == 0, "effSetChunk with a null ptr answers non-zero");
    }
    check(run, getChunk(effect) == before, "a null effSetChunk changed the state");
}

}  // namespace

void tortureDispatcher(TortureRun* run) {
    int32_t sent = 0;
    AEffect* fresh = openInstance(run);  // empty queues, no sample rate
    if (fresh) {
        checkNullChunks(run, fresh);
        checkCanDo(run, fresh);
        sent += sweepOpcodes(fresh);
        checkStillWorks(run, fresh, "fresh instance");
        closeInstance(run, fresh);
    }
    AEffect* playing = openInstance(run);
    if (playing) {
        loadQueues(run, playing, run->normal, run->ids);
        checkNullChunks(run, playing);
        std::vector<float> left, right;
        dispatch(playing, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        for (int i = 0; i < 8; ++i) {
            dispatch(playing, effIdle);
            renderChecked(run, playing, 1024, 48000.0f, &left, &right);
        }
        sent += sweepOpcodes(playing);
        checkStillWorks(run, playing, "playing instance");
        closeInstance(run, playing);
    }
    std::printf("torture: dispatcher: opcodes %d..%d with zero arguments on two instances (%d calls), %d effCanDo texts\n",
                (int)kFirstOpcode, (int)kLastOpcode, (int)sent, kRandomTexts + 4);
}
