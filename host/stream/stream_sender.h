// The stream's own thread: takes the audio from the queue, encodes it,
// sends it to the Icecast server through libshout and puts each title in at
// the frame where its item starts. It keeps half a second of audio in hand,
// so a title that the plug-in reports a moment after its item began still
// lands on the item's first block. When the server goes away it keeps
// emptying the queue (the rotation plays on) and tries again after 1, 1.5,
// 2.3 ... up to 30 seconds, unless told not to.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/stream/block_queue.h"
#include "host/stream/server_address.h"
#include "host/stream/stream_encoder.h"

struct SenderSettings {
    ServerAddress address;
    std::string password;
    EncoderSettings encoder;
    std::string name, description;  // UTF-8
    bool reconnect = true;
    double holdSeconds = 0.5;
    double firstRetrySeconds = 1.0, lastRetrySeconds = 30.0;
};

// What the thread has to say, for the command to print.
struct SenderNote {
    enum Kind { Title, Away, Back, Ended } kind;
    int64_t frame = 0;  // Title: where it went in
    std::string text;   // Title: the title (UTF-8); Away/Ended: the reason; Back: how long it took
};

struct SenderCounts {
    int64_t titlesSent = 0;
    int64_t outages = 0;
    int64_t framesNotSent = 0;  // emptied from the queue while the server was away
    int64_t bytesSent = 0;
};

struct shout;
class StreamSender {
public:
    StreamSender(BlockQueue* queue, const SenderSettings& settings);
    ~StreamSender();

    // Before the audio starts, on the calling thread: the encoder and the
    // first connection. False with the reason (the server's answer to a
    // refused login included).
    bool open(std::string* whyNot);
    void start();
    // Any thread but the audio thread: the title of the item that starts at
    // `frame`. A title due while another is still waiting replaces it.
    void addTitle(int64_t frame, const std::string& utf8);
    // Sends what is queued, ends the stream and the thread.
    void stop();

    std::vector<SenderNote> takeNotes();
    bool ended() const { return ended_.load(); }  // gave up (no reconnect)
    bool away() const { return away_.load(); }
    SenderCounts counts() const;

private:
    void run();
    bool sendBlock(const QueuedBlock& block);
    bool sendBytes();
    void applyTitle(const std::string& utf8);
    bool connect(std::string* whyNot);
    void wentAway(const std::string& why);
    void tryAgain();
    void note(SenderNote n);
    bool dueTitle(int64_t frame, std::string* title);

    BlockQueue* queue_;
    SenderSettings settings_;
    StreamEncoder* encoder_ = nullptr;
    struct shout* shout_ = nullptr;
    std::vector<uint8_t> bytes_;
    std::string currentTitle_;
    std::thread thread_;
    std::atomic<bool> stopWanted_{false}, ended_{false}, away_{false};
    double retryDelay_ = 0;
    int64_t retryAt_ = 0, awaySince_ = 0;  // steady clock, ms
    int attempts_ = 0;

    mutable std::mutex lock_;  // titles, notes and counts; never taken on the audio thread
    std::vector<std::pair<int64_t, std::string>> titles_;
    std::vector<SenderNote> notes_;
    SenderCounts counts_;
};
