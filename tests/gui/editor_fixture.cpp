/*
 * Gives each editor test a new plugin instance and a known state of the shared testHost, then
 * takes the instance down again. Opening the editor is a separate step, so a test can change the
 * host or fill the queues first. The dialog and view handles are valid only between openEditor and
 * closeEditor.
 */
#include "tests/gui/editor_fixture.h"

void EditorTest::SetUp() {
    testHost.mediaExtensions = {"mp3", "wav"};
    testHost.tempDir = makeTempDir("t");
    testHost.iniFile = testHost.tempDir + "\\host.ini";
    testHost.lengths.clear();
    testHost.defaultLength = 180.0;
    testHost.sourceRate = 44100.0;
    testHost.sourceChannels = 2;
    // One parent for all tests: without a window manager, X takes two
    // seconds to unmap a destroyed top-level window.
    static HWND sharedHost = createHostWindow("Sembrolinator test host");
    host = sharedHost;
    testHost.mainWindow = host;
    effect = createPlugin();
    ASSERT_NE(nullptr, effect);
    inst = instanceOf(effect);
    dispatch(effect, effOpen);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
}

void EditorTest::TearDown() {
    if (effect) {
        closeEditor();
        dispatch(effect, effClose);
    }
    // SetUp leaves this set alone, so a test can call TearDown, fill it and call SetUp to get a
    // plugin made without those host functions.
    testHost.missing.clear();
    pumpFor(0);
}

void EditorTest::openEditor() {
    ASSERT_EQ(1, dispatch(effect, effEditOpen, 0, 0, host));
    dialog = static_cast<HWND>(inst->editorWindow.load());
    ASSERT_NE(nullptr, dialog);
    view = GetDlgItem(dialog, 1028);
}

void EditorTest::closeEditor() {
    dispatch(effect, effEditClose);
    dialog = nullptr;
    view = nullptr;
}

std::vector<std::string> EditorTest::selectedNames() {
    std::vector<std::string> names;
    for (int row : selectedRows(view)) names.push_back(cellText(view, row, 0));
    return names;
}
