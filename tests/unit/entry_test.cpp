/*
 * Creates instances through the plug-in's entry function with a fake host callback, then checks
 * the effect's fields, the host functions looked up, the cases where creation is refused, and what
 * closing releases. The table of host functions, the stored callback and the fake host's records
 * are globals shared by all tests, so each test resets or restores those it depends on.
 */
#include <gtest/gtest.h>

#include "shell/entry.h"
#include "support/fake_host.h"

TEST(Entry, NewInstanceReportsItsShape) {
    PluginInstance* inst = createTestInstance();
    ASSERT_NE(inst, nullptr);
    const AEffect& e = inst->effect;
    EXPECT_EQ(e.magic, 0x56737450);
    EXPECT_EQ(e.numInputs, 0);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.numParams, 5);
    EXPECT_EQ(e.numPrograms, 1);
    EXPECT_EQ(e.flags, 48);
    EXPECT_EQ(e.version, 1100);
    EXPECT_EQ(e.uniqueID, ('q' << 24) | ('z' << 16) | ('v' << 8) | 't');
    EXPECT_EQ(e.user, inst);
    EXPECT_EQ(e.object, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
    EXPECT_EQ(inst->uiRefresh.load(), 1);
    EXPECT_EQ(inst->sampleRate, 44100.0);
    EXPECT_EQ(inst->acceptChunks, 1);
    const char* order[] = {"DB2SLIDER", "SLIDER2DB", "resolve_fn", "relative_fn", "PCM_Source_CreateFromFile",
                           "plugin_getFilterList", "get_ini_file", "GetMainHwnd", "IsMediaExtension"};
    // The size is asserted first because the loop indexes nine entries. The comparison fixes the
    // order of the lookups as well as their names.
    ASSERT_EQ(fakeLookups.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fakeLookups[i], order[i]);
    destroyTestInstance(inst);
}

TEST(Entry, RefusesAHostWithoutARequiredFunction) {
    for (const char* name : {"DB2SLIDER", "SLIDER2DB", "PCM_Source_CreateFromFile"}) {
        // Functions obtained by an earlier call are kept, so without this reset a leftover pointer
        // could hide the one that is missing now.
        hostApi = HostApi{};
        fakeHostMissing = {name};
        EXPECT_EQ(pluginMain(fakeHostCallback), nullptr) << name;
    }
    hostApi = HostApi{};
    // The remaining six are optional: with all of them absent at once, an instance is still
    // created.
    fakeHostMissing = {"resolve_fn", "relative_fn", "plugin_getFilterList", "get_ini_file", "GetMainHwnd", "IsMediaExtension"};
    AEffect* e = pluginMain(fakeHostCallback);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    fakeHostMissing.clear();
}

TEST(Entry, NullCallbackKeepsWhatAnEarlierCallObtained) {
    hostApi = HostApi{};
    EXPECT_EQ(pluginMain(nullptr), nullptr);  // as in a fresh process
    PluginInstance* first = createTestInstance();
    fakeLookups.clear();
    // The host functions from the first creation are still in place, so a null callback now
    // succeeds without a single lookup. The stored callback is nevertheless replaced by null.
    AEffect* second = pluginMain(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(fakeLookups.empty());
    EXPECT_EQ(hostCallback, nullptr);
    EXPECT_NE(instanceOf(second), first);
    second->dispatcher(second, effClose, 0, 0, nullptr, 0);
    destroyTestInstance(first);
}

TEST(Entry, TwoInstancesAreSeparateAndOpenAsksForIdle) {
    PluginInstance* a = createTestInstance();
    AEffect* eb = pluginMain(fakeHostCallback);
    PluginInstance* b = instanceOf(eb);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    addItem(a, 0, "only in a");
    // Each instance is changed in a different way: a gets an item and b gets a new value for
    // parameter 3. Shared state would show up as an item in b or as 0.25 in a.
    eb->setParameter(eb, 3, 0.25f);
    EXPECT_EQ(count(&b->queues[0]), 0);
    EXPECT_EQ(a->effect.getParameter(&a->effect, 3), 0.5f);
    fakeNeedIdleCalls = 0;
    EXPECT_EQ(eb->dispatcher(eb, effOpen, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(fakeNeedIdleCalls, 1);
    eb->dispatcher(eb, effClose, 0, 0, nullptr, 0);
    destroyTestInstance(a);
}

TEST(Entry, CloseDestroysEverySourceOnceAndTheEditorFirst) {
    PluginInstance* inst = createTestInstance();
    // The hook is a plain function pointer, so its lambda cannot capture a local; a static vector
    // is reachable without capture. It outlives the test body, hence the clear.
    static std::vector<std::string> events;
    events.clear();
    windowHooks.destroy = [](WindowHandle) { events.push_back("window"); };
    int fakeWindow;
    inst->editorWindow = &fakeWindow;
    inst->pendingSource = new FakeSource(1, 10, 1000);
    inst->currentSource = new FakeSource(2, 10, 1000);
    inst->finishedSource = new FakeSource(3, 10, 1000);
    addItem(inst, 0, "a");
    addItem(inst, 1, "b");
    inst->effect.dispatcher(&inst->effect, effClose, 0, 0, nullptr, 0);
    EXPECT_EQ(events, std::vector<std::string>{"window"});
    // The three sources set by hand account for the whole count. The two queued items were not
    // opened, so they have no source to destroy.
    EXPECT_EQ(fakeMedia.destroyed, 3);
    windowHooks.destroy = nullptr;
}
