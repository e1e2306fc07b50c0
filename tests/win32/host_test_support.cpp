/*
 * Makes test audio, plays it, runs child programs and reads the results back for comparison.
 * writeTaggedItem stores samples computed by itemSample, playInto carries an effect's output into
 * a MemorySink, and firstMismatch computes the same samples again and compares them exactly.
 * Breach reports share one list: watchSources installs the handler that fills it, takeSourceMisuse
 * empties it and stopWatchingSources removes the handler. Tests close their instances before that
 * last call, since the tombstones stay while one is open.
 */
#include "tests/win32/host_test_support.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "host/plugin/contract_checks.h"
#include "host/plugin/host_services.h"
#include "host/media/media_source.h"
#include "host/media/wav_writer.h"

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Works from the inside out, because RemoveDirectoryA removes empty folders only. A missing folder
// is no error: the search finds nothing and the last call fails unnoticed.
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Following ".." would climb into the parent and delete there. The continue still runs
            // FindNextFileA, as it jumps to the loop's condition.
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> misuse;

void noteMisuse(const char* what) { misuse.push_back(what); }

}  // namespace

std::string pluginDllPath() { return fullPath(SEMBRO_DLL_PATH); }
std::string hostExePath() { return fullPath(STANDIN_HOST_PATH); }
std::string fakePluginPath(const char* name) { return fullPath(folderOf(FAKE_PLUGIN_PATH) + "\\" + name); }

std::string testExePath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

bool readFile(const std::string& path, std::string* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    bytes->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    std::fclose(f);
    return true;
}

std::string fileText(const std::string& path) {
    std::string bytes;
    return readFile(path, &bytes) ? bytes : "(missing)";
}

std::string freshFolder(const std::string& name) {
    std::string root = fullPath("host-test-files");
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + "\\" + name;
    removeTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Item 2 at frame 17 is 0.25 + 0.000017 = 0.250017. Tags lie 0.125 apart, so frame 125000 of item
// 1 has the value of item 2's frame 0; shorter items keep their values apart.
float itemSample(int tag, int64_t frame) { return float(tag / 8.0 + frame * 1e-6); }

bool writeTaggedItem(const std::string& path, int tag, int64_t frames, uint32_t rate) {
    std::vector<double> samples(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        samples[2 * i] = itemSample(tag, i);
        samples[2 * i + 1] = -itemSample(tag, i);
    }
    WavLayout layout;
    // A 16-bit file would round to steps of about 0.00003, some thirty frames wide here, and the
    // exact comparison in firstMismatch would fail.
    layout.isFloat = true;
    layout.bits = 32;
    layout.channels = 2;
    layout.rate = rate;
    std::string whyNot;
    return writeWavFile(path.c_str(), layout, samples.data(), frames, &whyNot);
}

std::string describeFrame(float left, float right) {
    char text[96];
    if (left == 0 && right == 0) return "silence";
    // Undoes itemSample: 0.250017 * 8 is 2.000136, so the tag is 2, and the remaining 0.000017 *
    // 1e6 rounds to frame 17.
    int tag = int(std::floor(left * 8.0 + 1e-4));
    double frame = std::round((left - tag / 8.0) * 1e6);
    // The guess counts when itemSample gives exactly this value again. A scaled or mixed sample is
    // shown raw instead, with nine digits, enough to identify a float32.
    if (tag >= 1 && right == -left && frame >= 0 && itemSample(tag, int64_t(frame)) == left)
        std::snprintf(text, sizeof text, "item %d frame %lld", tag, (long long)frame);
    else
        std::snprintf(text, sizeof text, "(%.9g, %.9g)", left, right);
    return text;
}

std::string firstMismatch(const std::vector<float>& left, const std::vector<float>& right,
                          const std::vector<PlannedItem>& plan) {
    // Runs through the whole output while i restarts with each item. Frames after the plan's end
    // are not compared, and right must be as long as left, since only left's size is checked.
    int64_t at = 0;
    for (const PlannedItem& item : plan) {
        for (int64_t i = 0; i < item.frames; ++i, ++at) {
            if (at >= int64_t(left.size())) return "output ends at frame " + std::to_string(at);
            float want = itemSample(item.tag, i);
            if (left[size_t(at)] != want || right[size_t(at)] != -want) {
                char text[200];
                std::snprintf(text, sizeof text, "frame %lld holds %s, expected item %d frame %lld", (long long)at,
                              describeFrame(left[size_t(at)], right[size_t(at)]).c_str(), item.tag, (long long)i);
                return text;
            }
        }
    }
    return "";
}

PluginState stateWith(const std::vector<std::string>& normal, const std::vector<std::string>& ids, float idIntervalNorm,
                      float randomNorm) {
    PluginState state;
    // Position matters: index 2 is the ID interval and index 3 the random value. The others equal
    // the defaults that the loader tests expect of a new instance.
    state.params = {1.0f, float(10.0 / 3000.0), idIntervalNorm, randomNorm, 1.0f};
    state.queues[0] = normal;
    state.queues[1] = ids;
    return state;
}

// In quotes for the child's runtime, which reads a backslash before the
// closing quote as an escape: "C:\folder\" keeps its last backslash.
static std::string quotedArgument(const std::string& a) {
    // "C:\folder\" ends in one backslash, so one more is added and the runtime reads the pair as
    // one. Quotes inside the argument are not escaped, so it must hold none.
    size_t backslashes = 0;
    while (backslashes < a.size() && a[a.size() - 1 - backslashes] == '\\') ++backslashes;
    return "\"" + a + std::string(backslashes, '\\') + "\"";
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& args) {
    ChildResult result;
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& a : args) commandLine += " " + quotedArgument(a);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    PROCESS_INFORMATION child{};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    // ReadFile reports the end once all write handles are closed. With this copy open, the loop
    // below would wait for ever after the child exits.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD n;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) result.output.append(buffer, n);
        // Waiting follows reading, because a child with more output than the pipe holds blocks
        // until it is read and would never exit.
        WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        result.exitCode = int(code);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    } else {
        result.output = "cannot start " + commandLine;
    }
    CloseHandle(readEnd);
    return result;
}

std::vector<std::string> takeSourceMisuse() {
    std::vector<std::string> taken;
    taken.swap(misuse);
    return taken;
}

void watchSources() { setContractBreachHandler(noteMisuse); }

void stopWatchingSources() {
    setContractBreachHandler(nullptr);
    if (openInstanceCount() == 0) releaseSourceTombstones();
}

ChildResult host(std::vector<std::string> args) {
    args.push_back("--plugin");
    args.push_back(pluginDllPath());
    return runChild(hostExePath(), args);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show up just here. It comes
    // first so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

std::vector<PlayedItem> playInto(AEffect* effect, MemorySink* sink, const PlayerSettings& settings, bool audioThread) {
    Player player(effect, sink, settings);
    player.start();
    if (audioThread) {
        player.startAudioThread();
        // Idle calls go on from this thread until serviceIdle returns false; finish then runs
        // before the items are read.
        while (player.serviceIdle(1000)) {
        }
    } else {
        player.runDeterministic();
    }
    player.finish();
    return player.playedItems();
}

PluginState savedState(const std::string& project) {
    ProjectFile saved;
    PluginState state;
    EXPECT_TRUE(loadProject(project.c_str(), &saved, nullptr)) << project;
    EXPECT_TRUE(decodeStateChunk(saved.chunk, &state, nullptr));
    return state;
}
