#include "host/stream/stream_sender.h"

#include "host/stream/login_probe.h"

#include <shout/shout.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string shoutReason(shout_t* s) {
    switch (shout_get_errno(s)) {
    case SHOUTERR_NOCONNECT: return "no server answers there (" + std::string(shout_get_error(s)) + ")";
    case SHOUTERR_NOLOGIN: return "the server refused the login";
    case SHOUTERR_SOCKET: return "the connection broke (" + std::string(shout_get_error(s)) + ")";
    default: return shout_get_error(s);
    }
}

bool configure(shout_t* s, const SenderSettings& set) {
    std::string bitrate = std::to_string(set.encoder.bitrateKbps), rate = std::to_string(set.encoder.sampleRate);
    unsigned format = set.encoder.format == StreamFormat::Mp3 ? SHOUT_FORMAT_MP3 : SHOUT_FORMAT_OGG;
    // The chain stops at the first setting refused, so shout_get_error afterwards tells of that
    // one.
    bool ok = shout_set_host(s, set.address.host.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_port(s, (unsigned short)set.address.port) == SHOUTERR_SUCCESS &&
              shout_set_mount(s, set.address.mount.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_user(s, set.address.user.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_password(s, set.password.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_protocol(s, SHOUT_PROTOCOL_HTTP) == SHOUTERR_SUCCESS &&
              shout_set_tls(s, SHOUT_TLS_DISABLED) == SHOUTERR_SUCCESS &&
              shout_set_content_format(s, format, SHOUT_USAGE_AUDIO, nullptr) == SHOUTERR_SUCCESS &&
              shout_set_agent(s, "standin-host") == SHOUTERR_SUCCESS &&
              shout_set_audio_info(s, SHOUT_AI_BITRATE, bitrate.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_audio_info(s, SHOUT_AI_SAMPLERATE, rate.c_str()) == SHOUTERR_SUCCESS &&
              shout_set_audio_info(s, SHOUT_AI_CHANNELS, "2") == SHOUTERR_SUCCESS;
    if (ok && !set.name.empty()) ok = shout_set_meta(s, SHOUT_META_NAME, set.name.c_str()) == SHOUTERR_SUCCESS;
    if (ok && !set.description.empty())
        ok = shout_set_meta(s, SHOUT_META_DESCRIPTION, set.description.c_str()) == SHOUTERR_SUCCESS;
    return ok;
}

// The title's bytes as they are, with no charset named: Icecast converts a
// title that names one into the mount's charset, which is ISO-8859-1 unless
// configured (accents become Latin-1, other scripts "&#1052;"), and hands
// one that names none to the listeners unchanged, in UTF-8 as they expect.
int setTitleAsSent(shout_t* s, shout_metadata_t* meta) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return shout_set_metadata(s, meta);
#pragma GCC diagnostic pop
}

}  // namespace

StreamSender::StreamSender(BlockQueue* queue, const SenderSettings& settings) : queue_(queue), settings_(settings) {
    shout_init();
    bytes_.reserve(64 * 1024);
}

StreamSender::~StreamSender() {
    // The thread uses the connection and the encoder, so it is joined before either is freed.
    stop();
    if (shout_) {
        shout_close(shout_);
        shout_free(shout_);
    }
    closeStreamEncoder(encoder_);
    shout_shutdown();
}

bool StreamSender::open(std::string* whyNot) {
    // The encoder comes first, so settings it refuses are reported before the server is contacted;
    // if connecting then fails, the destructor frees it.
    encoder_ = openStreamEncoder(settings_.encoder, whyNot);
    return encoder_ && connect(whyNot);
}

// A fresh connection object each time: one whose open failed keeps state
// that refuses new settings.
bool StreamSender::connect(std::string* whyNot) {
    if (shout_) shout_free(shout_);
    shout_ = shout_new();
    if (!shout_ || !configure(shout_, settings_)) {
        *whyNot = "libshout refused the stream's settings" + std::string(shout_ ? ": " : "") +
                  (shout_ ? shout_get_error(shout_) : "");
        return false;
    }
    if (shout_open(shout_) == SHOUTERR_SUCCESS) return true;
    *whyNot = "cannot stream to " + serverUrlText(settings_.address) + ": " + shoutReason(shout_);
    if (shout_get_errno(shout_) == SHOUTERR_NOLOGIN) {
        const char* type = settings_.encoder.format == StreamFormat::Mp3 ? "audio/mpeg" : "application/ogg";
        std::string answer = sourceLoginAnswer(settings_.address, settings_.password, type);
        *whyNot += answer.empty() ? " (a wrong password or user, or another source already on " +
                                        settings_.address.mount + ")"
                                  : ": " + answer;
    }
    return false;
}

void StreamSender::start() { thread_ = std::thread(&StreamSender::run, this); }

void StreamSender::stop() {
    stopWanted_.store(true);
    queue_->wake();
    if (thread_.joinable()) thread_.join();
}

void StreamSender::addTitle(int64_t frame, const std::string& utf8) {
    std::lock_guard<std::mutex> hold(lock_);
    titles_.emplace_back(frame, utf8);
}

std::vector<SenderNote> StreamSender::takeNotes() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<SenderNote> taken;
    taken.swap(notes_);
    return taken;
}

SenderCounts StreamSender::counts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return counts_;
}

void StreamSender::note(SenderNote n) {
    std::lock_guard<std::mutex> hold(lock_);
    notes_.push_back(std::move(n));
}

// The last title whose item starts at or before `frame`.
bool StreamSender::dueTitle(int64_t frame, std::string* title) {
    std::lock_guard<std::mutex> hold(lock_);
    // Relies on titles being added in frame order. With titles at 1000, 5000 and 9000 and frame
    // 6000, due ends at 2: the one at 5000 is returned, the one at 1000 is dropped and the one at
    // 9000 stays.
    size_t due = 0;
    while (due < titles_.size() && titles_[due].first <= frame) ++due;
    if (due == 0) return false;
    *title = titles_[due - 1].second;
    titles_.erase(titles_.begin(), titles_.begin() + due);
    return true;
}

bool StreamSender::sendBytes() {
    if (bytes_.empty()) return true;
    bool ok = shout_send(shout_, bytes_.data(), bytes_.size()) == SHOUTERR_SUCCESS;
    if (ok) {
        std::lock_guard<std::mutex> hold(lock_);
        counts_.bytesSent += int64_t(bytes_.size());
    }
    // Cleared after a failure too: these bytes belong to the broken connection and must not open
    // the next one.
    bytes_.clear();
    return ok;
}

// MP3: the audio before the title has gone out, so the server ties the
// new title to the bytes that follow.
void StreamSender::applyTitle(const std::string& utf8) {
    currentTitle_ = utf8;
    if (away_.load()) return;  // sent when the server is back
    if (titlesInStream(encoder_)) {
        beginChain(encoder_, utf8, &bytes_);
        return;
    }
    if (!sendBytes()) return;  // the next send finds the broken connection
    shout_metadata_t* meta = shout_metadata_new();
    if (!meta) return;
    if (shout_metadata_add(meta, "song", utf8.c_str()) == SHOUTERR_SUCCESS && setTitleAsSent(shout_, meta) != SHOUTERR_SUCCESS)
        note({SenderNote::Away, 0, "the server did not take the title: " + std::string(shout_get_error(shout_))});
    shout_metadata_free(meta);
}

bool StreamSender::sendBlock(const QueuedBlock& block) {
    std::string title;
    if (dueTitle(block.startFrame, &title)) {
        applyTitle(title);
        if (!away_.load()) {
            std::lock_guard<std::mutex> hold(lock_);
            ++counts_.titlesSent;
        }
        note({SenderNote::Title, block.startFrame, title});
    }
    encodeFrames(encoder_, block.left, block.right, block.frames, &bytes_);
    // About a tenth of a second a send: under Wine each send is three round
    // trips to the Wine server, and an MP3 block is a few hundred bytes.
    if (bytes_.size() < size_t(settings_.encoder.bitrateKbps) * 1000 / 8 / 10) return true;
    return sendBytes();
}

void StreamSender::wentAway(const std::string& why) {
    shout_close(shout_);
    bytes_.clear();
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++counts_.outages;
    }
    if (!settings_.reconnect) {
        note({SenderNote::Ended, 0, why});
        ended_.store(true);
        return;
    }
    away_.store(true);
    queue_->setOutage(true);
    awaySince_ = nowMs();
    attempts_ = 0;
    retryDelay_ = settings_.firstRetrySeconds;
    retryAt_ = awaySince_ + int64_t(retryDelay_ * 1000);
    note({SenderNote::Away, 0, why});
}

// While away: the queue is emptied as it fills, and the server is tried
// again once its delay has passed; each failure makes it half as long again.
void StreamSender::tryAgain() {
    QueuedBlock block;
    int64_t dropped = 0;
    // Done on each pass, before the retry time is looked at, so the queue does not fill up during
    // a long wait. connect() runs on this same thread, so nothing is emptied while an attempt
    // lasts.
    while (queue_->front(&block)) {
        dropped += block.frames;
        queue_->pop();
    }
    if (dropped) {
        std::lock_guard<std::mutex> hold(lock_);
        counts_.framesNotSent += dropped;
    }
    std::string title;
    // With the queue just emptied, its end stands for the current position. The title is only
    // stored, as there is no connection to take it yet.
    if (dueTitle(queue_->endFrame(), &title)) {
        currentTitle_ = title;
        note({SenderNote::Title, queue_->endFrame(), title});
    }
    if (nowMs() < retryAt_) return;
    ++attempts_;
    std::string why;
    if (!connect(&why)) {
        // After a delay of 25.6 s the next would be 38.4 s and is held at 30. The wait counts from
        // the end of the failed attempt, so a slow attempt does not use it up.
        retryDelay_ = std::min(retryDelay_ * 1.5, settings_.lastRetrySeconds);
        retryAt_ = nowMs() + int64_t(retryDelay_ * 1000);
        return;
    }
    // Must come before applyTitle below, which returns early while away_ is set.
    away_.store(false);
    queue_->setOutage(false);
    char took[96];
    std::snprintf(took, sizeof took, "after %.1f s, %d attempt(s)", (nowMs() - awaySince_) / 1000.0, attempts_);
    note({SenderNote::Back, 0, took});
    if (titlesInStream(encoder_)) beginChain(encoder_, currentTitle_, &bytes_);  // a new chain brings its headers
    else if (!currentTitle_.empty()) applyTitle(currentTitle_);
}

void StreamSender::run() {
    const int64_t hold = int64_t(settings_.holdSeconds * settings_.encoder.sampleRate);
    for (;;) {
        // Before the flags: a stop or a push after this ends the wait below at once.
        uint32_t seen = queue_->pushes();
        if (ended_.load()) break;
        bool stopping = stopWanted_.load();
        if (away_.load()) {
            if (stopping) break;
            tryAgain();
            // Woken by each push to empty the queue, or at the next attempt.
            if (away_.load()) queue_->waitForPush(seen, int(std::max<int64_t>(retryAt_ - nowMs(), 1)));
            continue;
        }
        QueuedBlock block;
        if (!queue_->front(&block) || (!stopping && block.startFrame + block.frames + hold > queue_->endFrame())) {
            if (stopping) break;
            queue_->waitForPush(seen, -1);
            continue;
        }
        bool sent = sendBlock(block);
        queue_->pop();
        if (!sent) wentAway("the server went away: " + shoutReason(shout_));
    }
    if (!away_.load() && !ended_.load()) {
        finishStream(encoder_, &bytes_);
        sendBytes();
    }
    shout_close(shout_);
}
