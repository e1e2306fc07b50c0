// The operator's desk: the control server of --control, fed from the
// stand-in host's UI thread. It carries out the page's commands through
// the plug-in's editor window, and keeps the page's view of the queues
// (read through the plug-in's state chunk) at most four times a second
// while a page watches.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "abi/vst_abi.h"
#include "host/cli/command_line.h"
#include "host/control/control_server.h"

class Player;

struct ControlOptions {
    bool wanted = false;
    ControlSettings settings;
};

// Takes --control HOST:PORT, --control-token-file FILE and --control-media
// DIR. -1 when they are sound (or absent), else the exit code, with the
// reason said.
int takeControlOptions(Arguments& args, const char* command, ControlOptions* options);

class ControlDesk {
public:
    ~ControlDesk() { stop(); }

    // Serves the page; false with a reason when the address cannot be had.
    bool start(const ControlOptions& options, AEffect* effect, double sampleRate, std::string* whyNot);
    // The editor dialog that the commands go to (the host window's child).
    void setEditor(HWND editor) { editor_ = editor; }
    // From the UI thread's loop: the commands waiting, then the view when due.
    void service(const Player& player, const ViewStream& stream);
    void stop();
    bool running() const { return running_; }
    std::string url() const;
    // The commands and the reads of the queues, with their times on the UI thread.
    std::string summary() const;

private:
    struct Track;
    void publishView(const Player& player);
    ControlAnswer carryOut(const ControlCommand& command, const Player& player);
    ControlAnswer carryOutSelection(const ControlCommand& command, const Player& player);
    void followPlayer(const Player& player);
    void fillPlaying(ControlView* view, const Player& player);
    void fillNext(ControlView* view);

    ControlServer server_;
    ControlSettings settings_;
    AEffect* effect_ = nullptr;
    HWND editor_ = nullptr;
    double rate_ = 44100;
    bool running_ = false;
    std::shared_ptr<const ControlView> last_;
    ViewStream stream_;
    DWORD lastViewAt_ = 0;
    DWORD filterTypedAt_ = 0;
    bool filterTyped_ = false;
    // A command taken but waiting for the editor's filter to settle.
    bool holding_ = false;
    ControlCommand held_;
    uint64_t heldTicket_ = 0;
    // What the player has heard, followed item by item.
    size_t itemsSeen_ = 0, itemsScanned_ = 0;
    int64_t lastIdIndex_ = -1;
    uint64_t opensAtItemStart_ = 0;
    int32_t forcedQueue_ = -1;  // "Play selected items next" starts the next pick with this queue
    int64_t commands_ = 0;
    double longestCommandMs_ = 0, longestViewMs_ = 0, lastViewMs_ = 0, viewMs_ = 0;
    int64_t views_ = 0;
};
