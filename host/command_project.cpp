// new-project, show and make-demo-media: making and reading the host's
// project files, and the media to put in them.
#include <cstdio>

#include "host/commands.h"
#include "host/host_services.h"
#include "host/hosted_plugin.h"
#include "host/media/demo_media.h"
#include "host/media/wav_source.h"

namespace {

// Warns about a file the host will not be able to play; the plug-in passes
// over such an item in its rotation, so it still goes into the project.
void checkPlayable(const std::string& path) {
    // The source is opened only to learn whether it can be, and destroyed at once; the result is a
    // warning on stderr and never stops the command.
    std::string whyNot;
    MediaSource* source = openWavSource(path.c_str(), &whyNot);
    if (source) source->destroy();
    else std::fprintf(stderr, "standin-host: warning: %s will not play: %s\n", path.c_str(), whyNot.c_str());
}

// "NAME=VALUE" with a name or index the plug-in knows and a number.
bool parseSetting(const std::string& text, int32_t* index, double* value) {
    // Splits at the first '=', so "Xfade=2.5" gives the name "Xfade" and the number 2.5. Without
    // an '=' neither output is written, so callers may read them only after a true result.
    size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    *index = findPluginParam(text.substr(0, eq));
    return *index >= 0 && parseNumber(text.substr(eq + 1), value);
}

void printParams(AEffect* e) {
    // Names, values and units are the plug-in's own texts, so this shows what it holds now and not
    // what the command line asked for.
    for (int32_t i = 0; i < e->numParams; ++i) {
        std::string label = effectText(e, effGetParamLabel, i);
        std::printf("  %-8s %s%s%s\n", effectText(e, effGetParamName, i).c_str(), effectText(e, effGetParamDisplay, i).c_str(),
                    label.empty() ? "" : " ", label.c_str());
    }
}

void printQueues(const PluginState& state) {
    // The position is the queue number used throughout: 0 is normal, 1 is ID.
    const char* names[2] = {"normal", "ID"};
    for (int q = 0; q < 2; ++q) {
        std::printf("%s queue: %d item(s)\n", names[q], (int)state.queues[q].size());
        for (const std::string& path : state.queues[q]) std::printf("  %s\n", path.c_str());
    }
}

const char* const kNewProjectUsage =
    "usage: standin-host new-project PROJECT --normal FILE... [--id FILE...] [--param NAME=VALUE]... "
    "[--norm NAME=VALUE]... [--plugin DLL]";

}  // namespace

int runNewProjectCommand(Arguments& args) {
    std::string dll = defaultPluginPath();
    args.take("plugin", &dll);
    std::vector<std::string> queues[2] = {args.takeList("normal"), args.takeList("id")};
    std::vector<std::string> plain = args.takeAll("param"), normalised = args.takeAll("norm");
    // Every known option has been taken by now, so exactly one word, the project's path, may be
    // left; a word that still looks like an option is one this command does not know.
    if (args.rest().size() != 1 || !args.leftoverOption().empty()) return complain(2, kNewProjectUsage);
    std::string projectPath = args.rest()[0];

    HostedPlugin plugin;
    std::string whyNot;
    if (!plugin.open(dll, &whyNot)) return complain(1, whyNot);
    AEffect* e = plugin.effect();

    PluginState state;
    // Indexed by parameter number, so the settings below overwrite single entries and the others
    // keep what the fresh plug-in reported.
    for (int32_t i = 0; i < e->numParams; ++i) state.params.push_back(e->getParameter(e, i));  // its defaults
    // All --param settings are applied before any --norm, whatever their order on the command
    // line. For the same parameter a --norm therefore wins, and within one kind the last setting
    // does.
    for (int kind = 0; kind < 2; ++kind) {
        for (const std::string& setting : kind == 0 ? plain : normalised) {
            int32_t index;
            double value;
            // The order of the tests matters, as index holds a value only once parseSetting has
            // succeeded. The last test keeps index inside the parameters this plug-in really has.
            if (!parseSetting(setting, &index, &value) || index >= int32_t(state.params.size()))
                return complain(2, "bad parameter setting \"" + setting + "\" (NAME=VALUE, NAME one of Play, Xfade, "
                                   "IDint, random, scupd or 0 to 4)");
            // A --param value is in the parameter's own units and is converted first; a --norm
            // value goes in as it stands.
            state.params[size_t(index)] = float(kind == 0 ? plainToNormalized(index, value) : value);
        }
    }
    for (int q = 0; q < 2; ++q) {
        for (const std::string& file : queues[q]) {
            state.queues[q].push_back(fullPath(file));
            checkPlayable(state.queues[q].back());
        }
    }

    // The plug-in takes the items through its chunk, as from a saved project,
    // and the project keeps its own answer.
    setChunk(e, encodeStateChunk(state));
    ProjectFile project = plugin.save();
    PluginState taken;
    // Decoding the chunk that came back shows what the plug-in really holds. The comparison covers
    // the number, order and text of the paths, and a difference ends the command before the
    // project file is written.
    if (!decodeStateChunk(project.chunk, &taken, &whyNot)) return complain(1, "the plug-in's chunk: " + whyNot);
    if (taken.queues[0] != state.queues[0] || taken.queues[1] != state.queues[1])
        return complain(1, "the plug-in did not take the items");
    if (!saveProject(projectPath.c_str(), project, &whyNot)) return complain(1, whyNot);

    std::printf("%s: %d normal and %d ID item(s)\n", projectPath.c_str(), (int)taken.queues[0].size(),
                (int)taken.queues[1].size());
    printParams(e);
    return 0;
}

int runShowCommand(Arguments& args) {
    std::string dll = defaultPluginPath();
    args.take("plugin", &dll);
    // A result of zero or more is an exit code to return at once; a negative one means the words
    // are in order.
    int bad = checkWordsLeft(args, "show", 1, "one project file");
    if (bad >= 0) return bad;
    ProjectFile project;
    std::string whyNot;
    if (!loadProject(args.rest()[0].c_str(), &project, &whyNot)) return complain(1, whyNot);
    PluginState state;
    // Damage is only a warning here, and state keeps what was decoded before it, which the listing
    // below prints.
    if (!decodeStateChunk(project.chunk, &state, &whyNot))
        std::fprintf(stderr, "standin-host: warning: %s; showing what could be read\n", whyNot.c_str());

    HostedPlugin plugin;
    // The plug-in is restored only if it opened, and whichever step failed has left its reason in
    // whyNot.
    if (!plugin.open(dll, &whyNot) || !plugin.restore(project, &whyNot)) return complain(1, whyNot);
    std::printf("%s: plug-in '%s', chunk of %d bytes, playing queue %d\n", args.rest()[0].c_str(),
                fourCharText(project.uniqueID).c_str(), (int)project.chunk.size(), (int)state.currentQueue);
    // The parameters come from the restored plug-in, the queues from the host's own decoding of
    // the chunk.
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
    // One file to a line, its kind and path parted by a tab, so that a script can split the
    // output.
    for (const std::string& path : normal) std::printf("normal\t%s\n", path.c_str());
    for (const std::string& path : ids) std::printf("id\t%s\n", path.c_str());
    return 0;
}
