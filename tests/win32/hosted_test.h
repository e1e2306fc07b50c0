// The fixture of the integration tests that drive one instance of the real
// plug-in: opened for each test, with media sources watched for misuse.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "tests/win32/host_test_support.h"

class HostedTest : public testing::Test {
protected:
    void SetUp() override {
        resetHostServices();
        watchSources();
        std::string whyNot;
        ASSERT_TRUE(plugin.open(pluginDllPath(), &whyNot)) << whyNot;
    }
    void TearDown() override {
        plugin.close();
        EXPECT_TRUE(takeSourceMisuse().empty());
        stopWatchingSources();
    }
    HostedPlugin plugin;
};
