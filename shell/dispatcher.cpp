// The host's single entry for everything but parameters and audio: one flat
// switch, each case checking what it reads; unknown opcodes answer 0.
#include "shell/dispatcher.h"

#include <cstdio>
#include <cstring>

#include "engine/instance.h"
#include "engine/scheduler.h"
#include "shell/entry.h"
#include "shell/params.h"
#include "shell/state_chunk.h"

// The cast gives the constant the signed type of index; the value exceeds INT32_MAX, so both sides
// of the comparison are negative numbers with the same bits.
constexpr int32_t kVendorParamRange = (int32_t)0xdeadbef0;
constexpr int32_t kVendorValueDisplay = 7;
constexpr VstIntPtr kVendorAnswered = 0xbeef;
// Widened from an unsigned literal, so a 64-bit VstIntPtr gets zeros, not sign bits, in its upper
// half.
constexpr VstIntPtr kCanDoYes = (VstIntPtr)0xbeef0000u;
constexpr int kNameBytes = 32;  // effect, vendor and product names

// Cuts a longer name to 31 characters plus the NUL; a null ptr is ignored.
static void copyName(void* ptr, const char* name) {
    if (ptr) std::snprintf(static_cast<char*>(ptr), kNameBytes, "%s", name);
}

// Tests the full width before any narrowing: 0x100000000 would become parameter 0 once cast to
// int32_t.
static bool validParam(VstIntPtr number) { return number >= 0 && number < kParamCount; }

// Writes through ptr unchecked, so the caller must have ruled out null. A result of 0 means the
// request or the parameter number is unknown.
static VstIntPtr vendorSpecific(int32_t index, VstIntPtr value, void* ptr, float opt) {
    if (index == kVendorParamRange) {
        if (!validParam(value)) return 0;
        double range[2] = {0.0, 1.0};
        std::memcpy(ptr, range, sizeof range);  // two doubles, maybe unaligned
        return kVendorAnswered;
    }
    // Formats the value passed in opt, not the stored one, so the host can get the text for 0.5
    // without setting the parameter to it.
    if (index == kVendorValueDisplay) {
        char* text = static_cast<char*>(ptr);
        if (!validParam(value)) {
            text[0] = 0;
            return 0;
        }
        formatParam(static_cast<int32_t>(value), opt, text);
        return kVendorAnswered;
    }
    return 0;
}

static VstIntPtr canDo(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "hasBrintuExtensions") == 0 || std::strcmp(text, "hasBrintuViewAsConfig") == 0) return kCanDoYes;
    return 0;
}

static void setSampleRate(PluginInstance* inst, float rate) {
    LockGuard hold(&inst->renderLock);
    inst->sampleRate = rate;
    requestRefresh(inst, kRefreshStatus);  // nested: the lock is re-entrant
}

// The empty critical section is the wait: entering blocks until the current holder of renderLock
// leaves. Nothing is held on return, so a later block can still start.
static void waitForBlockEnd(PluginInstance* inst) {
    lockEnter(&inst->renderLock);
    lockLeave(&inst->renderLock);
}

VstIntPtr dispatcher(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // May be null, hence the inst test in the cases that use the instance; names, category and
    // canDo answer without one.
    PluginInstance* inst = instanceOf(effect);
    switch (opcode) {
    case effOpen:
        effectOpen(effect);
        return 0;
    case effClose:
        // The AEffect is a member of the instance, so effect must not be used after this call.
        if (inst) destroyInstance(inst);
        return 0;
    case effGetParamLabel:
        if (ptr) copyParamLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (inst && ptr) {
            char* text = static_cast<char*>(ptr);
            // An index out of range gives an empty string, so the host never shows stale text.
            if (index >= 0 && index < kParamCount) formatParam(index, inst->paramValues[index], text);
            else text[0] = 0;
        }
        return 0;
    case effGetParamName:
        if (ptr) copyParamName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        if (inst) setSampleRate(inst, opt);
        return 0;
    case effMainsChanged:
        // Only switching off (value 0) waits; switching on needs no work here.
        if (inst && value == 0) waitForBlockEnd(inst);
        return 0;
    case effEditOpen:
        return inst ? editorOpen(effect, ptr) : 0;
    case effEditClose:
        if (inst) editorClose(effect);
        return 0;
    case effGetChunk:
        // A host error (null ptr) must not make us write through it.
        if (!inst || !ptr) return 0;
        // The result is the size in bytes, and the address goes out through ptr. The bytes stay in
        // the instance's chunkBuffer, which the next build reuses, so the host must not free them.
        return buildStateChunk(inst, static_cast<void**>(ptr));
    case effSetChunk:
        // Here value is the chunk's length in bytes; zero or less loads as an empty chunk, which
        // still clears both queues if chunks are accepted.
        if (inst && ptr) loadStateChunk(inst, ptr, value);
        return 0;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetEffectName:
        copyName(ptr, "Sembrolinator");
        return 0;
    case effGetVendorString:
        copyName(ptr, "Brintu");
        return 0;
    case effGetProductString:
        copyName(ptr, "Sembrolinator");
        return 0;
    case effVendorSpecific:
        // This null test is the one vendorSpecific relies on.
        return inst && ptr ? vendorSpecific(index, value, ptr, opt) : 0;
    case effCanDo:
        return canDo(static_cast<const char*>(ptr));
    case effIdle:
        if (!inst) return 0;
        schedulerStep(inst, true);
        // Answering 1 asks the host to keep sending idle calls, which effectOpen first requested.
        return 1;
    default:
        return 0;
    }
}
