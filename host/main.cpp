// standin-host: the project's own stand-in for the ZELMOR workstation, a
// console program that loads a VST 2.4 plug-in DLL and drives it.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "host/commands.h"
#include "host/contract_checks.h"
#include "host/host_services.h"
#ifdef STANDIN_HAS_GUI
#include "host/gui/gui_command.h"
#endif

namespace {

// One literal, printed as it stands by fputs, so a percent sign in it needs no escaping. The gui
// line is compiled under the same condition as the gui branch in main, so the help offers that
// command only where it exists.
const char kUsage[] =
    "usage: standin-host COMMAND ... [--without NAME]... [--verbose] [--ini FILE] [--no-contract-checks]\n"
    "  info PATH-TO-DLL                  what the plug-in reports to a host\n"
    "  new-project PROJECT --normal FILE... [--id FILE...] [--param NAME=VALUE]... [--norm NAME=VALUE]...\n"
    "                                    a project with these items; --param takes plain values\n"
    "                                    (IDint=1 is one minute), --norm normalised ones (0 to 1)\n"
    "  show PROJECT                      the parameters and queues a project holds\n"
    "  render PROJECT OUT.wav --seconds S [--block N] [--rate R] [--deterministic]\n"
    "         [--log FILE] [--timeline FILE.svg] [--no-save]\n"
    "                                    plays the project into a 32-bit float stereo WAV file\n"
    "  make-demo-media FOLDER            writes a small demo media set and lists it\n"
    "  torture [--seed N] [--quick]      seeded abuse of the plug-in: lifecycle, dispatcher, parameters,\n"
    "                                    processing, automation, editor (needs a display) and state\n"
#ifdef STANDIN_HAS_GUI
    "  gui ...                           opens a project in a host window with the editor\n"
#endif
    "Commands that load a plug-in take --plugin DLL (default: sembrolinator.dll beside this program).\n"
    "--without NAME makes the host lack one of its functions: DB2SLIDER, SLIDER2DB, resolve_fn,\n"
    "relative_fn, PCM_Source_CreateFromFile, plugin_getFilterList, get_ini_file, GetMainHwnd,\n"
    "IsMediaExtension.\n"
    "The host stops with exit code 3 when the plug-in misuses a media source (an operation after\n"
    "destroy, destroy twice or on the audio thread, a malformed or oversized read request, a source\n"
    "alive after the last effClose); --no-contract-checks turns that off.\n";

// Host-wide options, taken out before the command sees its words.
bool takeHostOptions(Arguments* args) {
    // Every --without is handled in turn, and the first unknown name ends the run: false makes
    // main return 2 before any command starts. The code that complain returns is not used here.
    for (const std::string& name : args->takeAll("without")) {
        if (!switchOffHostFunction(name.c_str())) {
            complain(2, "--without: the host has no function named " + name);
            return false;
        }
    }
    std::string ini;
    // Without --ini the host's own setting is left untouched.
    if (args->take("ini", &ini)) setHostIniFile(ini);
    setHostVerbose(args->takeFlag("verbose"));
    // The checks are on unless refused, and start here so that they are already running when a
    // command loads a plug-in.
    if (!args->takeFlag("no-contract-checks")) startContractChecks();
    return true;
}

}  // namespace

// Hands `code` back unchanged, so that a caller can report and return in one statement.
int complain(int code, const std::string& what) {
    std::fprintf(stderr, "standin-host: %s\n", what.c_str());
    return code;
}

int main(int argc, char** argv) {
    // Plain \n line ends: scripts on either side read this program's output.
    _setmode(_fileno(stdout), _O_BINARY);
    // Messages and the usage text for a bad call go to stderr, so it needs the same line ends as
    // stdout.
    _setmode(_fileno(stderr), _O_BINARY);
    // Help is recognised only as the first word, and before any option is read. Asked for, it goes
    // to stdout with exit code 0; a call with no words gets the same text on stderr and 2.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    Arguments args(argc, argv, 2);
    // Has to come before the dispatch: it removes the host-wide options from `args`, so no command
    // meets them among its own words.
    if (!takeHostOptions(&args)) return 2;
    if (command == "info") return runInfoCommand(args);
    if (command == "new-project") return runNewProjectCommand(args);
    if (command == "show") return runShowCommand(args);
    if (command == "render") return runRenderCommand(args);
    if (command == "make-demo-media") return runDemoMediaCommand(args);
    if (command == "torture") return runTortureCommand(args);
#ifdef STANDIN_HAS_GUI
    if (command == "gui") {
        // The gui command sees "gui" and its own words, host-wide options taken out.
        std::vector<std::string> words = args.rest();
        // runGuiCommand expects its own name as argv[0], so the command goes back in front of the
        // remaining words.
        words.insert(words.begin(), command);
        std::vector<char*> guiArgv;
        // The pointers lead into the strings of `words`, so that vector must not change or go away
        // until runGuiCommand returns.
        for (std::string& w : words) guiArgv.push_back(&w[0]);
        // Closes the array with a null as a real argv has, which the count leaves out: "gui", a
        // project and --verbose give two words and three pointers.
        guiArgv.push_back(nullptr);
        return runGuiCommand(int(words.size()), guiArgv.data());
    }
#endif
    // Reached only when no branch above matched; a build without the gui also ends here for "gui".
    complain(2, "unknown command " + command);
    std::fputs(kUsage, stderr);
    return 2;
}
