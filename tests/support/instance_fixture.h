#pragma once
#include <gtest/gtest.h>

#include "support/fake_host.h"

// An instance and fake host at 1000 Hz, so that frames and milliseconds agree.
class InstanceAt1kHz : public ::testing::Test {
protected:
    void SetUp() override {
        inst = createTestInstance();
        inst->sampleRate = 1000;
        fakeMedia.rate = 1000;
    }
    void TearDown() override {
        destroyTestInstance(inst);
        inst = nullptr;
    }
    PluginInstance* inst = nullptr;
};
