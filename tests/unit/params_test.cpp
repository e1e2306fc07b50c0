/*
 * Checks the plugin's parameters, first as plain functions over the parameter table and then
 * through a test instance. The first tests cover conversion between normalised and plain values,
 * display texts, names and control ids. The later ones call the effect's own entry points and
 * watch the refresh flag and the messages posted to the editor. The window hook is global, so the
 * test that installs it also removes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "shell/params.h"
#include "support/fake_host.h"

TEST(Params, ConversionsTable) {
    struct Case {
        int32_t index;
        double plain, norm;  // normalizeParam(plain) == norm
    } cases[] = {
        {0, 0.49, 0}, {0, 0.5, 1}, {4, 7, 1},          // toggles
        {1, 10, 10.0 / 3000}, {1, -5, 0}, {1, 4000, 1},  // linear, clamped
        {2, 0.2, 0}, {2, 10, 9.5 / 1199.5}, {3, 50, 0.5},
        {5, 3, 0}, {-1, 3, 0},  // bad index
    };
    // Index 2 runs from 0.5 to 1200, so 10 becomes (10 - 0.5) / 1199.5, while 0.2 lies below the
    // minimum and becomes 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(normalizeParam(c.index, c.plain), c.norm) << c.index << " " << c.plain;
    EXPECT_DOUBLE_EQ(denormalizeParam(2, 0), 0.5);
    EXPECT_DOUBLE_EQ(denormalizeParam(3, 1.5), 150);  // not clamped
    EXPECT_DOUBLE_EQ(denormalizeParam(0, 0.49), 0);
    EXPECT_DOUBLE_EQ(denormalizeParam(7, 0.5), 0);
}

TEST(Params, DisplayTextsAreBoundedToTheHostsNineBytes) {
    struct Case {
        int32_t index;
        double norm;
        const char* text;
    } cases[] = {
        {0, 1, "1"}, {1, 10.0 / 3000, "10.0"}, {2, 9.5 / 1199.5, "10.0"}, {3, 0.5, "50"}, {4, 1, "1"},
        {2, 0, "0.5"}, {3, 1.5, "150"}, {1, 1, "3000.0"}, {5, 1, ""}, {-1, 1, ""},
        {3, 1e30, "10000000"},  // cut to 8 characters
    };
    for (const Case& c : cases) {
        char text[32];
        // The filler makes a write past the end visible and a missing terminator show up as extra
        // text.
        std::memset(text, 'X', sizeof text);
        formatParam(c.index, c.norm, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.norm;
    }
    // Values that are infinite, not a number, or so large that their decimal text would be far
    // longer than the field.
    const double hostile[] = {1e300, -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 3.4e38, -3.4e38};
    for (int32_t index = 0; index < 5; ++index) {
        for (double v : hostile) {
            char text[32];
            std::memset(text, 'X', sizeof text);
            formatParam(index, v, text);
            EXPECT_LE(std::strlen(text), 8u);
            // Bytes from the limit on must be untouched. ASSERT ends the test at the first
            // overrun.
            for (int i = kParamTextBytes; i < 32; ++i) ASSERT_EQ(text[i], 'X');
        }
    }
}

TEST(Params, NamesAndLabels) {
    const char* names[] = {"Play", "Xfade", "IDint", "random", "scupd"};
    const char* labels[] = {"", "ms", "min", "%", ""};
    for (int i = 0; i < 5; ++i) {
        char text[16];
        copyParamName(i, text);
        EXPECT_STREQ(text, names[i]);
        copyParamLabel(i, text);
        EXPECT_STREQ(text, labels[i]);
    }
    // Starts with text in it, so an empty result proves that a bad index still writes a
    // terminator.
    char text[16] = "junk";
    copyParamName(5, text);
    EXPECT_STREQ(text, "");
}

TEST(Params, ControlIdsComeFromTheTable) {
    EXPECT_TRUE(isToggle(paramSpecs[0]));
    EXPECT_EQ(checkboxId(paramSpecs[0]), 1026);
    EXPECT_EQ(checkboxId(paramSpecs[4]), 1027);
    EXPECT_EQ(editId(paramSpecs[1]), 1030);
    EXPECT_EQ(editId(paramSpecs[2]), 1031);
    EXPECT_EQ(editId(paramSpecs[3]), 1032);
    EXPECT_FALSE(isToggle(paramSpecs[3]));
}

// Stands in for posting a message. The members are static because the hook is a plain function
// without an object; count has to be reset before use.
struct Posted {
    static int count;
    static uint32_t last;
    static void post(WindowHandle, uint32_t m) {
        ++count;
        last = m;
    }
};
int Posted::count;
uint32_t Posted::last;

TEST(Params, SetParameterStoresUnclampedSetsRefreshAndPostsOnlyToAnOpenEditor) {
    PluginInstance* inst = createTestInstance();
    AEffect* e = &inst->effect;
    // Rounded to float like the values getParameter returns, since the comparison is exact.
    const float defaults[] = {1, float(10.0 / 3000), float(9.5 / 1199.5), 0.5f, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(getParameter(e, i), defaults[i]);
    EXPECT_EQ(getParameter(e, 5), 0);
    EXPECT_EQ(getParameter(nullptr, 0), 0);

    windowHooks.post = Posted::post;
    Posted::count = 0;
    inst->uiRefresh = 0;
    setParameter(e, 3, 1.5f);
    EXPECT_EQ(getParameter(e, 3), 1.5f);
    EXPECT_EQ(inst->uiRefresh.load(), 1);
    EXPECT_EQ(Posted::count, 0);

    // Only its address matters, as a handle that is not null. It is a local variable, so the
    // handle is cleared again before the instance is destroyed.
    int fakeWindow;
    inst->editorWindow = &fakeWindow;
    // A bad index must post nothing even with an editor open.
    setParameter(e, -1, 0.3f);
    EXPECT_EQ(Posted::count, 0);
    setParameter(e, 1, 0.3f);
    EXPECT_EQ(Posted::count, 1);
    EXPECT_EQ(Posted::last, MSG_REFRESH_ALL);
    inst->editorWindow = nullptr;
    windowHooks.post = nullptr;
    destroyTestInstance(inst);
}

TEST(Params, AStatusRequestLeavesAPendingSwitchInPlace) {
    PluginInstance* inst = createTestInstance();
    // The flag may rise from 0 to 1, but a 2 must not be lowered to 1, or the pending switch would
    // be lost.
    struct Case {
        int32_t before, after;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const Case& c : cases) {
        inst->uiRefresh = c.before;
        inst->effect.setParameter(&inst->effect, 1, 0.5f);
        EXPECT_EQ(inst->uiRefresh.load(), c.after) << c.before;
        // Set back so that the sample rate change is tested from the same starting value as the
        // parameter change.
        inst->uiRefresh = c.before;
        inst->effect.dispatcher(&inst->effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        EXPECT_EQ(inst->uiRefresh.load(), c.after) << c.before;
    }
    destroyTestInstance(inst);
}

TEST(Params, UsableValuesReplaceOnlyWhatBreaksTheRotation) {
    struct Case {
        int32_t index;
        double norm;
        double plain;
    } cases[] = {
        {3, 0.5, 50},       {3, 1.5, 150},       {3, 1e28, 1e30},    {3, -1e28, 0},  {3, NAN, 50},
        {3, INFINITY, 50},  {3, -INFINITY, 50},  {3, 1e308, 50},  // 1e310 % is not finite
        {2, 0.0, 0.5},      {2, -1e30, 0.5},     {2, -0.01, 0.5},    {2, 2.0, 2399.5},
        {2, (2000 - 0.5) / 1199.5, 2000},        {2, NAN, 10},       {2, INFINITY, 10},
        {0, NAN, 0},        {0, 0.7, 1},         {7, 0.5, 0},
    };
    // A finite value below the minimum is raised to it, but one above the maximum stays: 2.0 at
    // index 2 gives 0.5 + 2 * 1199.5 = 2399.5. Results that are not finite become 50 or 10, the
    // defaults of indexes 3 and 2; the toggle gives 0 instead, although its default is 1.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(usableParam(c.index, c.norm), c.plain) << c.index << " " << c.norm;
}
