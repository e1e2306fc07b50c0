// The operator's page and its API over HTTP (cpp-httplib), on threads of
// its own. Reads answer from the view the UI thread last published;
// commands wait in a box until the UI thread has carried them out through
// the plug-in's editor, and answer what it says.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/control/control_address.h"
#include "host/control/control_view.h"

struct ControlCommand {
    enum class Kind { skip, selection, order, filter, param, add };
    Kind kind = Kind::skip;
    std::string action;  // selection: next|remove|id|normal|prolong; order: name|path|random; param: its name
    std::string text;    // filter text or parameter value, in the code page; add: the full path
    std::vector<int32_t> items;  // selection: item numbers, in row order
    int64_t version = -1;        // selection: the view's version the items came from
};

struct ControlAnswer {
    int status = 200;
    std::string body;  // JSON
};

struct ControlSettings {
    ControlAddress address;
    std::string token;      // required with every /api/ request when not empty
    std::string mediaRoot;  // in the code page; empty: nothing can be added
    ToUtf8 toUtf8 = nullptr;
    // UTF-8 from the page to the code page; false when it has no place there.
    bool (*fromUtf8)(const std::string& utf8, std::string* text) = nullptr;
    int commandTimeoutMs = 5000;
};

class ControlServer {
public:
    ControlServer();
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Binds the address (false, with a reason, when it cannot) and serves.
    bool start(const ControlSettings& settings, std::string* whyNot);
    // Ends the serving; commands still waiting are answered 503.
    void stop();
    int port() const { return settings_.address.port; }

    // UI thread.
    void publish(std::shared_ptr<const ControlView> view);
    bool takeCommand(ControlCommand* command, uint64_t* ticket);
    void answer(uint64_t ticket, const ControlAnswer& answer);
    // A page asked for the state in the last few seconds: worth keeping the view fresh.
    bool watched() const;

    struct Impl;

private:
    ControlSettings settings_;
    std::unique_ptr<Impl> impl_;
};
