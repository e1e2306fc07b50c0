// Re-entrant lock and tick count: the only operating-system services the
// portable logic needs. Win32 builds use a critical section, native builds a
// recursive mutex, so the same engine code is tested with sanitizers.
#pragma once
#include <cstdint>
#ifdef SEMBRO_LOCK_TIMING
#include <atomic>
#endif

struct Lock {
    alignas(16) unsigned char storage[64];
#ifdef SEMBRO_LOCK_TIMING
    int32_t depth;           // nesting of the holding thread
    int64_t enteredNs;       // when the outermost hold began
    std::atomic<int64_t> longestNs;  // longest outermost hold by a timed thread
#endif
};

#ifdef SEMBRO_LOCK_TIMING
// Holds by a thread that sets this are not counted (the audio thread holds
// renderLock for whole blocks by design).
extern thread_local bool lockTimingIgnored;
#endif

void lockInit(Lock* lock);
void lockDelete(Lock* lock);
void lockEnter(Lock* lock);
void lockLeave(Lock* lock);

// Milliseconds since system start; wraps like GetTickCount.
uint32_t tickCountMs();

// Holds a lock for one scope.
struct LockGuard {
    Lock* lock;
    explicit LockGuard(Lock* l) : lock(l) { lockEnter(lock); }
    ~LockGuard() { lockLeave(lock); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
};
