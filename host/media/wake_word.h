// A counter that one thread bumps and another sleeps on until it changes:
// a futex on Linux, WaitOnAddress on Windows. Wine serves WaitOnAddress
// inside the process, where its events, semaphores and the thread
// library's condition variables each cost a round trip to the Wine server.
// A waiter sleeps at once: a spin before the sleep only takes the core
// from the partner it waits for when both share one.
#pragma once
#include <atomic>
#include <cstdint>

struct WakeWord {
    std::atomic<uint32_t> value{0};
    std::atomic<uint32_t> sleepers{0};
};

// Any thread; never blocks. Wakes the sleepers, if any.
void bumpWakeWord(WakeWord* word);

// Returns once the value differs from seen, after about timeoutMs (< 0: no
// limit), or spuriously: callers check their condition again.
void waitForWakeWord(WakeWord* word, uint32_t seen, int timeoutMs);

// Sleeps about ms milliseconds on a word of its own that nothing bumps:
// under Wine, Sleep and the thread library's sleeps each cost round trips
// to the Wine server. May return early; callers check the clock again.
void sleepMilliseconds(int ms);
