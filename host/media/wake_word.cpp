/*
 * Lets a thread sleep until another changes a 32-bit counter, using the system's wait on a value
 * where there is one. A waiter spins first, then registers in sleepers and checks the value again
 * before it sleeps. The bump changes the value before it looks at sleepers, and so skips the
 * system call when nobody is registered. Callers should read the counter before they test their
 * own condition, or a bump in between goes unnoticed.
 */
#include "host/media/wake_word.h"

#include <chrono>
#include <climits>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
static void cpuRelax() { _mm_pause(); }
#else
static void cpuRelax() {}
#endif

namespace {

// The system calls want a plain 32-bit address, so this relies on the atomic having the layout of
// a bare uint32_t.
uint32_t* address(WakeWord* word) { return reinterpret_cast<uint32_t*>(&word->value); }

void sleepOn(WakeWord* word, uint32_t seen, int timeoutMs) {
#if defined(_WIN32)
    WaitOnAddress(address(word), &seen, sizeof seen, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
#elif defined(__linux__)
    // 1500 ms becomes 1 s and 500,000,000 ns.
    timespec limit{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
    syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, seen, timeoutMs < 0 ? nullptr : &limit, nullptr, 0);
#else
    (void)seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 0 || timeoutMs > 1 ? 1 : timeoutMs));
#endif
}

void wakeAll(WakeWord* word) {
#if defined(_WIN32)
    WakeByAddressAll(address(word));
#elif defined(__linux__)
    syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    (void)word;
#endif
}

bool spinWhileSeen(WakeWord* word, uint32_t seen, int spinMicroseconds) {
    if (spinMicroseconds <= 0) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicroseconds);
    for (;;) {
        // The clock is read only once per 64 checks, so the value is polled more closely.
        for (int i = 0; i < 64; ++i) {
            if (word->value.load(std::memory_order_acquire) != seen) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

}  // namespace

// Both sides use sequentially consistent operations: either the bump sees
// the sleeper, or the sleeper sees the bump before it sleeps (and the
// kernel compares the value once more).
void bumpWakeWord(WakeWord* word) {
    word->value.fetch_add(1);
    if (word->sleepers.load() != 0) wakeAll(word);
}

void waitForWakeWord(WakeWord* word, uint32_t seen, int spinMicroseconds, int timeoutMs) {
    if (spinWhileSeen(word, seen, spinMicroseconds)) return;
    word->sleepers.fetch_add(1);
    if (word->value.load() == seen) sleepOn(word, seen, timeoutMs);
    word->sleepers.fetch_sub(1);
}
