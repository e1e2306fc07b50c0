/*
 * Treats each Lock's storage as a CRITICAL_SECTION, which its holder may enter again; lockInit
 * comes before the first enter, and each enter needs its own leave.
 */
#include "platform/lock.h"

#include <new>
#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Lock::storage), "lock storage too small");

static CRITICAL_SECTION* section(Lock* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

void lockInit(Lock* lock) { InitializeCriticalSection(section(lock)); }
void lockDelete(Lock* lock) { DeleteCriticalSection(section(lock)); }
void lockEnter(Lock* lock) { EnterCriticalSection(section(lock)); }
void lockLeave(Lock* lock) { LeaveCriticalSection(section(lock)); }
uint32_t tickCountMs() { return GetTickCount(); }
