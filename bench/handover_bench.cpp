// How much one hand-over between two threads costs, the way the render's
// main and audio threads pass the turn: each side waits for its turn, does
// nothing, and passes it back. Under Wine every wait that sleeps in a kernel
// object goes through the Wine server; the others wait on an address.
//
// Prints the median of five runs per way of waiting, in microseconds per
// hand-over, and the context switches of both threads per hand-over.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr int kRounds = 5000;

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

// The calling thread's context switches, voluntary and not, as Linux counts
// them (Wine shows /proc as part of drive Z:); -1 elsewhere.
int64_t threadContextSwitches() {
    FILE* f = std::fopen("Z:\\proc\\thread-self\\status", "r");
    if (!f) return -1;
    char line[256];
    int64_t total = 0;
    while (std::fgets(line, sizeof line, f)) {
        long long n;
        if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
            std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
            total += n;
    }
    std::fclose(f);
    return total;
}

struct Result {
    double microseconds;
    double switches;
};

// Both threads count their own switches over their rounds.
template <typename Way>
Result runOnce() {
    Way way;
    std::atomic<int64_t> otherSwitches{0};
    auto began = std::chrono::steady_clock::now();
    std::thread other([&] {
        int64_t before = threadContextSwitches();
        for (int i = 0; i < kRounds; ++i) {
            way.waitFor(1);
            way.pass(0);
        }
        otherSwitches = threadContextSwitches() - before;
    });
    int64_t before = threadContextSwitches();
    for (int i = 0; i < kRounds; ++i) {
        way.pass(1);
        way.waitFor(0);
    }
    int64_t mine = threadContextSwitches() - before;
    other.join();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
    return {us / (2.0 * kRounds), double(mine + otherSwitches) / (2.0 * kRounds)};
}

template <typename Way>
void report(const char* name) {
    std::vector<Result> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(runOnce<Way>());
    std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.microseconds < b.microseconds; });
    std::printf("%-40s %8.2f us per hand-over, %5.2f context switches\n", name, runs[2].microseconds, runs[2].switches);
}

}  // namespace

int main() {
    report<StdWay>("std::mutex + condition_variable");
    report<EventWay>("auto-reset events");
    report<SrwWay>("SRWLOCK + CONDITION_VARIABLE");
    report<AddressWay<0>>("WaitOnAddress");
    report<AddressWay<2000>>("spin 2,000 pauses, then WaitOnAddress");
    report<AddressWay<20000>>("spin 20,000 pauses, then WaitOnAddress");
    return 0;
}
