// The stream's encoder: stereo float blocks in, the bytes to send out.
// MP3 goes through LAME at a constant bitrate; Ogg through libvorbisenc,
// where each title begins a new chained stream whose comments hold it, so
// a listener's player shows the title from that point of the audio on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class StreamFormat { Mp3, Ogg };

struct EncoderSettings {
    StreamFormat format = StreamFormat::Mp3;
    int bitrateKbps = 128;
    int sampleRate = 44100;
};

struct StreamEncoder;

// Null with the encoder's reason when it refuses the settings.
StreamEncoder* openStreamEncoder(const EncoderSettings& settings, std::string* whyNot);
void closeStreamEncoder(StreamEncoder* encoder);

// Appends to `out` what the encoder has ready after these frames (samples
// beyond full scale are clamped).
void encodeFrames(StreamEncoder* encoder, const float* left, const float* right, int32_t frames,
                  std::vector<uint8_t>* out);

// Ogg: ends the running chain (if any) and starts a new one titled
// `titleUtf8` (may be empty), headers included. Also how an Ogg stream
// starts again after a reconnect. MP3: nothing to do.
void beginChain(StreamEncoder* encoder, const std::string& titleUtf8, std::vector<uint8_t>* out);

// Everything still inside the encoder, at the end of the stream.
void finishStream(StreamEncoder* encoder, std::vector<uint8_t>* out);

// True when titles travel inside the audio (Ogg) rather than as the
// server's metadata (MP3).
bool titlesInStream(const StreamEncoder* encoder);
