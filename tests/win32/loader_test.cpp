// The real DLL loaded through the host's loader and callback: the new
// instance, the host functions it asks for, refusals, and instance lifetime.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/media/media_source.h"
#include "tests/win32/host_test_support.h"

namespace {

// Loads the plug-in for each test with the host's records cleared, so lookups and calls are
// counted from zero. The tests create their instances themselves and close them with effClose
// before the library member goes, because the instances run its code.
class Loader : public testing::Test {
protected:
    void SetUp() override {
        resetHostServices();
        std::string whyNot;
        ASSERT_TRUE(library.load(pluginDllPath().c_str(), &whyNot)) << whyNot;
    }
    void TearDown() override { resetHostServices(); }

    AEffect* create() {
        std::string whyNot;
        AEffect* effect = library.createInstance(standinHostCallback, &whyNot);
        // EXPECT, since ASSERT cannot be used in a function that returns a value; the tests
        // therefore check the pointer again before they use it.
        EXPECT_NE(effect, nullptr) << whyNot;
        return effect;
    }

    PluginLibrary library;
};

TEST_F(Loader, NewInstanceReportsItsShape) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->flags, 48);
    EXPECT_EQ(e->version, 1100);
    EXPECT_EQ(e->uniqueID, fourCharCode("qzvt"));
    EXPECT_EQ(fourCharText(e->uniqueID), "qzvt");
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(effectText(e, effGetEffectName), "Sembrolinator");
    EXPECT_EQ(effectText(e, effGetVendorString), "Brintu");
    // The known question has an answer of its own and an unknown one gets 0, so a plug-in that
    // answers everything alike fails.
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, const_cast<char*>("hasBrintuExtensions")), VstIntPtr(0xbeef0000u));
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, const_cast<char*>("somethingElse")), 0);
    dispatch(e, effClose);
}

TEST_F(Loader, AsksForTheNineFunctionsInOrder) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    std::vector<std::string> expected(kHostFunctionNames, kHostFunctionNames + kHostFunctionCount);
    EXPECT_EQ(hostNotes().lookups, expected);
    dispatch(e, effClose);
}

TEST_F(Loader, NewInstanceHasTheDefaultParameters) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    // Parameter 2 maps 0.5 to 1200 minutes onto 0 to 1, so ten minutes is 9.5 / 1199.5, about
    // 0.0079. The values are compared exactly, so they are written as the sums that give them
    // rather than as rounded decimals.
    const float expected[5] = {1.0f, float(10.0 / 3000.0), float((10 - 0.5) / (1200 - 0.5)), 0.5f, 1.0f};
    const char* texts[5] = {"1", "10.0", "10.0", "50", "1"};
    const char* labels[5] = {"", "ms", "min", "%", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e->getParameter(e, i), expected[i]) << "parameter " << i;
        EXPECT_EQ(effectText(e, effGetParamDisplay, i), texts[i]) << "parameter " << i;
        EXPECT_EQ(effectText(e, effGetParamLabel, i), labels[i]) << "parameter " << i;
    }
    dispatch(e, effClose);
}

TEST_F(Loader, RefusesAHostWithoutEachRequiredFunction) {
    for (const char* name : {"DB2SLIDER", "SLIDER2DB", "PCM_Source_CreateFromFile"}) {
        // Without the reset, the function switched off in the last round would still be missing
        // and its lookups would add to the count.
        resetHostServices();
        ASSERT_TRUE(switchOffHostFunction(name));
        std::string whyNot;
        EXPECT_EQ(library.createInstance(standinHostCallback, &whyNot), nullptr) << name;
        EXPECT_NE(whyNot.find("returned null"), std::string::npos) << whyNot;
        EXPECT_EQ(hostNotes().lookups.size(), 9u) << "all nine are asked for even when one is missing";
    }
}

TEST_F(Loader, StartsWithoutTheSixOptionalFunctions) {
    // All six go at once; together with the three required names of the test above they make up
    // the nine.
    for (const char* name :
         {"resolve_fn", "relative_fn", "plugin_getFilterList", "get_ini_file", "GetMainHwnd", "IsMediaExtension"})
        ASSERT_TRUE(switchOffHostFunction(name));
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    dispatch(e, effClose);
}

TEST_F(Loader, NullCallbackInAFreshProcessIsRefused) {
    // Needs a process of its own: once an instance has been made, the DLL keeps the functions it
    // obtained and accepts a null callback, as the next test shows.
    ChildResult child = runChild(testExePath(), {"--child-null-callback"});
    EXPECT_EQ(child.exitCode, 0) << "1: main(null) made an instance; 2: the DLL did not load. " << child.output;
}

TEST_F(Loader, NullCallbackAfterAnInstanceReusesTheFunctionsObtained) {
    AEffect* first = create();
    ASSERT_NE(first, nullptr);
    std::string whyNot;
    // Works because first has already obtained the functions; the nine lookups counted below are
    // still those of first.
    AEffect* second = library.createInstance(nullptr, &whyNot);
    ASSERT_NE(second, nullptr) << whyNot;
    EXPECT_EQ(hostNotes().lookups.size(), 9u) << "a null callback is not asked";
    dispatch(second, effOpen);
    EXPECT_EQ(hostNotes().needIdleCalls, 0) << "effOpen has no callback to ask";
    dispatch(second, effClose);
    dispatch(first, effClose);
}

TEST_F(Loader, TwoInstancesKeepSeparateState) {
    AEffect* a = create();
    AEffect* b = create();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->user, b->user);
    a->setParameter(a, 3, 0.2f);
    EXPECT_EQ(a->getParameter(a, 3), 0.2f);
    EXPECT_EQ(b->getParameter(b, 3), 0.5f);
    // Goes to a alone, with two normal items and one ID item, so that anything shared would show
    // up in b's queues or in the size of its chunk.
    setChunk(a, encodeStateChunk(stateWith({"C:\\one.wav", "C:\\two.wav"}, {"C:\\id.wav"})));
    PluginState stateA, stateB;
    ASSERT_TRUE(decodeStateChunk(getChunk(a), &stateA, nullptr));
    ASSERT_TRUE(decodeStateChunk(getChunk(b), &stateB, nullptr));
    EXPECT_EQ(stateA.queues[0].size(), 2u);
    EXPECT_EQ(stateA.queues[1].size(), 1u);
    EXPECT_TRUE(stateB.queues[0].empty() && stateB.queues[1].empty());
    EXPECT_EQ(getChunk(b).size(), 36u);
    dispatch(a, effClose);
    EXPECT_EQ(b->getParameter(b, 3), 0.5f) << "closing one leaves the other";
    dispatch(b, effClose);
}

TEST_F(Loader, EffOpenAsksForIdleCallsOnce) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    // Zero here shows that creation alone does not ask; the request belongs to effOpen.
    EXPECT_EQ(hostNotes().needIdleCalls, 0);
    EXPECT_EQ(dispatch(e, effOpen), 0);
    EXPECT_EQ(hostNotes().needIdleCalls, 1);
    EXPECT_EQ(hostNotes().lastNeedIdleEffect, e);
    dispatch(e, effClose);
}

TEST_F(Loader, EffCloseDestroysThePlayingAndPreparedSources) {
    std::string folder = freshFolder("close");
    std::string a = folder + "\\a.wav", b = folder + "\\b.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, 44100, 44100));
    ASSERT_TRUE(writeTaggedItem(b, 2, 44100, 44100));
    watchSources();
    // Counted before the instance exists, so sources that were already alive drop out of both
    // comparisons.
    int32_t before = liveMediaSourceCount();
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    dispatch(e, effOpen);
    setChunk(e, encodeStateChunk(stateWith({a, b}, {})));
    MemorySink sink;
    PlayerSettings settings;
    // 4096 frames end well inside item a's 44100, which last one second. Item a is then still
    // playing and, being under three seconds, has b prepared already: two sources.
    settings.totalFrames = 4096;
    Player player(e, &sink, settings);
    player.start();
    player.runDeterministic();
    player.finish();
    EXPECT_EQ(liveMediaSourceCount(), before + 2) << "item a plays, b is prepared (a is shorter than 3 s)";
    // Closed while breaches are still recorded, so a wrong step in destroying the two sources
    // reaches takeSourceMisuse. It also has to come before stopWatchingSources, which keeps the
    // tombstones while an instance is open.
    dispatch(e, effClose);
    EXPECT_EQ(liveMediaSourceCount(), before);
    EXPECT_TRUE(takeSourceMisuse().empty());
    stopWatchingSources();
}

TEST_F(Loader, ExplainsWhatCannotBeLoaded) {
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {pluginDllPath() + ".missing", "no such file"},
        {hostExePath(), "no export named \"main\""},
    };
    for (const Case& c : cases) {
        // A library of its own, as the fixture's already holds the plug-in. The host program
        // serves as a file that exists but exports no main.
        PluginLibrary other;
        std::string whyNot;
        EXPECT_FALSE(other.load(c.path.c_str(), &whyNot)) << c.path;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
    }
}

TEST_F(Loader, RejectsAnAEffectWithoutTheMagicAndANullMain) {
    struct Case {
        const char* dll;
        const char* reason;
    } cases[] = {{"fake_bad_magic.dll", "magic 0x12345678"}, {"fake_null_main.dll", "returned null"}};
    for (const Case& c : cases) {
        PluginLibrary fake;
        std::string whyNot;
        // ASSERT on loading: both fakes have to load, so that the refusal tested below comes from
        // createInstance.
        ASSERT_TRUE(fake.load(fakePluginPath(c.dll).c_str(), &whyNot)) << whyNot;
        EXPECT_EQ(fake.createInstance(standinHostCallback, &whyNot), nullptr);
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
    }
}

TEST_F(Loader, HostFunctionsAnswerAsDocumented) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    // Looks a name up through the host callback, with two fixed numbers as opcode and index and
    // the name as the pointer. The answer is the function's address as an integer, or 0. The casts
    // below must repeat the host's signatures, for nothing checks them.
    auto lookUp = [](const char* name) {
        return reinterpret_cast<void*>(
            standinHostCallback(nullptr, int32_t(0xdeadbeef), int32_t(0xdeadf00d), 0, const_cast<char*>(name), 0));
    };
    auto isMedia = reinterpret_cast<uint8_t (*)(const char*, bool)>(lookUp("IsMediaExtension"));
    ASSERT_NE(isMedia, nullptr);
    EXPECT_NE(isMedia("wav", false), 0);
    EXPECT_NE(isMedia("WAVE", false), 0);
    EXPECT_NE(isMedia("mp3", false), 0);
    EXPECT_NE(isMedia("Flac", false), 0);
    EXPECT_EQ(isMedia("txt", false), 0);
    auto filters = reinterpret_cast<const char* (*)()>(lookUp("plugin_getFilterList"));
    ASSERT_NE(filters, nullptr);
    // rfind with position 0 can match at the start alone, so this tests how the text begins.
    EXPECT_EQ(std::string(filters()).rfind("Media files (*.wav;", 0), 0u) << filters();
    auto ini = reinterpret_cast<const char* (*)()>(lookUp("get_ini_file"));
    ASSERT_NE(ini, nullptr);
    EXPECT_NE(std::string(ini()).find("standin-host.ini"), std::string::npos);
    auto open = reinterpret_cast<MediaSource* (*)(const char*)>(lookUp("PCM_Source_CreateFromFile"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open("C:\\no\\such\\file.wav"), nullptr);
    EXPECT_EQ(lookUp("NoSuchFunction"), nullptr);
    // Takes effect at the next lookup, even with an instance open; TearDown's reset undoes it.
    switchOffHostFunction("GetMainHwnd");
    EXPECT_EQ(lookUp("GetMainHwnd"), nullptr);
    EXPECT_EQ(standinHostCallback(e, 1, 0, 0, nullptr, 0), 0) << "audioMasterVersion and the rest answer 0";
    standinHostCallback(e, audioMasterAutomate, 3, 0, nullptr, 0.25f);
    EXPECT_EQ(hostNotes().automateCalls, 1);
    EXPECT_EQ(hostNotes().lastAutomateIndex, 3);
    EXPECT_EQ(hostNotes().lastAutomateValue, 0.25f);
    dispatch(e, effClose);
}

}  // namespace
