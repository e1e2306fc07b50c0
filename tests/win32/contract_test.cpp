// The host's contract checks: each breach a plug-in could commit on a
// tracked media source is reported, and a source that is used correctly
// reports nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "host/plugin/contract_checks.h"
#include "host/plugin/host_services.h"
#include "host/plugin/tracked_source.h"
#include "tests/win32/host_test_support.h"

namespace {

// Gives each test a watched source tracker and a fresh WAV to open. A test opens a tracked source,
// breaks or keeps one rule, then drains the report list with takeSourceMisuse and compares the
// texts. Draining empties the list, so each later take sees only what happened since the one
// before. The tests also pin how many reports one breach makes, so an added or reordered check in
// the host shows up here.
class Contract : public testing::Test {
protected:
    void SetUp() override {
        watchSources();
        folder = freshFolder("contract");
        path = folder + "\\a.wav";
        ASSERT_TRUE(writeTaggedItem(path, 1, 4410, 44100));
    }
    // Runs even when an assertion ended the test early, so reports nobody took are drained before
    // the watch stops.
    void TearDown() override {
        takeSourceMisuse();
        stopWatchingSources();
    }
    // The caller must call destroy() on the result, from outside a render.
    MediaSource* open() { return openTrackedSource(path.c_str()); }

    // A request as the plug-in lays it down, inside a render of `frames` at 44100 Hz.
    std::vector<std::string> read(MediaSource* source, int32_t frames, void (*spoil)(SourceBlock*)) {
        std::vector<double> samples(2 * 4096);
        // The request is for 256 frames whatever `frames` says, so the caller picks the block size
        // to make it fit or not. `spoil` then alters a request that was valid.
        SourceBlock request = stereoRequest(0.0, 44100.0, 256, samples.data());
        if (spoil) spoil(&request);
        // The read has to sit between begin and end, because a read outside a render is a breach
        // of its own and would hide the one under test.
        beginRenderContract(frames, 44100.0f);
        source->readBlock(&request);
        endRenderContract();
        return takeSourceMisuse();
    }
    std::string folder, path;
};

TEST_F(Contract, ReportsEveryMalformedReadRequest) {
    struct Case {
        const char* name;
        int32_t blockFrames;
        void (*spoil)(SourceBlock*);
        const char* reported;  // empty: none
    };
    // The spoiled requests get a 512-frame block, so the size bound cannot add a second report.
    // The bound itself is tried on both sides: 256 wanted of 256 passes, 256 of 255 is reported.
    const Case cases[] = {
        {"as laid down", 256, nullptr, ""},
        {"one channel", 512, [](SourceBlock* b) { b->channels = 1; }, "channels 1 instead of 2"},
        {"reserved byte", 512, [](SourceBlock* b) { b->reserved[31] = 1; }, "non-zero bytes in 32..63"},
        {"null samples", 512, [](SourceBlock* b) { b->samples = nullptr; }, "null samples buffer"},
        {"other rate", 512, [](SourceBlock* b) { b->rate = 48000.0; }, "while the announced sample rate is 44100"},
        {"beyond the block", 255, nullptr, "wants 256 frames with 255 left of a 255-frame block"},
        {"negative frames", 512, [](SourceBlock* b) { b->framesWanted = -1; }, "wants -1 frames"},
    };
    for (const Case& c : cases) {
        MediaSource* source = open();
        ASSERT_NE(source, nullptr);
        std::vector<std::string> reports = read(source, c.blockFrames, c.spoil);
        if (!*c.reported) {
            EXPECT_TRUE(reports.empty()) << c.name << ": " << (reports.empty() ? "" : reports[0]);
        } else {
            // Exactly one report per breach; the assertion also guards reports[0] below.
            ASSERT_EQ(reports.size(), 1u) << c.name;
            EXPECT_NE(reports[0].find(c.reported), std::string::npos) << c.name << ": " << reports[0];
        }
        source->destroy();
    }
    EXPECT_TRUE(takeSourceMisuse().empty());
}

TEST_F(Contract, TheBlockBoundCountsWhatEarlierReadsServed) {
    MediaSource* source = open();
    std::vector<double> samples(2 * 512);
    SourceBlock request = stereoRequest(0.0, 44100.0, 300, samples.data());
    beginRenderContract(512, 44100.0f);
    source->readBlock(&request);
    EXPECT_TRUE(takeSourceMisuse().empty());
    // The request is reused, so its progress is cleared to make the second read a new one. The
    // block's own count stays: 512 - 300 leaves 212.
    request.framesDone = 0;
    source->readBlock(&request);  // 300 more where 212 are left
    endRenderContract();
    std::vector<std::string> reports = takeSourceMisuse();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("300 frames with 212 left"), std::string::npos) << reports[0];
    source->destroy();
}

TEST_F(Contract, ReportsUseAfterDestroyAndDestroyInTheWrongPlace) {
    MediaSource* source = open();
    source->destroy();
    // A destroyed source still answers, with zeros, and each call is reported in call order.
    EXPECT_EQ(source->lengthSeconds(), 0);
    EXPECT_EQ(source->channelCount(), 0);
    EXPECT_EQ(source->nativeRate(), 0);
    std::vector<double> samples(2 * 64);
    SourceBlock request = stereoRequest(0.0, 44100.0, 64, samples.data());
    // A non-zero start value proves that the late read itself writes 0. That read is also outside
    // a render, yet only "after destroy" is reported.
    request.framesDone = 99;
    source->readBlock(&request);
    EXPECT_EQ(request.framesDone, 0);
    source->destroy();
    std::vector<std::string> reports = takeSourceMisuse();
    std::vector<std::string> expected = {"lengthSeconds after destroy", "channelCount after destroy",
                                         "nativeRate after destroy", "readBlock after destroy", "destroy twice"};
    EXPECT_EQ(reports, expected);

    MediaSource* second = open();
    std::thread audio([second] {
        markAudioThread();
        second->destroy();
    });
    // Joined first, so the two reports come in a fixed order.
    audio.join();
    beginRenderContract(64, 44100.0f);
    second->destroy();
    endRenderContract();
    reports = takeSourceMisuse();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "destroy on the audio thread");
    EXPECT_EQ(reports[1], "destroy inside processReplacing");
    // No "destroy twice" here shows that both reported calls left the source alive.
    second->destroy();  // from the UI thread, outside any render: fine
    EXPECT_TRUE(takeSourceMisuse().empty());
    EXPECT_EQ(liveTrackedSourceCount(), 0);
}

// A day of short items destroys tens of thousands of sources: only the last
// ones are kept, and those still catch a late call.
TEST_F(Contract, KeepsOnlyTheLastDestroyedSources) {
    MediaSource* last = nullptr;
    // Three times the limit, so old entries must be dropped many times over while the count is
    // checked at every step.
    for (size_t i = 0; i < 3 * kKeptTrackedTombstones; ++i) {
        last = open();
        ASSERT_NE(last, nullptr);
        last->destroy();
        ASSERT_LE(keptTrackedTombstoneCount(), int32_t(kKeptTrackedTombstones));
    }
    EXPECT_EQ(keptTrackedTombstoneCount(), int32_t(kKeptTrackedTombstones));
    EXPECT_EQ(liveTrackedSourceCount(), 0);
    // The newest source is still among those kept, so calling it is valid here.
    last->lengthSeconds();
    std::vector<std::string> reports = takeSourceMisuse();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "lengthSeconds after destroy");
}

TEST_F(Contract, ReportsReadsOutsideARenderAndSourcesLeftAtTheLastClose) {
    MediaSource* source = open();
    SourceBlock request;
    // Zero channels and a null buffer would be breaches inside a render; here only the missing
    // render is reported.
    std::memset(&request, 0, sizeof request);
    source->readBlock(&request);
    std::vector<std::string> reports = takeSourceMisuse();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "readBlock outside processReplacing");

    noteInstanceCreated();  // as a plug-in that keeps a source past its effClose
    // Closing the only instance triggers the count of live sources, and `source` is still open.
    noteInstanceClosed();
    reports = takeSourceMisuse();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "1 media source(s) still alive after the last effClose");
    source->destroy();
}

}  // namespace
