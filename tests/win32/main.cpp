// The integration tests' entry. With --child-null-callback it is instead the
// fresh process that calls the plug-in's main with a null callback, first
// and only: exit 0 when main returns null, 1 when it returns an instance,
// 2 when the DLL does not load.
#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include "host/plugin/contract_checks.h"
#include "host/plugin/plugin_loader.h"
#include "tests/win32/host_test_support.h"

static int nullCallbackChild() {
    PluginLibrary library;
    std::string whyNot;
    if (!library.load(pluginDllPath().c_str(), &whyNot)) return 2;
    return library.createInstance(nullptr, &whyNot) ? 1 : 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child-null-callback") == 0) return nullCallbackChild();
    // The desktop up before any child: a desktop process that a child started
    // would hold the child's error output open, and the read of it would not end.
    GetDesktopWindow();
    startContractChecks();  // a breach outside watchSources() ends the run with its message
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
