/*
 * Sends opcodes through the effect's own dispatcher pointer, as a host would, and checks both the
 * returned number and the bytes left in the caller's buffer. The fixture gives each test a new
 * instance and closes it afterwards. Numeric answers go through one helper, and texts go through a
 * second that wraps it with a pre-filled buffer. Several tests set a marker value before the call,
 * so that an opcode that writes nothing can be told from one that writes an empty or zero answer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_host.h"

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { inst = createTestInstance(); }
    void TearDown() override { destroyTestInstance(inst); }
    VstIntPtr call(int32_t op, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return inst->effect.dispatcher(&inst->effect, op, index, value, ptr, opt);
    }
    // The buffer starts full of 'X', so an opcode that writes nothing returns 63 of them and fails
    // a comparison with "". An expected "" therefore proves that a terminator was written. The
    // zero in the last byte keeps the conversion to std::string inside the buffer.
    std::string text(int32_t op, int32_t index, VstIntPtr value = 0, float opt = 0, VstIntPtr* result = nullptr) {
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        buffer[63] = 0;
        VstIntPtr r = call(op, index, value, buffer, opt);
        if (result) *result = r;
        return buffer;
    }
    PluginInstance* inst = nullptr;
};

TEST_F(Dispatcher, TextOpcodes) {
    struct Case {
        int32_t op, index;
        const char* text;
    } cases[] = {
        {effGetParamName, 3, "random"}, {effGetParamName, 5, ""}, {effGetParamName, -1, ""},
        {effGetParamLabel, 1, "ms"},    {effGetParamLabel, 0, ""}, {effGetParamDisplay, 1, "10.0"},
        {effGetParamDisplay, 9, ""},    {effGetEffectName, 0, "Sembrolinator"},
        {effGetVendorString, 0, "Brintu"}, {effGetProductString, 0, "Sembrolinator"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.op, c.index), c.text) << c.op << " " << c.index;
    for (int32_t op : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetEffectName, effCanDo})
        EXPECT_EQ(call(op, 0, 0, nullptr), 0);  // null ptr: nothing written
}

TEST_F(Dispatcher, AnswersAndUnhandledOpcodes) {
    EXPECT_EQ(call(effGetPlugCategory), 1);
    // The cast from an unsigned constant makes the expected value positive where VstIntPtr has 64
    // bits, so a sign-extended 32-bit answer would not match.
    EXPECT_EQ(call(effCanDo, 0, 0, (void*)"hasBrintuExtensions"), (VstIntPtr)0xbeef0000u);
    EXPECT_EQ(call(effCanDo, 0, 0, (void*)"hasBrintuViewAsConfig"), (VstIntPtr)0xbeef0000u);
    EXPECT_EQ(call(effCanDo, 0, 0, (void*)"HASBRINTUEXTENSIONS"), 0);
    EXPECT_EQ(call(effCanDo, 0, 0, (void*)""), 0);
    EXPECT_EQ(call(effIdle), 1);
    char rect[16] = "untouched";
    EXPECT_EQ(call(effEditGetRect, 0, 0, rect), 0);
    EXPECT_STREQ(rect, "untouched");
    for (int32_t op : {2, 3, 4, 5, 11, 19, 54, 100, -1, 2000}) EXPECT_EQ(call(op), 0) << op;
    EXPECT_EQ(call(effEditOpen, 0, 0, nullptr), 0);  // no editor in this build
}

TEST_F(Dispatcher, VendorQueries) {
    double range[2] = {-7, -7};
    // The index selects the query and the value names the parameter. Parameter 2 gets its range
    // and 0xbeef; parameter 5 is one past the last, so the answer is 0 and the -7 markers stay.
    EXPECT_EQ(call(effVendorSpecific, (int32_t)0xdeadbef0, 2, range), 0xbeef);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 1.0);
    range[0] = range[1] = -7;
    EXPECT_EQ(call(effVendorSpecific, (int32_t)0xdeadbef0, 5, range), 0);
    EXPECT_EQ(range[0], -7);
    VstIntPtr r = 0;
    EXPECT_EQ(text(effVendorSpecific, 7, 3, 0.25f, &r), "25");  // shows opt, not the current value
    EXPECT_EQ(r, 0xbeef);
    EXPECT_EQ(text(effVendorSpecific, 7, 5, 0.25f, &r), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(call(effVendorSpecific, 8, 0, range), 0);
    EXPECT_EQ(call(effVendorSpecific, 7, 3, nullptr, 0.25f), 0);
}

TEST_F(Dispatcher, SampleRateAndMainsChanged) {
    // A new instance starts with this flag at 1, so it is cleared first; otherwise the check below
    // would pass without the opcode raising it.
    inst->uiRefresh = 0;
    EXPECT_EQ(call(effSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(inst->sampleRate, 48000.0);
    EXPECT_EQ(inst->uiRefresh.load(), 1);
    EXPECT_EQ(call(effMainsChanged, 0, 0), 0);
    EXPECT_EQ(call(effMainsChanged, 0, 1), 0);
}

TEST_F(Dispatcher, NullUserDoesNothing) {
    // The copy shares the dispatcher but has no instance behind it. effClose on it must leave the
    // real instance alone, because TearDown still destroys that one.
    AEffect orphan = inst->effect;
    orphan.user = nullptr;
    for (int32_t op : {effClose, effGetParamDisplay, effSetSampleRate, effGetChunk, effSetChunk, effIdle, effVendorSpecific})
        EXPECT_EQ(orphan.dispatcher(&orphan, op, 0, 0, nullptr, 0), 0) << op;
}
