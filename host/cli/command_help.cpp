/*
 * Holds the program's help as tables of commands and options, and builds the printed texts from
 * them. The top help walks the command table for one line each; a command's own help adds its
 * options, wrapped into a column, and its details, and both end with the host options and the exit
 * codes. The same tables decide which option words a command accepts, so an option missing from
 * its row is refused as well as undocumented. The tables are constant and the functions keep no
 * state: each builds its result anew or looks a row up, so they can be called in any order.
 */
#include "host/cli/command_help.h"

#include <cstring>

// Carries its own line end, unlike the result of usageLine, which stops without one.
const char kVersionText[] = "standin-host 1.1 (plays plug-ins that report version 1100)\n";

namespace {

// Options that several commands share stand here once and are copied into each row that lists
// them. The name has no leading dashes: appendOptions puts them on for printing and unknownOption
// takes them off before comparing. The value is "" for an option that takes none; it must not be
// null, because its first character is read.
const OptionHelp kPluginOption = {"plugin", "DLL", "the plug-in to load (default: sembrolinator.dll beside this program)"};
const OptionHelp kSeedOption = {"seed", "N",
                                "the tick count the plug-in reads when it is loaded (0 to 4294967295); it seeds the "
                                "plug-in's random generator, so the same seed gives the same rotation"};

// The operator's page, for stream and gui alike.
const OptionHelp kControlOption = {
    "control", "HOST:PORT",
    "serve the operator's page at http://HOST:PORT/: what plays and comes next, both queues, and the editor's "
    "commands from a browser, carried out by the plug-in's editor; 127.0.0.1 keeps it to this machine"};
// The name and value are too wide for the option column, so this option's text starts on the line
// below them.
const OptionHelp kControlTokenOption = {
    "control-token-file", "FILE",
    "the token the page must send with every request, on the first line of FILE (16 characters or more); needed "
    "when --control names an address other than 127.0.0.1"};
const OptionHelp kControlMediaOption = {
    "control-media", "DIR", "the page may add files and folders from DIR (never from outside it)"};
// Option texts are written without line breaks, since appendWrapped sets the lines; a newline
// inside one would upset its count of the columns.
const OptionHelp kTitlesOption = {
    "titles", "plugin|tags",
    "where each item's title comes from: plugin (the default), the title the plug-in sends, its file name without "
    "the extension; or tags, \"Artist - Title\" from the file's tags (ID3v2 and ID3v1, Vorbis comments, Opus tags), "
    "the title alone when there is no artist, the plug-in's title when the tags give no title. With tags the play "
    "log has a fifth field, the title"};

// Taken by every command, before the command sees its words.
const std::vector<OptionHelp> kHostOptions = {
    {"without", "NAME",
     "the host lacks this function: DB2SLIDER, SLIDER2DB, resolve_fn, relative_fn, PCM_Source_CreateFromFile, "
     "plugin_getFilterList, get_ini_file, GetMainHwnd or IsMediaExtension (may be given more than once)"},
    {"verbose", "", "print each automation notice and the host's notes at the end"},
    {"ini", "FILE", "the INI file the host names to the plug-in (default: standin-host.ini beside this program)"},
    {"no-contract-checks", "", "do not stop when the plug-in misuses a media source"},
    {"help", "", "this command's help (also -h)"},
    {"version", "", "the program's version"},
};

// Each row gives name, synopsis, summary, options and details, and the top help lists the rows in
// this order. Details are printed as they stand, so they carry their own line breaks, but no last
// one, which commandHelpText adds. A field with nothing to say is "", not null, because the code
// reads its first character to decide whether to print it.
const CommandHelp kCommands[] = {
    {"info", "PATH-TO-DLL", "what the plug-in reports to a host", {}, ""},
    {"new-project",
     "PROJECT [--normal ITEM...] [--id ITEM...] [options]",
     "a project with these items and parameter values",
     {{"normal", "ITEM...", "items for the normal queue: media files, folders (searched with their subfolders for "
                            "media files), .m3u/.m3u8 and .pls playlists"},
      {"id", "ITEM...", "items for the ID queue, the same kinds"},
      {"param", "NAME=VALUE", "a parameter in its own unit: Play 0/1, Xfade 0-3000 ms, IDint 0.5-1200 min, "
                              "random 0-100 %, scupd 0/1; NAME may be the index 0 to 4"},
      {"norm", "NAME=VALUE", "a parameter as the plug-in stores it, 0 to 1"},
      {"raw-norm", "NAME=VALUE", "any stored value, unchecked (out of range, negative, huge), to test the plug-in"},
      {"empty", "", "allow a project without items"},
      kPluginOption},
     "A name that names nothing is refused; one ending in \\ or / must be a folder. Playlists are read as the\n"
     "plug-in reads them (UTF-8 or UTF-16 by their mark, UTF-8 without one, file:// URIs, relative entries from\n"
     "the playlist's folder); a line \"#SEMBROLINAT_CAT=1\" sends the entries after it to the ID queue, \"=0\" back\n"
     "to the normal one. Each folder is searched once; names the ANSI code page cannot hold are left out with a\n"
     "warning. Files the host cannot play are named in a warning and stay in the project (the plug-in passes\n"
     "over them). A project with no items is refused unless --empty is given. A .pls playlist gives its FileN=\n"
     "entries in the order of N (TitleN= and LengthN= are passed over), read as an .m3u playlist's lines are;\n"
     "other playlist types (.xspf, .asx, .wpl, .cue ...) are refused by name."},
    {"show", "PROJECT", "the parameters and queues a project holds", {kPluginOption}, ""},
    {"render",
     "PROJECT OUT.wav --seconds S [options]",
     "plays the project into a stereo WAV file",
     {{"seconds", "S", "length of audio to render, above 0 and at most a day"},
      {"block", "N", "frames per processing block, 1 to 65536 (default 512)"},
      {"rate", "R", "sample rate in Hz, 1000 to 768000 (default 44100)"},
      {"format", "f32|s24|s16", "sample format of OUT.wav: 32-bit float (default), 24-bit or 16-bit with dither"},
      {"threaded", "", "an audio thread renders while the main thread calls idle, as a workstation drives the "
                       "plug-in (for testing): the item switches may fall on other frames at each run, and it costs "
                       "more CPU time; by default one thread renders and calls idle after a fixed number of blocks, "
                       "so the same project, seed and options give the same file"},
      {"deterministic", "", "the default mode, named (accepted for scripts written when it was not the default)"},
      kSeedOption,
      {"log", "FILE", "write the play log (start time, file, queue of every item) to FILE"},
      kTitlesOption,
      {"timeline", "FILE.svg", "draw which item played when into FILE.svg"},
      {"no-save", "", "leave the project as it was (by default the rotation is saved back so the next run carries on)"},
      {"partial", "", "go on with a project that did not load whole; it is then never saved over the original"},
      {"quiet", "", "no progress on standard error"},
      kPluginOption},
     "Every output file is checked before the render starts; an output that is the same file as another output,\n"
     "the project (unless it is the project saved back) or one of its media files is refused with exit code 2.\n"
     "Each file that cannot be played is reported once.\n"
     "At the end a summary tells how many items played, how many could not be opened and how much was silence;\n"
     "a render that is all silence ends with exit code 4."},
    {"make-demo-media", "FOLDER", "writes a small demo media set and lists it", {}, ""},
    {"torture", "[--seed N] [--quick]",
     "seeded abuse of the plug-in: lifecycle, dispatcher, parameters, processing, automation, editor and state",
     {{"seed", "N", "the seed of the run, 0 to 4294967295 (default: from the clock); the tick count each instance "
                    "of the plug-in reads is drawn from it too, so a seed gives the same checks at every run"},
      {"quick", "", "short rounds"},
      kPluginOption},
     "The editor round needs a display; without one it is skipped with a message."},
    {"gui", "PROJECT [options]",
     "opens a project in a host window with the editor, playing it",
     {{"out", "FILE.wav", "where the audio goes when no sound device opens (default: PROJECT.wav), written at the "
                          "pace of real time"},
      {"seconds", "S", "close the window after S seconds"},
      kSeedOption,
      {"log", "FILE", "write the play log (start time, file, queue of every item) to FILE"},
      kTitlesOption,
      kControlOption,
      kControlTokenOption,
      kControlMediaOption,
      kPluginOption},
     "Needs a display (under Wine: an X server and DISPLAY); without one it ends with exit code 1. The project is\n"
     "saved back when the window closes. At the end the summary of render follows; nothing but silence played ends\n"
     "with exit code 4. The stream-source window shows each title the plug-in sends, or with --titles tags the\n"
     "title from the file's tags."},
    {"stream", "PROJECT --server URL (--password-file FILE | --password P) [options]",
     "plays the project live and sends it to an Icecast server, with each title as the stream's metadata",
     {{"server", "URL", "the server and mount: http://HOST:PORT/MOUNT (port 8000 when left out); USER@ before the "
                        "host logs in as another user than source"},
      {"password-file", "FILE", "the source password, on the first line of FILE"},
      {"password", "P", "the source password itself; it shows in the process list, so prefer --password-file"},
      {"format", "mp3|ogg", "MP3 through LAME (default) or Ogg Vorbis"},
      {"bitrate", "KBPS", "kbit/s, 32 to 320 (default 128); Ogg Vorbis takes 45 and up"},
      {"name", "TEXT", "the stream's name, as listeners' players show it"},
      {"description", "TEXT", "the stream's description"},
      {"seconds", "S", "stop after S seconds (default: run until Ctrl-C)"},
      {"log", "FILE", "write the play log (start time, file, queue of every item) to FILE"},
      kTitlesOption,
      {"no-save", "", "leave the project as it was (by default the rotation is saved back so the next run carries on)"},
      {"no-reconnect", "", "end when the server goes away instead of trying again"},
      kSeedOption,
      kControlOption,
      kControlTokenOption,
      kControlMediaOption,
      kPluginOption},
     "Plays at the pace of the clock at 44100 Hz, opening the plug-in's editor in a window that is never shown:\n"
     "the editor sends the titles (with scupd on; --titles tags sends the tags' title for each). Prints a line per\n"
     "title sent. A server that cannot be reached or refuses the login ends it at once with exit code 1, nothing\n"
     "saved. A server that goes away later is tried again after 1, 1.5, 2.3 ... up to 30 s while the rotation\n"
     "plays on. Ctrl-C ends the stream and saves."},
    {"sound-check", "", "says whether a sound device opens (exit 0) or not (exit 1)", {}, ""},
};

// A bare "--" is too short to count, and words with a single dash, such as -h or a negative
// number, are not option words either.
bool isOptionWord(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

// Compares whole names, so "control" does not match "control-media" and abbreviations are not
// accepted. The result points into the caller's vector and is good only as long as that vector is;
// null means no such option.
const OptionHelp* findOption(const std::vector<OptionHelp>& options, const std::string& name) {
    for (const OptionHelp& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

// Leaves 76 characters of text on each line. The first line counts on the caller having already
// filled the text up to kTextColumn.
constexpr size_t kTextColumn = 24, kLineWidth = 100;

// The option's text in lines of at most kLineWidth, from kTextColumn on.
void appendWrapped(std::string* text, const char* words) {
    // Holds the words of the line being built, without the indent, which the width test adds back
    // as kTextColumn.
    std::string line;
    const char* at = words;
    while (*at) {
        // Null at the last word, whose length then runs to the end of the text.
        const char* end = std::strchr(at, ' ');
        size_t length = end ? size_t(end - at) : std::strlen(at);
        // The 1 is the space before the word. With 70 characters on the line, a word of 5 gives 24
        // + 70 + 1 + 5 = 100 and still fits, while a word of 6 starts a new line. A word wider
        // than the whole column is not split: it gets a line to itself, and the test for an empty
        // line keeps a blank one from being put out before it.
        if (!line.empty() && kTextColumn + line.size() + 1 + length > kLineWidth) {
            *text += line + "\n" + std::string(kTextColumn, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(at, length);
        // Now at a space or at the end of the text. Skipping the whole run of spaces means that
        // double spaces print as one and that a trailing space adds no empty word.
        at += length;
        while (*at == ' ') ++at;
    }
    *text += line + "\n";
}

// Puts the option and its value on the left and the text from kTextColumn on. "  --seed N" is 10
// characters long and gets 14 spaces. "  --control-token-file FILE" has 27, so its text begins on
// the next line. A head of exactly 24 moves the text down too, since it would otherwise touch it.
void appendOptions(std::string* text, const std::vector<OptionHelp>& options) {
    for (const OptionHelp& option : options) {
        std::string head = std::string("  --") + option.name + (*option.value ? std::string(" ") + option.value : "");
        *text += head;
        *text += head.size() < kTextColumn ? std::string(kTextColumn - head.size(), ' ')
                                           : std::string("\n") + std::string(kTextColumn, ' ');
        // Ends the option's last line too, so nothing is added between one option and the next.
        appendWrapped(text, option.text);
    }
}

// Goes out unwrapped, so its lines are broken by hand and it brings its own final newline.
const char kExitCodes[] =
    "Exit codes: 0 done; 1 failed (a file could not be read or written, the plug-in refused, the render stopped\n"
    "early); 2 bad usage; 3 the plug-in misused a media source (see --no-contract-checks); 4 the render was all\n"
    "silence; 5 out of memory; 6 the host or the plug-in crashed or aborted; 130 render stopped by Ctrl-C (the\n"
    "files hold what was rendered).\n";

}  // namespace

// The pointer leads into the constant table and stays good while the program runs. Null means the
// word names no row; that includes "help", which the top help mentions but the table does not
// hold.
const CommandHelp* findCommandHelp(const std::string& name) {
    for (const CommandHelp& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// What every help text ends with.
static void appendHostOptionsAndExitCodes(std::string* text, const char* heading) {
    *text += heading;
    // The heading brings its own blank line before it and its line end, so the options can follow
    // directly.
    appendOptions(text, kHostOptions);
    *text += "\n";
    *text += kExitCodes;
}

// Adds the space only when there is a synopsis, so "sound-check" leaves none at the end. There is
// no newline, because the callers go on differently.
static std::string usageText(const CommandHelp& command) {
    return std::string("usage: standin-host ") + command.name + (*command.synopsis ? " " : "") + command.synopsis;
}

std::string topHelpText() {
    std::string text = "usage: standin-host COMMAND ... [host options]\n"
                       "       standin-host help COMMAND | COMMAND --help | --version\n"
                       "A stand-in for the workstation: loads the plug-in DLL and drives it.\n\nCommands:\n";
    for (const CommandHelp& command : kCommands) {
        std::string head = std::string("  ") + command.name;
        // Summaries line up at column 18: "  info" is 6 characters and gets 12 spaces, "
        // make-demo-media" is 17 and gets one. A longer name would still get one space, but push
        // its summary out of line.
        text += head + std::string(head.size() < 18 ? 18 - head.size() : 1, ' ') + command.summary + "\n";
    }
    appendHostOptionsAndExitCodes(&text, "\nHost options, taken by every command:\n");
    return text;
}

std::string commandHelpText(const CommandHelp& command) {
    std::string text = usageText(command) + "\n" + command.summary + "\n";
    // Without this test a command with no options of its own, such as info, would show a heading
    // with nothing under it.
    if (!command.options.empty()) {
        text += "\nOptions:\n";
        appendOptions(&text, command.options);
    }
    if (*command.details) text += std::string("\n") + command.details + "\n";
    appendHostOptionsAndExitCodes(&text, "\nHost options:\n");
    return text;
}

// The short answer to bad usage: two lines, the second without a line end.
std::string usageLine(const CommandHelp& command) {
    return usageText(command) + "\n(standin-host help " + command.name + " lists every option)";
}

// Gives back the first option word that neither the command nor the host knows, whole as it was
// typed, or "" when there is none. The two cannot be confused, as an option word has at least
// three characters. Only names are checked, not whether a value is present or valid.
std::string unknownOption(const CommandHelp& command, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // Values and plain arguments are passed over here. A value that itself begins with "--" is
        // still taken for an option and checked as one.
        if (!isOptionWord(word)) continue;
        // Cuts off the dashes and anything from '=' on: in "--seed=5" the '=' is at 6, so 6 - 2 =
        // 4 characters remain, "seed". The first two characters are dashes, so the subtraction
        // cannot go below zero. "--=5" leaves an empty name, which matches no option and is
        // reported.
        std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
        // Host options are accepted for every command, though the command's own list does not
        // repeat them.
        if (!findOption(command.options, name) && !findOption(kHostOptions, name)) return word;
    }
    return "";
}
