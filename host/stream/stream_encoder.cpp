/*
 * Turns blocks of float stereo into MP3 or Ogg Vorbis bytes, appended to the caller's vector. MP3
 * is one LAME stream from opening to finish. Ogg is a row of chains, each with its own headers,
 * title and serial number: beginChain() ends the open one and starts the next, and encodeFrames()
 * starts an untitled one when none is open. Both encoders hold audio back, so bytes may appear
 * some calls after their samples, and finishStream() brings out the rest.
 */
#include "host/stream/stream_encoder.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cstring>

// The libvorbis and libogg state of one chain. The members may be used or cleared only while open
// is set, which startChain() does last.
struct OggChain {
    bool open = false;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
};

struct StreamEncoder {
    EncoderSettings settings;
    lame_global_flags* lame = nullptr;
    std::vector<unsigned char> mp3;  // LAME's output buffer, sized for a block
    std::vector<float> left, right;  // clamped copies for LAME
    OggChain ogg;
    int serial = 0;
};

namespace {

float clampSample(float s) { return s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s; }

bool openMp3(StreamEncoder* e, std::string* whyNot) {
    e->lame = lame_init();
    if (!e->lame) {
        *whyNot = "the MP3 encoder could not start (out of memory)";
        return false;
    }
    lame_set_in_samplerate(e->lame, e->settings.sampleRate);
    lame_set_out_samplerate(e->lame, e->settings.sampleRate);
    lame_set_num_channels(e->lame, 2);
    lame_set_mode(e->lame, JOINT_STEREO);
    lame_set_brate(e->lame, e->settings.bitrateKbps);
    lame_set_VBR(e->lame, vbr_off);
    lame_set_quality(e->lame, 5);
    lame_set_bWriteVbrTag(e->lame, 0);  // a stream has no start to come back to for the tag
    // On a refusal e->lame stays set; openStreamEncoder() frees it through closeStreamEncoder().
    if (lame_init_params(e->lame) < 0) {
        *whyNot = "the MP3 encoder refuses " + std::to_string(e->settings.bitrateKbps) + " kbit/s at " +
                  std::to_string(e->settings.sampleRate) + " Hz stereo";
        return false;
    }
    return true;
}

void appendPages(OggChain* c, bool flush, std::vector<uint8_t>* out) {
    ogg_page page;
    // pageout gives a page only when enough has gathered to fill one, which keeps the overhead
    // low; flush forces out what is waiting, however little.
    while (flush ? ogg_stream_flush(&c->stream, &page) : ogg_stream_pageout(&c->stream, &page)) {
        out->insert(out->end(), page.header, page.header + page.header_len);
        out->insert(out->end(), page.body, page.body + page.body_len);
    }
}

// Moves what the analysis has finished into pages.
void drainVorbis(OggChain* c, std::vector<uint8_t>* out) {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&c->dsp, &c->block) == 1) {
        // With a null packet the result stays in the block and goes on to the bitrate engine, from
        // which the inner loop takes the finished packets.
        vorbis_analysis(&c->block, nullptr);
        vorbis_bitrate_addblock(&c->block);
        while (vorbis_bitrate_flushpacket(&c->dsp, &packet)) {
            ogg_stream_packetin(&c->stream, &packet);
            appendPages(c, false, out);
        }
    }
}

void endChain(OggChain* c, std::vector<uint8_t>* out) {
    // A chain that is not open is left alone, so closing after finishStream(), or a first title
    // before any audio, does no harm here.
    if (!c->open) return;
    vorbis_analysis_wrote(&c->dsp, 0);  // marks the last packet end-of-stream
    drainVorbis(c, out);
    appendPages(c, true, out);
    // Torn down in reverse: the block refers to the dsp state and that to the info, so each goes
    // before what it relies on.
    ogg_stream_clear(&c->stream);
    vorbis_block_clear(&c->block);
    vorbis_dsp_clear(&c->dsp);
    vorbis_comment_clear(&c->comment);
    vorbis_info_clear(&c->info);
    c->open = false;
}

// Variable bitrate aimed at the nominal one, which the header still states:
// bitrate management (a reservoir held to an average) costs about three
// times the analysis, and a live stream has no file size to keep to.
bool setUpVorbis(vorbis_info* info, const EncoderSettings& settings) {
    // libvorbis wants bits per second, so 128 becomes 128000, and -1 leaves the upper and lower
    // limits unset. The control call must stand between the two setup calls, because the last one
    // fixes the settings.
    return vorbis_encode_setup_managed(info, 2, settings.sampleRate, -1, long(settings.bitrateKbps) * 1000, -1) == 0 &&
           vorbis_encode_ctl(info, OV_ECTL_RATEMANAGE2_SET, nullptr) == 0 && vorbis_encode_setup_init(info) == 0;
}

bool startChain(StreamEncoder* e, const std::string& title, std::vector<uint8_t>* out, std::string* whyNot) {
    OggChain* c = &e->ogg;
    vorbis_info_init(&c->info);
    if (!setUpVorbis(&c->info, e->settings)) {
        vorbis_info_clear(&c->info);
        // whyNot is null when a chain starts in mid-stream; only the trial in openStreamEncoder()
        // asks for the reason.
        if (whyNot)
            *whyNot = "the Ogg Vorbis encoder refuses " + std::to_string(e->settings.bitrateKbps) + " kbit/s at " +
                      std::to_string(e->settings.sampleRate) + " Hz stereo";
        return false;
    }
    vorbis_comment_init(&c->comment);
    if (!title.empty()) vorbis_comment_add_tag(&c->comment, "TITLE", title.c_str());
    vorbis_analysis_init(&c->dsp, &c->info);
    vorbis_block_init(&c->dsp, &c->block);
    ogg_stream_init(&c->stream, e->serial++);
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&c->dsp, &c->comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&c->stream, &id);
    ogg_stream_packetin(&c->stream, &comments);
    ogg_stream_packetin(&c->stream, &codebooks);
    appendPages(c, true, out);  // the audio starts on a page of its own
    c->open = true;
    return true;
}

}  // namespace

StreamEncoder* openStreamEncoder(const EncoderSettings& settings, std::string* whyNot) {
    StreamEncoder* e = new StreamEncoder;
    e->settings = settings;
    // Each chain needs a serial number of its own; a listener that stays
    // connected across two runs should see them differ too.
    e->serial = int(std::chrono::steady_clock::now().time_since_epoch().count() & 0x3fffffff);
    bool ok;
    if (settings.format == StreamFormat::Mp3) {
        ok = openMp3(e, whyNot);
    } else {
        std::vector<uint8_t> probe;  // a trial chain, so that a refused bitrate shows before connecting
        ok = startChain(e, "", &probe, whyNot);
        // Ending the trial chain leaves none open, so the first real block or title starts one
        // whose headers reach the caller and not the probe.
        if (ok) endChain(&e->ogg, &probe);
    }
    if (!ok) {
        closeStreamEncoder(e);
        return nullptr;
    }
    return e;
}

void closeStreamEncoder(StreamEncoder* e) {
    if (!e) return;
    if (e->lame) lame_close(e->lame);
    // Whatever the open chain still holds is thrown away with this vector; a caller who wants it
    // calls finishStream() first.
    std::vector<uint8_t> rest;
    endChain(&e->ogg, &rest);
    delete e;
}

void encodeFrames(StreamEncoder* e, const float* left, const float* right, int32_t frames, std::vector<uint8_t>* out) {
    if (frames <= 0) return;
    if (e->settings.format == StreamFormat::Mp3) {
        e->left.resize(size_t(frames));
        e->right.resize(size_t(frames));
        for (int32_t i = 0; i < frames; ++i) {
            e->left[size_t(i)] = clampSample(left[i]);
            e->right[size_t(i)] = clampSample(right[i]);
        }
        // For 512 frames this is 640 + 7200 = 7840 bytes.
        e->mp3.resize(size_t(frames) * 5 / 4 + 7200);  // LAME's own bound for one call
        int n = lame_encode_buffer_ieee_float(e->lame, e->left.data(), e->right.data(), frames, e->mp3.data(),
                                              int(e->mp3.size()));
        // 0 means that LAME is still gathering a frame and a negative value is an error; neither
        // adds bytes.
        if (n > 0) out->insert(out->end(), e->mp3.begin(), e->mp3.begin() + n);
        return;
    }
    // Vorbis audio cannot be decoded without its headers, so audio that arrives before any title
    // gets an untitled chain.
    if (!e->ogg.open && !startChain(e, "", out, nullptr)) return;
    float** buffer = vorbis_analysis_buffer(&e->ogg.dsp, frames);
    for (int32_t i = 0; i < frames; ++i) {
        buffer[0][i] = clampSample(left[i]);
        buffer[1][i] = clampSample(right[i]);
    }
    vorbis_analysis_wrote(&e->ogg.dsp, frames);
    drainVorbis(&e->ogg, out);
}

void beginChain(StreamEncoder* e, const std::string& titleUtf8, std::vector<uint8_t>* out) {
    // An MP3 stream has no chains, so a title changes nothing here; titlesInStream() tells the
    // caller which case holds.
    if (e->settings.format != StreamFormat::Ogg) return;
    endChain(&e->ogg, out);
    startChain(e, titleUtf8, out, nullptr);
}

void finishStream(StreamEncoder* e, std::vector<uint8_t>* out) {
    if (e->settings.format == StreamFormat::Mp3) {
        // LAME asks for room for 7200 bytes when its last frames are flushed.
        e->mp3.resize(7200);
        int n = lame_encode_flush(e->lame, e->mp3.data(), int(e->mp3.size()));
        if (n > 0) out->insert(out->end(), e->mp3.begin(), e->mp3.begin() + n);
        return;
    }
    endChain(&e->ogg, out);
}

bool titlesInStream(const StreamEncoder* e) { return e->settings.format == StreamFormat::Ogg; }
