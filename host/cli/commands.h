// The console program's commands. Each takes the words after its name and
// returns the process exit code (kExit... in command_help.h).
#pragma once
#include "host/cli/command_line.h"

int runInfoCommand(Arguments& args);
int runNewProjectCommand(Arguments& args);
int runShowCommand(Arguments& args);
int runRenderCommand(Arguments& args);
int runDemoMediaCommand(Arguments& args);
int runTortureCommand(Arguments& args);
int runStreamCommand(Arguments& args);

// Prints "standin-host: what" on stderr and returns code.
int complain(int code, const std::string& what);
// A command line the command cannot use: what is wrong, its usage line, exit 2.
int usageError(const char* command, const std::string& what);
// After the options are taken: -1 when exactly `wanted` plain words are left
// (named `what` in the message), else the usage error to return.
int checkWordsLeft(const Arguments& args, const char* command, size_t wanted, const char* what);
