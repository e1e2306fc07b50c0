// Re-entrant lock and tick count: the only operating-system services the
// portable logic needs. Win32 builds use a critical section, native builds a
// recursive mutex, so the same engine code is tested with sanitizers.
#pragma once
#include <cstdint>

struct Lock {
    alignas(16) unsigned char storage[64];
};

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
