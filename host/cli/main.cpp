// standin-host: the project's own stand-in for the ZELMOR workstation, a
// console program that loads a VST 2.4 plug-in DLL and drives it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/cli/command_help.h"
#include "host/cli/console_text.h"
#include "host/cli/commands.h"
#include "host/plugin/contract_checks.h"
#include "host/plugin/host_services.h"
#ifdef STANDIN_HAS_GUI
#include "host/gui/gui_command.h"
#endif

namespace {

// Host-wide options, taken out before the command sees its words.
bool takeHostOptions(Arguments* args) {
    for (const std::string& name : args->takeAll("without")) {
        if (!switchOffHostFunction(name.c_str())) {
            complain(2, "--without: the host has no function named " + name);
            return false;
        }
    }
    std::string ini;
    if (args->take("ini", &ini)) setHostIniFile(ini);
    setHostVerbose(args->takeFlag("verbose"));
    if (!args->takeFlag("no-contract-checks")) startContractChecks();
    return true;
}

// The build has no exceptions: without this a failed allocation would end
// the program like a contract breach. No allocation here.
void outOfMemory() {
    std::fputs("standin-host: out of memory\n", stderr);
    std::fflush(stderr);
    std::_Exit(kExitOutOfMemory);
}

// An abort (a library error the build cannot throw) would otherwise end the
// program with 3, the code of a contract breach.
void aborted(int) {
    std::fputs("standin-host: internal error: the program aborted\n", stderr);
    std::fflush(stderr);
    std::_Exit(kExitCrash);
}

// A crash in the host or the plug-in: named, with the module it came from,
// instead of the system's default report.
LONG WINAPI crashed(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    char module[MAX_PATH] = "an unknown module";
    HMODULE owner = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &owner))
        GetModuleFileNameA(owner, module, sizeof module);
    std::fprintf(stderr, "standin-host: crashed: exception 0x%08lx at %p in %s\n",
                 static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress, module);
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(kExitCrash);
}

bool wantsHelp(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

bool wantsVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) return true;
    return false;
}

// help, help COMMAND, --help, -h, --version and COMMAND --help; -1 when the
// words ask for none of them.
int answerHelp(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    if (argc < 2) {
        printText(stderr, topHelpText());
        return kExitUsage;
    }
    if (wantsVersion(argc, argv)) {
        printText(stdout, kVersionText);
        return kExitDone;
    }
    if (first == "--help" || first == "-h" || (first == "help" && argc == 2)) {
        printText(stdout, topHelpText());
        return kExitDone;
    }
    std::string about = first == "help" ? argv[2] : wantsHelp(argc, argv) ? first : "";
    if (about.empty()) return -1;
    const CommandHelp* command = findCommandHelp(about);
    if (!command) return complain(kExitUsage, "no command named " + about + "; standin-host --help lists them");
    printText(stdout, commandHelpText(*command));
    return kExitDone;
}

}  // namespace

int complain(int code, const std::string& what) {
    printText(stderr, "standin-host: " + what + "\n");
    return code;
}

int usageError(const char* command, const std::string& what) {
    const CommandHelp* help = findCommandHelp(command);
    return complain(kExitUsage, help ? what + "\n" + usageLine(*help) : what);
}

int checkWordsLeft(const Arguments& args, const char* command, size_t wanted, const char* what) {
    if (!args.repeatedOption().empty())
        return usageError(command, std::string(command) + ": " + args.repeatedOption() + " is given twice; give it once");
    std::string option = args.leftoverOption();
    if (!option.empty()) return usageError(command, std::string(command) + ": " + option + " wants a value");
    if (args.rest().size() == wanted) return -1;
    std::string told = std::string(command) + " wants " + what;
    if (args.rest().size() > wanted) told += "; unexpected: " + args.rest()[wanted];
    return usageError(command, told);
}

int main(int argc, char** argv) {
    // Plain \n line ends: scripts on either side read this program's output.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::set_new_handler(outOfMemory);
    std::signal(SIGABRT, aborted);
    SetUnhandledExceptionFilter(crashed);
    int helped = answerHelp(argc, argv);
    if (helped >= 0) return helped;
    std::string command = argv[1];
    const CommandHelp* help = findCommandHelp(command);
    if (!help) {
        complain(kExitUsage, "unknown command " + command);
        printText(stderr, topHelpText());
        return kExitUsage;
    }
    Arguments args(argc, argv, 2);
    std::string unknown = unknownOption(*help, args.rest());
    if (!unknown.empty()) return complain(kExitUsage, command + ": unknown option " + unknown + "\n" + usageLine(*help));
    if (!takeHostOptions(&args)) return kExitUsage;
    if (command == "info") return runInfoCommand(args);
    if (command == "new-project") return runNewProjectCommand(args);
    if (command == "show") return runShowCommand(args);
    if (command == "render") return runRenderCommand(args);
    if (command == "make-demo-media") return runDemoMediaCommand(args);
    if (command == "torture") return runTortureCommand(args);
    if (command == "stream") return runStreamCommand(args);
#ifdef STANDIN_HAS_GUI
    if (command == "gui") {
        // The gui command sees "gui" and its own words, host-wide options taken out.
        std::vector<std::string> words = args.rest();
        words.insert(words.begin(), command);
        std::vector<char*> guiArgv;
        for (std::string& w : words) guiArgv.push_back(&w[0]);
        guiArgv.push_back(nullptr);
        return runGuiCommand(int(words.size()), guiArgv.data());
    }
    if (command == "sound-check") return runSoundCheckCommand();
#endif
    return complain(kExitFailed, command + " is not part of this build");
}
