// What each command takes, in one table: the help texts are made from it and
// the command line is checked against it, so the two cannot disagree.
#pragma once
#include <string>
#include <vector>

// Exit codes of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;     // a file could not be read or written, the plug-in refused, ...
constexpr int kExitUsage = 2;      // the command line was wrong
// 3 is kContractBreachExitCode (contract_checks.h)
constexpr int kExitSilence = 4;    // render: the whole output was silence
constexpr int kExitOutOfMemory = 5;
constexpr int kExitCrash = 6;        // the host or the plug-in crashed or aborted
constexpr int kExitInterrupted = 130;  // render: stopped by Ctrl-C, files written with what was done

extern const char kVersionText[];

struct OptionHelp {
    const char* name;   // without the leading "--"
    const char* value;  // "" for a switch
    const char* text;
};

struct CommandHelp {
    const char* name;
    const char* synopsis;  // after "standin-host NAME "
    const char* summary;   // one line for the command list
    std::vector<OptionHelp> options;
    const char* details;   // "" or paragraphs printed after the options
};

// Null for a name that is not a command.
const CommandHelp* findCommandHelp(const std::string& name);

std::string topHelpText();
std::string commandHelpText(const CommandHelp& command);
// "usage: standin-host NAME SYNOPSIS" and where to find the rest.
std::string usageLine(const CommandHelp& command);

// The first word that looks like an option ("--name", "--name=value") that
// neither the command nor the host takes; empty when all are known.
std::string unknownOption(const CommandHelp& command, const std::vector<std::string>& words);
