// info: what a plug-in reports about itself to a host.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/media/decoder.h"

namespace {

// Sent to the plug-in word for word through effCanDo, in this order.
const char* const kCanDoTexts[] = {"hasBrintuExtensions", "hasBrintuViewAsConfig", "noSuchCapability"};

// Turns set bits into names: 49 is 1 + 16 + 32 and gives "hasEditor canReplacing programChunks".
// Bits without a name here are left out, which is why the caller prints the raw number too.
std::string flagNames(int32_t flags) {
    static const struct {
        int32_t bit;
        const char* name;
    } names[] = {{1, "hasEditor"}, {16, "canReplacing"}, {32, "programChunks"}, {256, "isSynth"},
                 {512, "noSoundInStop"}, {4096, "canDoubleReplacing"}};
    std::string text;
    for (const auto& n : names)
        if (flags & n.bit) text += (text.empty() ? "" : " ") + std::string(n.name);
    return text;
}

}  // namespace

// Opens the plug-in and prints its fields, its answers to queries and its parameters, then the
// host's own media formats. It renders nothing.
int runInfoCommand(Arguments& args) {
    // A negative result means the arguments are fine; anything else is handed back as this
    // command's result.
    int bad = checkWordsLeft(args, "info", 1, "the path of a plug-in DLL");
    if (bad >= 0) return bad;
    std::string path = args.rest()[0];
    HostedPlugin plugin;
    std::string whyNot;
    if (!plugin.open(path, &whyNot)) return complain(1, whyNot);
    AEffect* e = plugin.effect();

    printText(stdout, "plug-in       " + shownPath(path) + "\n");
    // Shown as hex and as four characters, so a wrong value can still be read when it is not
    // printable text.
    std::printf("magic         0x%08x (%s)\n", (unsigned)e->magic, fourCharText(e->magic).c_str());
    std::printf("numPrograms   %d\n", (int)e->numPrograms);
    std::printf("numParams     %d\n", (int)e->numParams);
    std::printf("numInputs     %d\n", (int)e->numInputs);
    std::printf("numOutputs    %d\n", (int)e->numOutputs);
    std::printf("flags         %d (%s)\n", (int)e->flags, flagNames(e->flags).c_str());
    std::printf("uniqueID      '%s' (0x%08x)\n", fourCharText(e->uniqueID).c_str(), (unsigned)e->uniqueID);
    std::printf("version       %d\n", (int)e->version);
    std::printf("initialDelay  %d\n", (int)e->initialDelay);
    printTextf(stdout, "effect name   %s\n", effectText(e, effGetEffectName).c_str());
    printTextf(stdout, "vendor        %s\n", effectText(e, effGetVendorString).c_str());
    printTextf(stdout, "product       %s\n", effectText(e, effGetProductString).c_str());
    std::printf("category      %d\n", (int)dispatch(e, effGetPlugCategory));
    for (const char* text : kCanDoTexts) {
        // The cast is there because the dispatcher takes a plain void pointer. The answer is
        // printed as raw hex, so values other than 0 and 1 stay visible, though only the low 32
        // bits are shown.
        VstIntPtr answer = dispatch(e, effCanDo, 0, 0, const_cast<char*>(text));
        std::printf("canDo %-22s 0x%08x\n", text, (unsigned)answer);
    }
    std::printf("asked for idle %d time(s) at effOpen\n", (int)hostNotes().needIdleCalls);
    std::printf("parameters    index name      label  display  value\n");
    std::string displays;
    for (int32_t i = 0; i < e->numParams; ++i) {
        // Fetched once and used twice, so the table row and the list below it show the same text.
        std::string display = effectText(e, effGetParamDisplay, i);
        printTextf(stdout, "              %-5d %-9s %-6s %-8s %g\n", (int)i, effectText(e, effGetParamName, i).c_str(),
                    effectText(e, effGetParamLabel, i).c_str(), display.c_str(), (double)e->getParameter(e, i));
        // The separator goes before every text but the first, giving "a, b, c". With no parameters
        // the list stays empty.
        displays += (i ? ", " : "") + display;
    }
    printTextf(stdout, "display texts: %s\n", displays.c_str());
    int32_t count = 0;
    // Also fills count, which bounds the loop below.
    const DecoderFormat* formats = decoderFormats(&count);
    std::printf("media formats the host decodes for the plug-in (by content; extensions for the editor):\n");
    for (int32_t i = 0; i < count; ++i)
        std::printf("              %-31s %-24s %s\n", formats[i].format, formats[i].extensions, formats[i].library);
    return 0;
}
