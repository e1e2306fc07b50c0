/*
 * Plays float stereo blocks on the sound device, or passes them to a WAV file at listening speed.
 * The device sink goes round a ring of headers and sample buffers, and blocks the caller when the
 * next one is still queued; that wait sets the pace of the audio. Its open must succeed before
 * blocks are written. The file sink has no device to wait for, so it sleeps by the tick count
 * instead.
 */
#include "host/gui/audio_out.h"

#include <cmath>

WaveOutSink::~WaveOutSink() { close(); }

bool WaveOutSink::open(double sampleRate) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = (DWORD)sampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * 4;
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!done_) return false;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, (DWORD_PTR)done_, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        CloseHandle(done_);
        done_ = nullptr;
        return false;
    }
    return true;
}

bool WaveOutSink::writeBlock(const float* left, const float* right, int32_t frames) {
    // The device signals done_ for whichever buffer ends, so the wait below checks this header's
    // own flag again after each wake-up. The header and its samples must stay in place until
    // WHDR_DONE is set, because the device reads them directly.
    WAVEHDR& header = headers_[next_];
    // Wait until the device has played this buffer's previous contents.
    while ((header.dwFlags & WHDR_PREPARED) && !(header.dwFlags & WHDR_DONE)) WaitForSingleObject(done_, 100);
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &header, sizeof header);
    std::vector<short>& samples = samples_[next_];
    samples.resize(2 * (size_t)frames);
    for (int32_t i = 0; i < frames; ++i) {
        float l = std::fmax(-1.0f, std::fmin(1.0f, left[i])), r = std::fmax(-1.0f, std::fmin(1.0f, right[i]));
        samples[2 * i] = (short)std::lrint(l * 32767.0f);
        samples[2 * i + 1] = (short)std::lrint(r * 32767.0f);
    }
    header = {};
    header.lpData = (LPSTR)samples.data();
    header.dwBufferLength = (DWORD)(samples.size() * sizeof(short));
    if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    if (waveOutWrite(device_, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    next_ = (next_ + 1) % kBuffers;
    return true;
}

void WaveOutSink::close() {
    if (!device_) return;
    // Reset hands back every queued buffer as done; without it the headers could not be unprepared
    // while still playing.
    waveOutReset(device_);
    for (WAVEHDR& header : headers_)
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &header, sizeof header);
    waveOutClose(device_);
    CloseHandle(done_);
    device_ = nullptr;
    done_ = nullptr;
}

bool PacedWavSink::writeBlock(const float* left, const float* right, int32_t frames) {
    if (!started_) started_ = GetTickCount();
    // A tenth of a second ahead of the wall clock at most, about what the
    // sound device holds queued: the plug-in's idle keeps up with that.
    double ahead = frames_ / rate_ - (GetTickCount() - started_) / 1000.0;
    // With 8820 frames written at 44100 Hz, 0.2 s of audio, and 0.05 s gone by, the lead is 0.15 s
    // and the sleep about 50 ms. frames_ does not yet include this block, so the first one goes
    // out at once.
    if (ahead > kLeadSeconds) Sleep((DWORD)((ahead - kLeadSeconds) * 1000));
    frames_ += frames;
    return file_->writeBlock(left, right, frames);
}
