// One plug-in instance in a host window, with its editor opened on demand.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/gui/test_host.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void openEditor();
    void closeEditor();
    void refreshList() { SendMessageA(dialog, MSG_REFRESH_LIST, 0, 0); }
    void command(int id) { SendMessageA(dialog, WM_COMMAND, id, 0); }
    HWND control(int id) const { return GetDlgItem(dialog, id); }
    std::vector<std::string> selectedNames();

    AEffect* effect = nullptr;
    PluginInstance* inst = nullptr;
    HWND host = nullptr;
    HWND dialog = nullptr;
    HWND view = nullptr;
};
