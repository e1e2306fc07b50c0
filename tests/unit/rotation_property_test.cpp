// What the rotation promises over a long run, whatever the stored values:
// every item comes round with a fair share, none starts twice in a row
// while others of its queue wait, the queues lose and gain nothing, and an
// ID comes at the first item change prepared once the interval has passed:
// the next item is chosen up to 3 s ahead, by the clock as it reads then,
// and during an ID that clock counts from the ID's end (so never two IDs in
// a row unless only IDs can play). Driven through the real scheduler and
// render with sources that say which item each frame is from; rand() is
// seeded, one draw per release as always.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/playback_commands.h"
#include "engine/render.h"
#include "engine/scheduler.h"
#include "playlist/ordering.h"
#include "support/instance_fixture.h"

namespace {

constexpr int kIdCodeBase = 100000;  // left-channel values from here on are ID items
constexpr int32_t kBlock = 128;
constexpr double kRate = 1000;

PluginInstance* openingFor = nullptr;
int failedOpens[2];  // per queue, since the last idle step began

// Paths "n<k>" and "i<k>" open as items of 150 to 549 frames; "x<k>" never opens.
MediaSource* openByName(const char* path) {
    if (path[0] != 'n' && path[0] != 'i') {
        for (int q = 0; q < 2; ++q)
            if (openingFor && find(&openingFor->queues[q], path) >= 0) ++failedOpens[q];
        return nullptr;
    }
    int k = std::atoi(path + 1);
    int code = path[0] == 'i' ? kIdCodeBase + k : k + 1;
    return new FakeSource(code, 150 + (k * 37) % 400, kRate);
}

// Item address -> index, open addressing; built once, read at every check.
struct AddressTable {
    std::vector<Item> keys;
    std::vector<int> values;
    int shift = 0;
};

size_t slotOf(const AddressTable& t, Item item) {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(item)) * 0x9E3779B97F4A7C15ull) >> t.shift);
}

void buildTable(AddressTable* t, const std::vector<Item>& items) {
    int bits = 4;
    while ((size_t(1) << bits) < items.size() * 4) ++bits;
    t->shift = 64 - bits;
    t->keys.assign(size_t(1) << bits, nullptr);
    t->values.assign(size_t(1) << bits, -1);
    for (size_t k = 0; k < items.size(); ++k) {
        size_t s = slotOf(*t, items[k]);
        while (t->keys[s]) s = (s + 1) & (t->keys.size() - 1);
        t->keys[s] = items[k];
        t->values[s] = int(k);
    }
}

// Raw arrays: this runs for every entry at every step, in unoptimised builds too.
int lookUp(const AddressTable& t, Item item) {
    const Item* keys = t.keys.data();
    size_t mask = t.keys.size() - 1;
    for (size_t s = slotOf(t, item); keys[s]; s = (s + 1) & mask)
        if (keys[s] == item) return t.values.data()[s];
    return -1;
}

struct Rotation {
    PluginInstance* inst = nullptr;
    std::vector<Item> items;  // every item, by its index: normal ones, then IDs, then the unopenable
    std::vector<int> stamp;
    AddressTable addresses;
    int checks = 0;

    std::vector<int> starts;  // per left-channel code
    std::vector<int> startOrder;
    int64_t sinceIdEnd = int64_t(1e8 * kRate);  // audible frames after the last ID frame; a new instance reads 1e8 s
    MediaSource* notedPending = nullptr;
    double clockAtPick = 0;  // seconds since the last ID, as the pick of the next item saw them
    bool gaveWay[2] = {false, false};  // that pick found no file of the queue that would open
    int previousCode = 0;
    bool playingId = false;  // the item now heard came from the ID queue
    int judgeFromStart = 0;   // starts before this one are not judged (after a command)
    bool idTimingKnown = true;  // false from a command during an ID until the next ID starts
    double intervalSeconds = 600;
    std::vector<std::string> faults;

    void fault(const std::string& what) {
        if (faults.size() < 8) faults.push_back(what + " at start " + std::to_string(startOrder.size()));
    }
};

std::string itemPath(char kind, int k) { return std::string(1, kind) + std::to_string(k); }

void fill(Rotation* r, int normal, int ids, int unopenable) {
    // Numbered across all items, so that a path names its item's index.
    auto add = [&](int q, char kind) { r->items.push_back(addItem(r->inst, q, itemPath(kind, int(r->items.size())))); };
    for (int k = 0; k < normal; ++k) add(0, 'n');
    for (int k = 0; k < ids; ++k) add(1, 'i');
    for (int k = 0; k < unopenable; ++k) add(k % 2, 'x');
    r->stamp.assign(r->items.size(), 0);
    buildTable(&r->addresses, r->items);
    r->starts.assign(size_t(kIdCodeBase + r->items.size() + 1), 0);
}

// Both queues together hold exactly the items put in, each once.
void checkMultiset(Rotation* r) {
    ++r->checks;
    size_t seen = 0;
    int* stamp = r->stamp.data();
    for (int q = 0; q < 2; ++q) {
        PlayQueue* queue = &r->inst->queues[q];
        const Item* e = entries(queue);
        for (int32_t i = 0, n = count(queue); i < n; ++i) {
            int k = lookUp(r->addresses, e[i]);
            if (k < 0 || stamp[k] == r->checks) {
                r->fault("queues hold an item twice or one not put in");
                return;
            }
            stamp[k] = r->checks;
            ++seen;
        }
    }
    if (seen != r->items.size()) r->fault("queues lost an item");
}

// Items are at least 150 frames long, so a block holds at most one start,
// and the queue the render took it from is currentQueue after the block.
void judgeStart(Rotation* r, int code) {
    PluginInstance* inst = r->inst;
    int32_t normalCount = count(&inst->queues[0]), idCount = count(&inst->queues[1]);
    bool judged = int(r->startOrder.size()) >= r->judgeFromStart;
    bool id = inst->currentQueue.load() == 1;
    if (judged && code == r->previousCode && count(&inst->queues[id ? 1 : 0]) > 1)
        r->fault("item " + std::to_string(code) + " started twice in a row");
    if (judged && r->idTimingKnown && normalCount > 0 && idCount > 0) {
        double elapsed = r->clockAtPick;
        bool due = elapsed >= r->intervalSeconds;
        bool nearTheBound = std::fabs(elapsed - r->intervalSeconds) < 0.01;
        bool gaveWay = r->gaveWay[due ? 1 : 0];  // the other queue's item plays instead
        if (!nearTheBound && id != due && !gaveWay)
            r->fault(std::string(id ? "an ID" : "a normal item") + " was chosen " + std::to_string(elapsed) +
                     " s after the last ID, interval " + std::to_string(r->intervalSeconds) + " s");
    }
    if (judged && normalCount == 0 && !id) r->fault("a normal item came with the normal queue empty");
    ++r->starts[size_t(code)];
    r->startOrder.push_back(code);
    r->previousCode = code;
    r->playingId = id;
    if (id) r->idTimingKnown = true;
}

void scanBlock(Rotation* r, const float* left, const float* right) {
    for (int32_t j = 0; j < kBlock; ++j) {
        int code = int(left[j]);
        if (code == 0) continue;  // silence moves no ID clock
        if (right[j] == 0) judgeStart(r, code);
        if (r->playingId) r->sinceIdEnd = 0;
        else ++r->sinceIdEnd;
    }
}

// A new pending source is a pick: what the clock read then decides the
// start it prepares. While an ID plays the clock counts from its end.
void notePick(Rotation* r) {
    MediaSource* pending = r->inst->pendingSource.load();
    if (!pending || pending == r->notedPending) return;
    r->notedPending = pending;
    bool idPlaying = r->inst->currentSource.load() && r->playingId;
    r->clockAtPick = idPlaying ? 0 : double(r->sinceIdEnd) / kRate;
    for (int q = 0; q < 2; ++q) r->gaveWay[q] = failedOpens[q] > 0;
}

// Idle step, check, one block; until `startsWanted` items have started. An
// idle step can change the queues only with a retired item to put back or
// with nothing prepared; the queues are checked after every such step and
// after every command.
void playUntil(Rotation* r, size_t startsWanted, int maxBlocks, void (*between)(Rotation*, int) = nullptr) {
    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = {left.data(), right.data()};
    AEffect* e = &r->inst->effect;
    for (int block = 0; block < maxBlocks && r->startOrder.size() < startsWanted && r->faults.empty(); ++block) {
        bool mayChange = r->inst->finishedSource.load() || !r->inst->pendingSource.load();
        failedOpens[0] = failedOpens[1] = 0;
        e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
        notePick(r);
        if (mayChange) checkMultiset(r);
        if (between) {
            failedOpens[0] = failedOpens[1] = 0;
            between(r, block);
            notePick(r);
            checkMultiset(r);
        }
        processReplacing(e, nullptr, outs, kBlock);
        if (!r->inst->pendingSource.load()) r->notedPending = nullptr;
        scanBlock(r, left.data(), right.data());
    }
}

double percentToNorm(double percent) { return percent / 100; }
double minutesToNorm(double minutes) { return (minutes - 0.5) / 1199.5; }

// What a stored value acts as, worked out here independently of the plug-in:
// a value that is not a number acts as the default, an interval below half
// a minute as half a minute, every other value as it is (a spread below 0
// puts items back at the end, as 0 does).
double actingPercent(double percent) {
    if (!std::isfinite(percent)) return 50;
    return percent < 0 ? 0 : percent;
}
double actingMinutes(double minutes) {
    if (!std::isfinite(minutes)) return 10;
    return minutes < 0.5 ? 0.5 : minutes;
}

class RotationProperty : public InstanceAt1kHz {
protected:
    void SetUp() override {
        InstanceAt1kHz::SetUp();
        hostApi.createSource = openByName;
        openingFor = inst;
    }
    Rotation start(int normal, int ids, int unopenable, double percent, double minutes, unsigned seed) {
        std::srand(seed);
        Rotation r;
        r.inst = inst;
        fill(&r, normal, ids, unopenable);
        inst->paramValues[kParamRandomIndex] = percentToNorm(percent);
        inst->paramValues[kParamIntervalIndex] = minutesToNorm(minutes);
        r.intervalSeconds = actingMinutes(minutes) * 60;
        return r;
    }
    static constexpr int kParamRandomIndex = 3, kParamIntervalIndex = 2;
};

// Every item of a queue started, with a share of the queue's starts within
// a factor of 4 either way of 1/n: a wide margin, since with a large spread
// an item put back near the end takes up to n ln n starts to come round.
void expectFairShares(const Rotation& r, int first, int n, int codeBase, const std::string& what) {
    int64_t total = 0;
    for (int k = 0; k < n; ++k) total += r.starts[size_t(codeBase + k)];
    double fair = double(total) / n;
    int starved = 0, hogging = 0, worst = -1;
    for (int k = 0; k < n; ++k) {
        int s = r.starts[size_t(codeBase + k)];
        if (s < fair / 4) ++starved, worst = first + k;
        if (s > fair * 4) ++hogging;
    }
    EXPECT_EQ(starved, 0) << what << ": " << starved << " items below a quarter of their share of " << fair
                          << " starts, e.g. item " << worst;
    EXPECT_EQ(hogging, 0) << what << ": " << hogging << " items above four times their share";
}

}  // namespace

TEST_F(RotationProperty, EveryItemComesRoundForEveryQueueLengthAndSpread) {
    struct Case {
        int normal, ids;
        double percent;
    } cases[] = {
        {1, 0, 50},   {2, 0, 100},  {3, 1, 100},  {5, 0, 50},    {5, 2, 100},  {5, 0, 1},
        {17, 3, 50},  {17, 0, 0},   {100, 5, 100}, {100, 5, 25}, {1000, 3, 50}, {1000, 0, 100},
        {1000, 0, 0},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Rotation r = start(c.normal, c.ids, 0, c.percent, 0.5, seed++);
        // Without a spread the order is a plain round: three rounds show it.
        size_t wanted = size_t(std::max(2000, (c.percent > 0 ? 30 : 3) * c.normal));
        playUntil(&r, wanted, int(wanted) * 6);
        std::string what = std::to_string(c.normal) + "+" + std::to_string(c.ids) + " items, random " +
                           std::to_string(c.percent);
        ASSERT_TRUE(r.faults.empty()) << what << ": " << r.faults[0];
        ASSERT_EQ(r.startOrder.size(), wanted) << what;
        expectFairShares(r, 0, c.normal, 1, what);
        if (c.ids > 0) expectFairShares(r, c.normal, c.ids, kIdCodeBase + c.normal, what + " (IDs)");
    }
}

// Stored values far outside the range, and not numbers at all: the queues
// keep their items and the ID rules hold. Up to 150 % every item comes
// round fairly; a far larger spread puts each played item back right
// behind the one that plays next, as its formula says, so two items take
// nearly every turn.
TEST_F(RotationProperty, HostileStoredValuesStillRotate) {
    struct Case {
        double percent, minutes;
    } cases[] = {
        {-1e9, 0.5},     {-INFINITY, 0.5}, {1e30, 0.5},   {NAN, 0.5},  {INFINITY, 0.5}, {-1, 0.5},
        {150, 0.5},      {50, NAN},        {100, INFINITY}, {0, -INFINITY}, {50, -1e30}, {50, 1e30},
        {50, 0},         {50, 2000},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        for (int normal : {5, 60}) {
            TearDown();
            SetUp();
            Rotation r = start(normal, 3, 0, c.percent, c.minutes, seed++);
            size_t wanted = 1500;
            playUntil(&r, wanted, int(wanted) * 6);
            std::string what = std::to_string(normal) + " items, random " + std::to_string(c.percent) + " %, IDint " +
                               std::to_string(c.minutes) + " min (acting as " +
                               std::to_string(actingPercent(c.percent)) + " %)";
            ASSERT_TRUE(r.faults.empty()) << what << ": " << r.faults[0];
            ASSERT_EQ(r.startOrder.size(), wanted) << what;
            if (actingPercent(c.percent) <= 150) {
                expectFairShares(r, 0, normal, 1, what);
            } else {
                std::vector<int> normalStarts(r.starts.begin() + 1, r.starts.begin() + 1 + normal);
                std::sort(normalStarts.rbegin(), normalStarts.rend());
                int total = 0;
                for (int s : normalStarts) total += s;
                EXPECT_GT(normalStarts[0] + normalStarts[1], total * 9 / 10) << what;
            }
            EXPECT_TRUE(std::isfinite(inst->secondsSinceId.load()));
        }
    }
}

// A file that will not open loses its turn: the others go on round.
TEST_F(RotationProperty, UnopenableFilesNeitherStopTheRotationNorLeaveIt) {
    for (int unopenable : {1, 40, 200}) {
        TearDown();
        SetUp();
        Rotation r = start(20, 2, unopenable, 50, 0.5, 7);
        playUntil(&r, 1500, 1500 * 8);
        ASSERT_TRUE(r.faults.empty()) << unopenable << ": " << r.faults[0];
        ASSERT_EQ(r.startOrder.size(), 1500u) << unopenable;
        expectFairShares(r, 0, 20, 1, std::to_string(unopenable) + " unopenable");
    }
}

// Commands at random moments during playback: the queues keep exactly their
// items (removal aside, which is not among them), every item still comes,
// and the rules hold again once the start a command may force has passed.
TEST_F(RotationProperty, CommandsDuringPlaybackKeepTheItemsAndTheRules) {
    Rotation r = start(60, 6, 0, 50, 0.5, 42);
    auto between = [](Rotation* rot, int block) {
        uint32_t draw = uint32_t(std::rand());
        if (block % 5 != 0 || draw % 3 != 0) return;
        PluginInstance* inst = rot->inst;
        bool idPlaying = inst->currentQueue.load() == 1 || inst->pendingQueue.load() == 1;
        std::vector<Item> selected;
        for (int n = 1 + int(draw / 7 % 3); n > 0; --n) selected.push_back(rot->items[size_t(std::rand()) % rot->items.size()]);
        const int32_t commands[] = {kCmdPlayNext, kCmdProlong, kCmdSetTypeId, kCmdSetTypeNormal};
        switch (draw / 3 % 7) {
        case 0: skipCurrent(inst); break;
        case 1: reorderQueues(inst, Reorder::Shuffle); break;
        case 2: reorderQueues(inst, Reorder::ByPath); break;
        default:
            applySelectionCommand(inst, commands[draw / 21 % 4], selected.data(), int32_t(selected.size()));
        }
        rot->judgeFromStart = int(rot->startOrder.size()) + 2;
        if (idPlaying || rot->playingId) rot->idTimingKnown = false;
    };
    playUntil(&r, 4000, 4000 * 6, between);
    ASSERT_TRUE(r.faults.empty()) << r.faults[0];
    ASSERT_EQ(r.startOrder.size(), 4000u);
    for (size_t k = 0; k < r.items.size(); ++k) {
        int code = k < 60 ? int(k) + 1 : kIdCodeBase + int(k);  // codes follow the path, not the queue
        EXPECT_GT(r.starts[size_t(code)], 0) << "item " << k << " never started";
    }
}
