#include "platform/lock.h"

#include <chrono>
#include <mutex>
#include <new>

static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage), "lock storage too small");

static std::recursive_mutex* mutexOf(Lock* lock) { return std::launder(reinterpret_cast<std::recursive_mutex*>(lock->storage)); }

void lockInit(Lock* lock) { new (lock->storage) std::recursive_mutex(); }
void lockDelete(Lock* lock) { mutexOf(lock)->~recursive_mutex(); }
void lockEnter(Lock* lock) { mutexOf(lock)->lock(); }
void lockLeave(Lock* lock) { mutexOf(lock)->unlock(); }

uint32_t tickCountMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
