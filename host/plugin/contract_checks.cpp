/*
 * Checks how a plug-in uses its media sources against what the host is doing at that moment.
 * beginRenderContract and endRenderContract bracket a render, and between them checkReadRequest
 * and noteFramesServed keep account of the frames read. Breaches found here go through
 * reportContractBreach, which calls the handler or ends the program. The render state is kept per
 * thread, while the switch, the handler and the instance count are shared.
 */
#include "host/plugin/contract_checks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/console_text.h"
#include "host/plugin/tracked_source.h"

namespace {

std::atomic<bool> checking{false};
std::atomic<ContractBreachFn> breachHandler{nullptr};
std::atomic<int32_t> openInstances{0};

struct RenderContext {
    bool inRender = false;
    int32_t frames = 0;
    int32_t served = 0;
    float rate = 0.0f;
};
// One per thread, so a read from a thread other than the rendering one finds inRender false and
// counts as outside the render.
thread_local RenderContext render;
thread_local bool audioThread = false;

// The attribute lets the compiler check the arguments against the format string.
bool breach(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Always returns false, so a check can report and refuse in one statement. Text beyond 255
// characters is cut off.
bool breach(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reportContractBreach(text);
    return false;
}

bool reservedBytesZero(const SourceBlock* request) {
    for (uint8_t b : request->reserved)
        if (b) return false;
    return true;
}

}  // namespace

void startContractChecks() { checking.store(true); }

bool contractChecksOn() { return checking.load(); }

void setContractBreachHandler(ContractBreachFn handler) { breachHandler.store(handler); }

void reportContractBreach(const char* what) {
    ContractBreachFn handler = breachHandler.load();
    if (handler) {
        handler(what);
        return;
    }
    printTextf(stderr, "standin-host: the plug-in broke the host contract: %s\n", what);
    // Flushed by hand because std::_Exit need not write out buffered output.
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(kContractBreachExitCode);  // from any thread, without running the plug-in's static destructors
}

void markAudioThread() { audioThread = true; }

bool onAudioThread() { return audioThread; }

void beginRenderContract(int32_t sampleFrames, float announcedRate) {
    render = RenderContext{true, sampleFrames, 0, announcedRate};
}

void endRenderContract() { render = RenderContext{}; }

bool checkReadRequest(const SourceBlock* request) {
    // With checking off, only a null request is refused.
    if (!checking.load()) return request != nullptr;
    if (!request) return breach("readBlock with a null block");
    if (!render.inRender) return breach("readBlock outside processReplacing");
    if (request->channels != 2) return breach("readBlock with channels %d instead of 2", (int)request->channels);
    if (!reservedBytesZero(request)) return breach("readBlock with non-zero bytes in 32..63 of the block");
    if (!request->samples) return breach("readBlock with a null samples buffer");
    // Compared exactly, against the float widened to double. At a rate of 44100.1 the request must
    // carry 44100.1015625, the nearest float.
    if (request->rate != double(render.rate))
        return breach("readBlock at rate %g while the announced sample rate is %g", request->rate, double(render.rate));
    // In a 512-frame block with 200 already served, 312 are left, so a request for 400 is a
    // breach.
    int32_t left = render.frames - render.served;
    if (request->framesWanted < 0) return breach("readBlock wants %d frames", (int)request->framesWanted);
    if (request->framesWanted > left)
        return breach("readBlock wants %d frames with %d left of a %d-frame block", (int)request->framesWanted, (int)left,
                      (int)render.frames);
    return true;
}

void noteFramesServed(int32_t frames) {
    // Zero or negative counts are ignored, so they cannot enlarge what is left.
    if (frames > 0) render.served += frames;
}

bool checkDestroyPlace() {
    if (!checking.load()) return true;
    if (audioThread) return breach("destroy on the audio thread");
    if (render.inRender) return breach("destroy inside processReplacing");
    return true;
}

void noteInstanceCreated() { openInstances.fetch_add(1); }

void noteInstanceClosed() {
    // fetch_sub returns the count before the change, so 1 is taken off again: closing the only
    // instance gives 0 and triggers the check for sources still alive.
    int32_t open = openInstances.fetch_sub(1) - 1;
    int32_t alive = liveTrackedSourceCount();
    if (checking.load() && open <= 0 && alive > 0) breach("%d media source(s) still alive after the last effClose", (int)alive);
}

int32_t openInstanceCount() { return openInstances.load(); }

void releaseSourceTombstones() { releaseTrackedTombstones(); }
