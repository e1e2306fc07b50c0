// torture: the stand-in host at its worst, seeded so that a run repeats.
// Each section drives fresh instances of the plug-in DLL through one kind
// of abuse and counts its checks; the contract checks (contract_checks.h)
// stay on throughout, so any misuse of a media source ends the run.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/plugin/plugin_loader.h"

struct TortureRun {
    uint32_t seed = 0;
    bool quick = false;
    std::mt19937 rng;
    PluginLibrary library;
    std::string folder;               // the run's media files
    std::vector<std::string> normal;  // items of 0.5 to 3 s
    std::vector<std::string> ids;
    const char* section = "";
    int64_t checks = 0, failures = 0;                // whole run
    int64_t sectionChecks = 0, sectionFailures = 0;  // current section
};

// Counts a check; a failed one is printed (the first few per section).
bool check(TortureRun* run, bool ok, const char* format, ...) __attribute__((format(printf, 3, 4)));

int32_t randomInt(TortureRun* run, int32_t low, int32_t high);  // low..high inclusive
double randomUnit(TortureRun* run);                             // [0, 1)

// main with the host's callback and effOpen; null (with a failed check) when refused.
AEffect* openInstance(TortureRun* run);
// effClose, then no tracked source may be alive unless other instances are.
void closeInstance(TortureRun* run, AEffect* effect);

// A chunk with Play on, these queues and random settings that keep items
// short in the ID rotation (interval 0.5 to 2 minutes).
void loadQueues(TortureRun* run, AEffect* effect, const std::vector<std::string>& normal,
                const std::vector<std::string>& ids);

// Frames after the outputs that the plug-in must leave alone.
constexpr int32_t kGuardFrames = 16;
constexpr float kGuardValue = -1234.5f;

// One processReplacing of `frames` into outputs with guard frames behind
// them, inside the render contract at the announced rate; checks that the
// outputs are finite and not subnormal and the guards untouched. False when
// a check failed.
bool renderChecked(TortureRun* run, AEffect* effect, int32_t frames, float announcedRate, std::vector<float>* left,
                   std::vector<float>* right);

// A display text read into a buffer far larger than its 9-byte bound: true
// when the text ends within 9 bytes and nothing beyond was written.
bool guardedText(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, float opt, std::string* text);

void tortureLifecycle(TortureRun* run);
void tortureDispatcher(TortureRun* run);
void tortureParameters(TortureRun* run);
void tortureProcessing(TortureRun* run);
void tortureAutomation(TortureRun* run);
bool tortureEditor(TortureRun* run);  // false when there is no display to open it on
void tortureState(TortureRun* run);
void tortureRotation(TortureRun* run);  // every item plays with the values stored before
