// A host in miniature for driving the real plug-in DLL and its editor: the
// host functions, media sources of chosen lengths, the recorded parameter
// notices, a parent window and helpers that pump messages until something
// holds.
#pragma once
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/instance.h"

struct HostNotice {
    int32_t index;
    float value;
};

struct TestHost {
    std::string dllPath;
    HMODULE dll = nullptr;
    AEffect* (*entry)(HostCallback) = nullptr;
    std::set<std::string> missing;          // host functions the lookup does not answer
    std::vector<HostNotice> notices;        // audioMasterAutomate, in order
    std::set<std::string> mediaExtensions;  // lower case, without the dot
    std::string iniFile;                    // what get_ini_file answers
    std::string tempDir;                    // a fresh folder for files of a test
    double defaultLength = 180.0;
    std::vector<std::pair<std::string, double>> lengths;  // per path
    double sourceRate = 44100.0;
    int sourceChannels = 2;
    size_t sourcePayloadBytes = 0;  // decoded audio each source holds, every page touched; freed by destroy
    HWND mainWindow = nullptr;
};

extern TestHost testHost;

bool loadPluginDll(const std::string& path);
AEffect* createPlugin();  // null when main refuses
VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f);

HWND createHostWindow(const char* title);

// Pumps this thread's messages until done() holds or timeoutMs pass.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
void pumpFor(int ms);

// idle + audio blocks until the instance plays (or nothing changes).
bool playUntilCurrent(AEffect* effect);
// Skip, then idle and audio blocks until another source plays.
bool advanceToNextItem(AEffect* effect, HWND dialog);
void renderBlock(AEffect* effect, int frames = 512);
// Changes the length that the playing source reports.
void setPlayingLength(PluginInstance* inst, double seconds);

std::string controlText(HWND dialog, int id);
std::string cellText(HWND view, int row, int column);
std::vector<std::string> rowNames(HWND view);
std::vector<int> selectedRows(HWND view);
void selectRows(HWND view, const std::vector<int>& rows);
std::vector<std::string> queuePaths(PluginInstance* inst, int q);
void addItems(PluginInstance* inst, int q, const std::vector<std::string>& paths);

// A file of some bytes; folders on the way are made.
void writeFile(const std::string& path, const std::string& bytes = "x");
std::string makeTempDir(const char* tag);

// Runs `action` on the first visible dialog (class #32770) titled `title`
// that appears within the wait, from a second thread while this one is in
// the modal loop. Join with finish(); found tells whether it appeared.
struct DialogAnswer {
    void* thread = nullptr;
    bool found = false;
};
DialogAnswer* answerDialog(const std::string& title, std::function<void(HWND)> action);
bool finishAnswer(DialogAnswer* answer);

// All texts of a dialog's children, for finding a message box's text.
std::vector<std::string> childTexts(HWND window);
void typeIntoFileDialog(HWND dialog, const std::string& names);
