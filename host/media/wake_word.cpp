#include "host/media/wake_word.h"

#include <climits>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#else
#include <chrono>
#include <condition_variable>
#include <mutex>
#endif

namespace {

uint32_t* address(WakeWord* word) { return reinterpret_cast<uint32_t*>(&word->value); }

#if !defined(_WIN32) && !defined(__linux__)
// Elsewhere one lock and condition variable serve every word.
std::mutex& fallbackLock() {
    static std::mutex lock;
    return lock;
}
std::condition_variable& fallbackBell() {
    static std::condition_variable bell;
    return bell;
}
#endif

void sleepOn(WakeWord* word, uint32_t seen, int timeoutMs) {
#if defined(_WIN32)
    WaitOnAddress(address(word), &seen, sizeof seen, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
#elif defined(__linux__)
    timespec limit{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
    syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, seen, timeoutMs < 0 ? nullptr : &limit, nullptr, 0);
#else
    std::unique_lock<std::mutex> hold(fallbackLock());
    auto changed = [&] { return word->value.load() != seen; };
    if (timeoutMs < 0) fallbackBell().wait(hold, changed);
    else fallbackBell().wait_for(hold, std::chrono::milliseconds(timeoutMs), changed);
#endif
}

void wakeAll(WakeWord* word) {
#if defined(_WIN32)
    WakeByAddressAll(address(word));
#elif defined(__linux__)
    syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    (void)word;
    // Taken so that a waiter between its check and its wait cannot miss the notify.
    { std::lock_guard<std::mutex> hold(fallbackLock()); }
    fallbackBell().notify_all();
#endif
}

}  // namespace

// Both sides use sequentially consistent operations: either the bump sees
// the sleeper, or the sleeper sees the bump before it sleeps (and the
// kernel compares the value once more).
void bumpWakeWord(WakeWord* word) {
    word->value.fetch_add(1);
    if (word->sleepers.load() != 0) wakeAll(word);
}

void waitForWakeWord(WakeWord* word, uint32_t seen, int timeoutMs) {
    word->sleepers.fetch_add(1);
    if (word->value.load() == seen) sleepOn(word, seen, timeoutMs);
    word->sleepers.fetch_sub(1);
}

void sleepMilliseconds(int ms) {
    thread_local WakeWord quiet;
    if (ms > 0) sleepOn(&quiet, quiet.value.load(), ms);
}
