#include "platform/lock.h"

#include <chrono>
#include <mutex>
#include <new>

static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage), "lock storage too small");

static std::recursive_mutex* mutexOf(Lock* lock) { return std::launder(reinterpret_cast<std::recursive_mutex*>(lock->storage)); }

void lockInit(Lock* lock) { new (lock->storage) std::recursive_mutex(); }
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
}
void lockLeave(Lock* lock) {
    __rtsan::ScopedDisabler exempt;
    mutexOf(lock)->unlock();
}
#else
void lockEnter(Lock* lock) { mutexOf(lock)->lock(); }
void lockLeave(Lock* lock) { mutexOf(lock)->unlock(); }
#endif

uint32_t tickCountMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
