/*
 * Builds a std::recursive_mutex inside the raw storage of each Lock, so lockInit must run before
 * the first lockEnter and lockDelete after the last lockLeave. With lock timing on, entering and
 * leaving also measure how long the outermost hold lasts.
 */
#include "platform/lock.h"

#include <chrono>
#include <mutex>
#include <new>

static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage), "lock storage too small");

static std::recursive_mutex* mutexOf(Lock* lock) { return std::launder(reinterpret_cast<std::recursive_mutex*>(lock->storage)); }

#ifdef SEMBRO_LOCK_TIMING
thread_local bool lockTimingIgnored;

static int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs after the mutex is taken, so the mutex guards depth and enteredNs. Entering twice takes
// depth from 0 to 2 and stamps the time only once.
static void noteEntered(Lock* lock) {
    if (lock->depth++ == 0) lock->enteredNs = nowNs();
}

static void noteLeaving(Lock* lock) {
    // depth goes down even for an ignored thread, or the next outermost hold would not be stamped.
    if (--lock->depth != 0 || lockTimingIgnored) return;
    int64_t held = nowNs() - lock->enteredNs;
    if (held > lock->longestNs.load()) lock->longestNs.store(held);
}
#else
static void noteEntered(Lock*) {}
static void noteLeaving(Lock*) {}
#endif

void lockInit(Lock* lock) {
    new (lock->storage) std::recursive_mutex();
#ifdef SEMBRO_LOCK_TIMING
    lock->depth = 0;
    lock->enteredNs = 0;
    new (&lock->longestNs) std::atomic<int64_t>(0);
#endif
}
void lockDelete(Lock* lock) { mutexOf(lock)->~recursive_mutex(); }
#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define SEMBRO_EXEMPT_LOCKS 1
#endif
#endif

#ifdef SEMBRO_EXEMPT_LOCKS
#include <sanitizer/rtsan_interface.h>
// renderLock and switchLock are the render's prescribed locks: the only
// blocking calls the real-time gate lets through.
void lockEnter(Lock* lock) {
    __rtsan::ScopedDisabler exempt;
    mutexOf(lock)->lock();
    noteEntered(lock);
}
void lockLeave(Lock* lock) {
    __rtsan::ScopedDisabler exempt;
    noteLeaving(lock);
    mutexOf(lock)->unlock();
}
#else
void lockEnter(Lock* lock) {
    mutexOf(lock)->lock();
    noteEntered(lock);
}
void lockLeave(Lock* lock) {
    // Must come before the unlock, while this thread still owns the timing fields.
    noteLeaving(lock);
    mutexOf(lock)->unlock();
}
#endif

uint32_t tickCountMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
