// How much one hand-over between two threads costs, the way the render's
// main and audio threads pass the turn: each side waits for its turn, does
// nothing, and passes it back. Under Wine every wait that sleeps in a kernel
// object goes through the Wine server; the others wait on an address.
//
// Prints the median of five runs per way of waiting, in microseconds per
// hand-over (scripts/measure/bench-handover.sh adds the context switches).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr int kRounds = 5000;  // each a hand-over there and one back
constexpr int kRuns = 5;

struct Turn {
    volatile LONG owner = 0;  // 0 or 1: whose turn it is
};

// The thread library's mutex and condition variable (winpthreads under MinGW).
struct StdWay {
    std::mutex lock;
    std::condition_variable changed;
    LONG owner = 0;
    void waitFor(LONG me) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return owner == me; });
    }
    void pass(LONG to) {
        {
            std::lock_guard<std::mutex> hold(lock);
            owner = to;
        }
        changed.notify_one();
    }
};

struct SrwWay {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    LONG owner = 0;
    void waitFor(LONG me) {
        AcquireSRWLockExclusive(&lock);
        while (owner != me) SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
        ReleaseSRWLockExclusive(&lock);
    }
    void pass(LONG to) {
        AcquireSRWLockExclusive(&lock);
        owner = to;
        ReleaseSRWLockExclusive(&lock);
        WakeConditionVariable(&changed);
    }
};

struct EventWay {
    HANDLE ready[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    ~EventWay() {
        CloseHandle(ready[0]);
        CloseHandle(ready[1]);
    }
    LONG owner = 0;
    void waitFor(LONG me) {
        while (InterlockedCompareExchange(&owner, me, me) != me) WaitForSingleObject(ready[me], INFINITE);
    }
    void pass(LONG to) {
        InterlockedExchange(&owner, to);
        SetEvent(ready[to]);
    }
};

// WaitOnAddress, after spinning up to spins times (0: sleep at once).
template <int spins>
struct AddressWay {
    Turn turn;
    void waitFor(LONG me) {
        for (int i = 0; i < spins; ++i) {
            if (turn.owner == me) return;
            _mm_pause();
        }
        for (;;) {
            LONG seen = turn.owner;
            if (seen == me) return;
            WaitOnAddress(&turn.owner, &seen, sizeof seen, INFINITE);
        }
    }
    void pass(LONG to) {
        InterlockedExchange(&turn.owner, to);
        WakeByAddressSingle(const_cast<LONG*>(&turn.owner));
    }
};

template <typename Way>
double microsecondsPerHandOver() {
    Way way;
    auto began = std::chrono::steady_clock::now();
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            way.waitFor(1);
            way.pass(0);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        way.pass(1);
        way.waitFor(0);
    }
    other.join();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count() / (2.0 * kRounds);
}

template <typename Way>
void report(const char* name) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(microsecondsPerHandOver<Way>());
    std::sort(runs.begin(), runs.end());
    std::printf("%-40s %8.2f us per hand-over\n", name, runs[kRuns / 2]);
}

}  // namespace

// With a number, only that way (0 to 5), so that a script can count the
// switches of the whole process, the Wine server's answers included.
int main(int argc, char** argv) {
    int only = argc > 1 ? std::atoi(argv[1]) : -1;
    void (*const ways[])(const char*) = {report<StdWay>, report<EventWay>, report<SrwWay>, report<AddressWay<0>>,
                                         report<AddressWay<2000>>, report<AddressWay<20000>>};
    const char* names[] = {"std::mutex + condition_variable", "auto-reset events", "SRWLOCK + CONDITION_VARIABLE",
                           "WaitOnAddress", "spin 2,000 pauses, then WaitOnAddress",
                           "spin 20,000 pauses, then WaitOnAddress"};
    for (int i = 0; i < 6; ++i)
        if (only < 0 || only == i) ways[i](names[i]);
    return 0;
}
