// The console program's commands. Each takes the words after its name and
// returns the process exit code: 0 done, 1 failed, 2 bad usage.
#pragma once
#include "host/command_line.h"

int runInfoCommand(Arguments& args);
int runNewProjectCommand(Arguments& args);
int runShowCommand(Arguments& args);
int runRenderCommand(Arguments& args);
int runDemoMediaCommand(Arguments& args);
int runTortureCommand(Arguments& args);

// Prints "standin-host: what" on stderr and returns code.
int complain(int code, const std::string& what);
