// new-project, show and make-demo-media: making and reading the host's
// project files, and the media to put in them.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "host/cli/command_help.h"
#include "host/cli/commands.h"
#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/project/item_list.h"
#include "host/media/demo_media.h"
#include "host/media/media_source.h"
#include "host/render/output_clash.h"
#include "host/cli/utf8_text.h"

namespace {

// Only a playlist line brings bytes that the ANSI code page does not hold
// (Windows-1252 text on a system set to UTF-8): kept as written, they name
// no file here, and "no such file" would send the user looking for one.
bool validInCodePage(const std::string& path) {
    return path.empty() ||
           MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0) > 0;
}

// Its bytes beyond ASCII escaped, as no code page shows them.
std::string shownBytes(const std::string& path) {
    std::string shown;
    for (char c : shownPath(path)) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        shown += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : escaped;
    }
    return shown;
}

// Warns about a file the host will not be able to play; the plug-in passes
// over such an item in its rotation, so it still goes into the project.
void checkPlayable(const std::string& path) {
    if (!validInCodePage(path)) {
        printText(stderr, "standin-host: warning: " + shownBytes(path) +
                              " will not play: the playlist line is not valid in the system's code page " +
                              std::to_string(GetACP()) +
                              " (such a playlist reads on a system set to the code page it was written in)\n");
        return;
    }
    std::string whyNot;
    DecoderInfo info;
    if (!probeMediaFile(path.c_str(), &info, &whyNot))
        printText(stderr, "standin-host: warning: " + shownPath(path) + " will not play: " + shownText(whyNot) + "\n");
}

enum class SettingKind { plain, normalised, raw };

const char* const kSettingOptions[] = {"--param", "--norm", "--raw-norm"};

const char* unitOf(int32_t index) {
    static const char* const kUnits[kPluginParamCount] = {"", " ms", " min", " %", ""};
    return kUnits[index];
}

// "NAME=VALUE" with a name or index the plug-in knows and a value in range;
// the stored value in *stored. Empty when fine, else what is wrong.
std::string parseSetting(const std::string& text, SettingKind kind, int32_t* index, float* stored) {
    std::string option = kSettingOptions[int(kind)];
    size_t eq = text.find('=');
    *index = eq == std::string::npos ? -1 : findPluginParam(text.substr(0, eq));
    if (*index < 0)
        return "bad parameter setting \"" + text +
               "\" (NAME=VALUE, NAME one of Play, Xfade, IDint, random, scupd or 0 to 4)";
    std::string valueText = text.substr(eq + 1);
    const PluginParamRange& range = kPluginParamRanges[*index];
    if (kind == SettingKind::raw) {
        char* end = nullptr;
        double value = std::strtod(valueText.c_str(), &end);
        if (valueText.empty() || *end) return option + " " + text + ": " + valueText + " is not a number";
        *stored = float(value);  // out of range on purpose, to see what the plug-in makes of it
        return "";
    }
    double value;
    if (!parseNumber(valueText, &value)) return option + " " + text + ": " + valueText + " is not a number";
    if (range.toggle && value != 0 && value != 1)
        return option + " " + text + ": " + range.name + " is 0 (off) or 1 (on)";
    if (kind == SettingKind::normalised) {
        if (value < 0 || value > 1)
            return "--norm " + text + ": a stored value goes from 0 to 1 (--raw-norm stores any value)";
        *stored = float(value);
        return "";
    }
    if (value < range.minValue || value > range.maxValue) {
        char told[200];
        std::snprintf(told, sizeof told, "--param %s: %s goes from %g to %g%s", text.c_str(), range.name, range.minValue,
                      range.maxValue, unitOf(*index));
        return told;
    }
    *stored = float(plainToNormalized(*index, value));
    return "";
}

void printParams(AEffect* e) {
    for (int32_t i = 0; i < e->numParams; ++i) {
        std::string label = effectText(e, effGetParamLabel, i);
        printTextf(stdout, "  %-8s %s%s%s\n", effectText(e, effGetParamName, i).c_str(), effectText(e, effGetParamDisplay, i).c_str(),
                    label.empty() ? "" : " ", label.c_str());
    }
}

void printQueues(const PluginState& state) {
    const char* names[2] = {"normal", "ID"};
    for (int q = 0; q < 2; ++q) {
        printTextf(stdout, "%s queue: %d item(s)\n", names[q], (int)state.queues[q].size());
        for (const std::string& path : state.queues[q]) printText(stdout, "  " + shownPath(path) + "\n");
    }
}

// The project written over one of its own media files, or over a playlist
// or item named on the command line: empty when it is none of them.
std::string projectClash(const std::string& projectPath, const std::vector<std::string> (&words)[2], const ItemList& items) {
    const std::vector<RoleFile> output = {{projectPath, "the project"}};
    MediaClashCheck clashes(output);
    for (int q = 0; q < 2; ++q) {
        for (const std::string& path : items.queues[q]) {
            std::string clash = clashes.clashWith(path);
            if (!clash.empty()) return clash;
        }
    }
    std::vector<RoleFile> named;  // a playlist read is lost as surely as a media file
    for (int q = 0; q < 2; ++q)
        for (const std::string& word : words[q]) named.push_back({word, "the item"});
    return outputClash(output, named);
}

}  // namespace

int runNewProjectCommand(Arguments& args) {
    std::string dll = defaultPluginPath();
    args.take("plugin", &dll);
    std::vector<std::string> words[2] = {args.takeList("normal"), args.takeList("id")};
    std::vector<std::string> settings[3] = {args.takeAll("param"), args.takeAll("norm"), args.takeAll("raw-norm")};
    bool allowEmpty = args.takeFlag("empty");
    int bad = checkWordsLeft(args, "new-project", 1, "the project file to write");
    if (bad >= 0) return bad;
    std::string projectPath = args.rest()[0];

    PluginState state;
    for (int32_t i = 0; i < kPluginParamCount; ++i) state.params.push_back(0.0f);
    std::vector<std::pair<int32_t, float>> chosen;
    for (int kind = 0; kind < 3; ++kind) {
        for (const std::string& setting : settings[kind]) {
            int32_t index;
            float stored = 0.0f;
            std::string wrong = parseSetting(setting, SettingKind(kind), &index, &stored);
            if (!wrong.empty()) return usageError("new-project", wrong);
            chosen.push_back({index, stored});
        }
    }
    ItemList items;
    std::string whyNot;
    for (int q = 0; q < 2; ++q)
        for (const std::string& word : words[q])
            if (!addItems(word, q, &items, &whyNot)) return complain(1, whyNot);
    for (const std::string& warning : items.warnings) printText(stderr, "standin-host: warning: " + warning + "\n");
    for (const std::string& warning : items.unnamed) printUtf8(stderr, "standin-host: warning: " + warning + "\n");
    if (items.queues[0].empty() && items.queues[1].empty() && !allowEmpty)
        return usageError("new-project", "new-project: no items to put in the project (name media files, folders or "
                                         "playlists after --normal or --id, or give --empty for a project without items)");
    std::string clash = projectClash(projectPath, words, items);
    if (!clash.empty()) return complain(kExitUsage, "new-project: " + clash + "; nothing was written");
    if (!checkOutputPath(projectPath, &whyNot)) return complain(1, whyNot);

    HostedPlugin plugin;
    if (!plugin.open(dll, &whyNot)) return complain(1, whyNot);
    AEffect* e = plugin.effect();
    state.params.clear();
    for (int32_t i = 0; i < e->numParams; ++i) state.params.push_back(e->getParameter(e, i));  // its defaults
    for (const auto& setting : chosen)
        if (setting.first < int32_t(state.params.size())) state.params[size_t(setting.first)] = setting.second;
    std::unordered_set<std::string> checked;  // a station's list names the same files many times
    for (int q = 0; q < 2; ++q) {
        for (const std::string& path : items.queues[q])
            if (checked.insert(path).second) checkPlayable(path);
        state.queues[q] = std::move(items.queues[q]);
    }
    checked = {};

    // The plug-in takes the items through its chunk, as from a saved project,
    // and the project keeps its own answer.
    setChunk(e, encodeStateChunk(state));
    ProjectFile project = plugin.save();
    PluginState taken;
    if (!decodeStateChunk(project.chunk, &taken, &whyNot)) return complain(1, "the plug-in's chunk: " + whyNot);
    if (taken.queues[0] != state.queues[0] || taken.queues[1] != state.queues[1])
        return complain(1, "the plug-in did not take the items");
    if (!saveProject(projectPath.c_str(), project, &whyNot)) return complain(1, whyNot);

    printTextf(stdout, "%s: %d normal and %d ID item(s)\n", shownPath(projectPath).c_str(), (int)taken.queues[0].size(),
                (int)taken.queues[1].size());
    printParams(e);
    return 0;
}

int runShowCommand(Arguments& args) {
    std::string dll = defaultPluginPath();
    args.take("plugin", &dll);
    int bad = checkWordsLeft(args, "show", 1, "one project file");
    if (bad >= 0) return bad;
    ProjectFile project;
    std::string whyNot;
    if (!loadProject(args.rest()[0].c_str(), &project, &whyNot)) return complain(1, whyNot);
    PluginState state;
    decodeStateChunk(project.chunk, &state, nullptr);
    std::string damage = projectDamage(project);
    if (!damage.empty())
        printText(stderr, "standin-host: warning: " + shownPath(args.rest()[0]) + " is damaged: " + damage +
                              "; showing what could be read\n");

    HostedPlugin plugin;
    if (!plugin.open(dll, &whyNot) || !plugin.restore(project, &whyNot)) return complain(1, whyNot);
    printTextf(stdout, "%s: plug-in '%s', chunk of %d bytes, playing queue %d\n", shownPath(args.rest()[0]).c_str(),
                fourCharText(project.uniqueID).c_str(), (int)project.chunk.size(), (int)state.currentQueue);
    printParams(plugin.effect());
    printQueues(state);
    return 0;
}

int runDemoMediaCommand(Arguments& args) {
    int bad = checkWordsLeft(args, "make-demo-media", 1, "one folder");
    if (bad >= 0) return bad;
    std::vector<std::string> normal, ids;
    std::string whyNot;
    if (!writeDemoMedia(args.rest()[0].c_str(), &normal, &ids, &whyNot)) return complain(1, whyNot);
    for (const std::string& path : normal) printText(stdout, "normal\t" + shownPath(path) + "\n");
    for (const std::string& path : ids) printText(stdout, "id\t" + shownPath(path) + "\n");
    return 0;
}
