/*
 * Serves the page files and a JSON API through cpp-httplib on a thread of its own, and passes
 * commands to whichever thread polls for them. Reads of the state and the rows answer from an
 * immutable snapshot that publish swaps in under viewLock. A command travels the other way: its
 * handler parses it, queues it with a ticket under boxLock and blocks until an answer for that
 * ticket arrives, the wait times out or the server stops. The polling side gets the ticket with
 * the command and must hand it back with the answer.
 */
#include "host/control/control_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "host/control/control_json.h"
#include "host/control/control_token.h"
#include "host/control/media_path.h"
#include "host/control/page_files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMostRows = 1000;
constexpr size_t kLongestBody = 64 * 1024;
constexpr auto kWatchedFor = std::chrono::seconds(5);

int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void sendJson(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, int status, const std::string& sentence) {
    sendJson(res, status, jsonError(sentence));
}

// A whole number of decimal digits only (a version, a row, a count).
bool parseDigits(const std::string& text, int64_t* value) {
    // Eighteen digits fit an int64_t, whose maximum has nineteen, so atoll cannot overflow. Signs
    // and spaces are refused too, so a parsed value is not negative.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::atoll(text.c_str());
    return true;
}

// "3,17,18": item numbers.
bool parseItemList(const std::string& text, std::vector<int32_t>* items) {
    items->clear();
    size_t at = 0;
    while (at < text.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text.
        size_t end = std::min(text.find(',', at), text.size());
        std::string part = text.substr(at, end - at);
        int64_t item;
        // Nine digits at most, so 999999999 is the largest item and the cast to int32_t loses
        // nothing. An empty part, as in "3,,4", fails in parseDigits.
        if (part.size() > 9 || !parseDigits(part, &item)) return false;
        items->push_back(int32_t(item));
        // After the last item this lies past the end and the loop stops. A single trailing comma,
        // as in "3,", is therefore accepted.
        at = end + 1;
    }
    return !items->empty();
}

}  // namespace

// Shared between the HTTP threads and the thread that calls the public methods. viewLock guards
// only view; boxLock guards the queue, the answers, the abandoned tickets, nextTicket and
// stopping. No method holds both locks at once.
struct ControlServer::Impl {
    httplib::Server http;
    std::thread thread;
    ControlSettings* settings = nullptr;

    mutable std::mutex viewLock;
    std::shared_ptr<const ControlView> view;
    // Starts far in the past so that watched() is false until a page first asks for the state. It
    // is atomic because it is written and read without a lock.
    std::atomic<int64_t> lastAskedMs{-1000000};
    Clock::time_point began = Clock::now();

    struct Waiting {
        uint64_t ticket;
        ControlCommand command;
    };
    std::mutex boxLock;
    std::condition_variable answered;
    std::deque<Waiting> waiting;
    std::map<uint64_t, ControlAnswer> answers;
    std::vector<uint64_t> abandoned;  // taken, then given up waiting for: their answers are dropped
    uint64_t nextTicket = 1;
    bool stopping = false;

    // Runs on an HTTP thread, which stays blocked until the command is answered or given up.
    ControlAnswer run(const ControlCommand& command) {
        std::unique_lock<std::mutex> hold(boxLock);
        if (stopping) return {503, jsonError("the host is stopping")};
        uint64_t ticket = nextTicket++;
        waiting.push_back({ticket, command});
        // The wait releases boxLock, which lets takeCommand and answer in. The predicate is needed
        // because notify_all also wakes this thread for other tickets.
        bool came = answered.wait_for(hold, std::chrono::milliseconds(settings->commandTimeoutMs),
                                      [&] { return answers.count(ticket) > 0 || stopping; });
        // The answer is looked for before the reason for waking, so one that arrived just before a
        // stop or the timeout is still delivered.
        auto found = answers.find(ticket);
        if (found != answers.end()) {
            ControlAnswer answer = found->second;
            answers.erase(found);
            return answer;
        }
        // A command still in the queue is withdrawn, so it is not carried out after the page has
        // been told it failed. One already taken can still take effect; its ticket is noted so
        // that answer() drops the late result instead of storing it for nobody.
        auto queued = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.ticket == ticket; });
        if (queued != waiting.end()) waiting.erase(queued);
        else abandoned.push_back(ticket);
        return {503, jsonError(came ? "the host is stopping" : "the host's editor did not answer in time")};
    }

    // The checks every /api/ request passes: a known name for this server
    // (no foreign site's name for 127.0.0.1), a page of this server as the
    // origin of a command, and the token when one is set.
    bool admitted(const httplib::Request& req, httplib::Response& res) {
        const ControlSettings& s = *settings;
        if (s.address.loopback && !hostHeaderAllowed(s.address, req.get_header_value("Host"))) {
            refuse(res, 403, "this page is served only under the address it listens on");
            return false;
        }
        if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + req.get_header_value("Host")) {
            refuse(res, 403, "commands come only from this server's own page");
            return false;
        }
        if (!s.token.empty() && !sameToken(req.get_header_value("X-Sembro-Token"), s.token)) {
            refuse(res, 403, "a wrong or missing token: enter the token from the host's token file");
            return false;
        }
        return true;
    }

    // Returns a counted reference, so the snapshot stays alive while an answer is written from it,
    // even if publish swaps in a newer one meanwhile. The lock is held only for the copy.
    std::shared_ptr<const ControlView> current() {
        std::lock_guard<std::mutex> hold(viewLock);
        return view;
    }

    void serveState(const httplib::Request& req, httplib::Response& res) {
        // Noted before the view is checked, so a page that gets the 503 still counts as watching.
        // Requests for rows or media do not renew this time.
        lastAskedMs = millisecondsSince(began);
        std::shared_ptr<const ControlView> v = current();
        if (!v) return refuse(res, 503, "the host is starting");
        sendJson(res, 200, viewStateJson(*v, settings->toUtf8));
    }

    void serveRows(const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<const ControlView> v = current();
        if (!v) return refuse(res, 503, "the host is starting");
        int64_t from = 0, count = 100;
        if ((req.has_param("from") && !parseDigits(req.get_param_value("from"), &from)) ||
            (req.has_param("count") && !parseDigits(req.get_param_value("count"), &count)))
            return refuse(res, 400, "from and count want whole numbers");
        // Both values are limited before they are narrowed to 32 bits: a from of 5000000000
        // becomes 2147483647, and a count of 5000 becomes 1000.
        from = std::min<int64_t>(from, INT32_MAX);
        sendJson(res, 200, viewRowsJson(*v, int32_t(from), int32_t(std::min<int64_t>(count, kMostRows)), settings->toUtf8));
    }

    void serveMedia(const httplib::Request& req, httplib::Response& res) {
        if (settings->mediaRoot.empty()) return refuse(res, 404, "no media folder: the host was started without --control-media");
        std::string dir, folder, whyNot;
        if (!settings->fromUtf8(req.get_param_value("dir"), &dir))
            return refuse(res, 400, "that name has no place in the system's code page");
        MediaPathKind kind;
        if (!resolveMediaPath(settings->mediaRoot, dir, &folder, &kind, &whyNot)) return refuse(res, 404, whyNot);
        if (kind != MediaPathKind::folder) return refuse(res, 400, "that is a file, not a folder");
        std::vector<MediaEntry> entries;
        if (!listMediaFolder(folder, &entries, &whyNot)) return refuse(res, 500, whyNot);
        std::string out = "{\"dir\":";
        // The folder goes back as the page sent it, already in UTF-8, whereas the entry names
        // below have to be converted from the code page.
        appendJsonString(&out, req.get_param_value("dir"));
        out += ",\"entries\":[";
        for (size_t i = 0; i < entries.size(); ++i) {
            out += i ? ",{\"name\":" : "{\"name\":";
            appendJsonString(&out, settings->toUtf8(entries[i].name));
            out += entries[i].folder ? ",\"folder\":true}" : ",\"folder\":false}";
        }
        sendJson(res, 200, out + "]}");
    }

    // A command from its form fields; false with the answer when they do not make one.
    bool commandFrom(const std::string& what, const httplib::Request& req, ControlCommand* c, ControlAnswer* refusal) {
        // Fills the refusal and returns false, so a failing check can leave in one statement. The
        // command may be half filled by then, and serveCommand does not run it.
        auto bad = [&](int status, const std::string& sentence) {
            *refusal = {status, jsonError(sentence)};
            return false;
        };
        if (what == "skip") {
            c->kind = ControlCommand::Kind::skip;
        } else if (what == "selection") {
            c->kind = ControlCommand::Kind::selection;
            c->action = req.get_param_value("action");
            static const char* actions[] = {"next", "remove", "id", "normal", "prolong"};
            if (std::find(std::begin(actions), std::end(actions), c->action) == std::end(actions))
                return bad(400, "action wants next, remove, id, normal or prolong");
            if (!parseItemList(req.get_param_value("items"), &c->items))
                return bad(400, "items wants the item numbers of the selected rows, e.g. 3,17,18");
            // A missing field reads as empty text, which parseDigits refuses, so a selection
            // cannot come without its version.
            if (!parseDigits(req.get_param_value("version"), &c->version))
                return bad(400, "version wants the state version the rows came from");
        } else if (what == "order") {
            c->kind = ControlCommand::Kind::order;
            c->action = req.get_param_value("how");
            if (c->action != "name" && c->action != "path" && c->action != "random")
                return bad(400, "how wants name, path or random");
        } else if (what == "filter") {
            c->kind = ControlCommand::Kind::filter;
            if (!settings->fromUtf8(req.get_param_value("text"), &c->text))
                return bad(400, "that filter has no place in the system's code page");
            // Measured after the conversion, so the limit counts bytes in the code page and not
            // the UTF-8 bytes the page sent.
            if (c->text.size() > 1023) return bad(400, "the filter box holds at most 1023 characters");
        } else if (what == "param") {
            c->kind = ControlCommand::Kind::param;
            c->action = req.get_param_value("name");
            c->text = req.get_param_value("value");
            char* end = nullptr;
            double value = std::strtod(c->text.c_str(), &end);
            // A set *end means text was left over, such as the x of "5x". NaN is the one value
            // unequal to itself, which turns away "nan". The text itself travels on in the
            // command; the parsed number serves only this check.
            if (c->text.empty() || *end || !(value == value) || c->text.size() > 30)
                return bad(400, "value wants a number");
            if (c->action != "Play" && c->action != "scupd" && c->action != "IDint" && c->action != "random")
                return bad(400, "name wants Play, scupd, IDint or random (Xfade cannot be typed in the editor either)");
        } else if (what == "add") {
            c->kind = ControlCommand::Kind::add;
            if (settings->mediaRoot.empty())
                return bad(404, "no media folder: the host was started without --control-media");
            std::string relative, whyNot;
            if (!settings->fromUtf8(req.get_param_value("path"), &relative))
                return bad(400, "that name has no place in the system's code page, so the plug-in cannot hold it");
            MediaPathKind kind;
            // Unlike serveMedia this does not look at kind, so a folder passes as well as a file.
            // The resolved path lands in the command's text.
            if (!resolveMediaPath(settings->mediaRoot, relative, &c->text, &kind, &whyNot)) return bad(403, whyNot);
        } else {
            return bad(404, "no such command");
        }
        return true;
    }

    void serveCommand(const std::string& what, const httplib::Request& req, httplib::Response& res) {
        ControlCommand command;
        ControlAnswer answer;
        // A command that cannot be made is answered at once and does not enter the queue.
        if (commandFrom(what, req, &command, &answer)) answer = run(command);
        sendJson(res, answer.status, answer.body);
    }

    void routes() {
        // httplib answers a longer body with 413, and the error handler below supplies the
        // sentence for it.
        http.set_payload_max_length(kLongestBody);
        for (int i = 0; i < kPageFileCount; ++i) {
            const PageFile& f = kPageFiles[i];
            // The page files are not behind admitted(), since a browser's plain page load cannot
            // carry the token header. The entry is captured by value.
            http.Get(f.path, [f](const httplib::Request&, httplib::Response& res) {
                res.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
                res.set_header("X-Content-Type-Options", "nosniff");
                res.set_header("Referrer-Policy", "no-referrer");
                res.set_content(f.body, f.size, f.type);
            });
        }
        // Wraps a member function so that admitted() runs first and has already written the
        // refusal when it returns false. A new GET route under /api/ should be registered through
        // this.
        auto guarded = [this](void (Impl::*serve)(const httplib::Request&, httplib::Response&)) {
            return [this, serve](const httplib::Request& req, httplib::Response& res) {
                if (admitted(req, res)) (this->*serve)(req, res);
            };
        };
        http.Get("/api/state", guarded(&Impl::serveState));
        http.Get("/api/rows", guarded(&Impl::serveRows));
        http.Get("/api/media", guarded(&Impl::serveMedia));
        // The last part of the path becomes the command name: /api/skip gives "skip". A name
        // commandFrom does not know, such as "state" sent by POST, gets its 404.
        http.Post(R"(/api/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (admitted(req, res)) serveCommand(req.matches[1], req, res);
        });
        // Anything else: a plain answer, and 405 for a known name asked the wrong way.
        http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            if (res.status == 404 && req.method != "GET" && req.method != "POST") res.status = 405;
            // Refusals from the handlers already carry a JSON body and are left as they are.
            if (res.body.empty())
                refuse(res, res.status, res.status == 413 ? "the request is too long" : "no such page or command");
        });
    }
};

ControlServer::ControlServer() : impl_(new Impl) {}
// The thread must be joined before impl_ goes, because it uses Impl and destroying a joinable
// std::thread ends the program.
ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(const ControlSettings& settings, std::string* whyNot) {
    settings_ = settings;
    // Impl points at the server's own copy, so the caller's settings need not outlive this call.
    impl_->settings = &settings_;
    impl_->routes();
    // Exclusive use of the port: no other program may take it over, and a
    // port still closing from an earlier run is taken at once.
    impl_->http.set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    // Port 0 asks the system for a free port. The number found is stored, so port() reports the
    // real one.
    if (settings_.address.port == 0) {
        int port = impl_->http.bind_to_any_port(settings_.address.host);
        settings_.address.port = port > 0 ? port : 0;
    } else if (!impl_->http.bind_to_port(settings_.address.host, settings_.address.port)) {
        settings_.address.port = 0;
    }
    // Zero marks failure in both branches above. The message therefore takes the port from the
    // caller's settings, where the number asked for still stands.
    if (settings_.address.port == 0) {
        *whyNot = "cannot listen on " + settings.address.host + ":" + std::to_string(settings.address.port) +
                  " for the operator's page (the port is taken, or the address is not this machine's)";
        return false;
    }
    // The address is already bound here, so a failure could be returned to the caller; only the
    // accepting of connections moves to the thread.
    impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
    return true;
}

void ControlServer::stop() {
    // Nothing to do before a successful start or after an earlier stop, so the destructor may
    // follow an explicit call.
    if (!impl_->thread.joinable()) return;
    {
        // Set under the lock so that run() cannot miss it between testing its predicate and going
        // to sleep.
        std::lock_guard<std::mutex> hold(impl_->boxLock);
        impl_->stopping = true;
    }
    // The waiting handlers are woken before the join: the listening thread ends only when
    // httplib's workers have finished, and a blocked run() would hold it up until its timeout.
    impl_->answered.notify_all();
    impl_->http.stop();
    impl_->thread.join();
}

void ControlServer::publish(std::shared_ptr<const ControlView> view) {
    std::lock_guard<std::mutex> hold(impl_->viewLock);
    impl_->view = std::move(view);
}

// Returns at once when the queue is empty, so it can be called from a loop that must not block.
// Commands come out oldest first.
bool ControlServer::takeCommand(ControlCommand* command, uint64_t* ticket) {
    std::lock_guard<std::mutex> hold(impl_->boxLock);
    if (impl_->waiting.empty()) return false;
    *command = impl_->waiting.front().command;
    *ticket = impl_->waiting.front().ticket;
    // From here run() can no longer withdraw the command. The caller owes an answer for the
    // ticket, or the page waits until the timeout.
    impl_->waiting.pop_front();
    return true;
}

void ControlServer::answer(uint64_t ticket, const ControlAnswer& answer) {
    {
        std::lock_guard<std::mutex> hold(impl_->boxLock);
        // If ticket 7 was given up, its number is removed here and the answer dropped; stored, it
        // would stay in the map with no one to erase it.
        auto given = std::find(impl_->abandoned.begin(), impl_->abandoned.end(), ticket);
        if (given != impl_->abandoned.end()) impl_->abandoned.erase(given);
        else impl_->answers[ticket] = answer;
    }
    // All waiters share one condition variable, so waking a single one could pick a thread with
    // another ticket and leave the right one asleep.
    impl_->answered.notify_all();
}

bool ControlServer::watched() const {
    // With the last request at 12000 ms this holds at 16999 and no longer at 17000.
    return millisecondsSince(impl_->began) - impl_->lastAskedMs.load() <
           std::chrono::duration_cast<std::chrono::milliseconds>(kWatchedFor).count();
}
