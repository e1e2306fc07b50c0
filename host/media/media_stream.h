// A media file read as it plays: a window of decoded frames that a reader
// thread keeps filled ahead of the read position, so that a read on the
// audio thread only copies or filters frames already in memory.
//
// Window: about 8 seconds of the file's frames as stereo doubles (at least
// 65,536 and at most 1,048,576 frames): 5.6 MB at 44.1 kHz, 16 MB at most,
// whatever the file's length. A file that fits is held whole. Opening reads the header, then fills the whole
// window before it returns, so an item opened a few seconds ahead starts
// without a gap.
//
// Reads: sequential reads from the start, as the plug-in makes them, are
// served from the window while the reader refills behind them. A read for
// frames the window has not reached, or has already let go (a jump back),
// moves the window there. Then a read that may wait fills the window
// itself; one that may not (the host's audio thread) gets silence for the
// frames that are not there yet, and the reader fills them for later reads.
// Either way the read delivers every frame asked for within the item, so a
// late disk never ends an item early.
//
// One reader thread serves every open stream of the process; it runs while
// any stream is open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/media/decoder.h"

// Null: every read may wait for the file. Otherwise asked on each read that
// finds frames missing; false means give silence instead.
using ReadsMayWaitFn = bool (*)();

struct MediaStream;

// Called once when the data is found to end before the length the stream
// had: on the thread that decoded there (the opener's, the reader's or a
// read that waits), never on a read that may not wait.
using EarlyEndFn = void (*)(void* context, int64_t lengthBefore, int64_t realFrames);

// Takes the decoder (closed on failure too). Null when memory cannot be had.
MediaStream* openMediaStream(Decoder* decoder, ReadsMayWaitFn readsMayWait, std::string* whyNot,
                         EarlyEndFn onEarlyEnd = nullptr, void* context = nullptr);
void closeMediaStream(MediaStream* stream);

// framesWanted interleaved stereo frames from startSeconds at rate (see
// resampler.h for the grid); fewer only at the item's end. 0 for a start
// that is negative, NaN or past the end, a rate that is not positive and
// finite, or a null out.
int32_t readMediaStream(MediaStream* stream, double startSeconds, double rate, double* out, int32_t framesWanted);

// The length in the file's frames: the header's until the data is found to
// end before it (a cut or lying file), the real end from then on. Reads
// past the real end are short, so the plug-in hands over there; the reader
// finds the end as far ahead as it reads (see the window above).
int64_t mediaStreamFrames(const MediaStream* stream);
// Bytes held for samples: the window and the decoder's state and buffers.
size_t mediaStreamBufferBytes(const MediaStream* stream);

// Process-wide counts since start.
struct MediaStreamStats {
    int64_t silentFrames = 0;  // frames given as silence because they were not read yet
    int64_t moves = 0;         // window moves for reads outside it
    int32_t openStreams = 0;
    int64_t bufferBytes = 0;   // held by the open streams
    int64_t readerWakes = 0;   // times the reader thread woke from its sleep
};
MediaStreamStats mediaStreamStats();

// A host that renders faster than real time, with no device waiting for
// its blocks, may let its audio thread wait for the disk too (false until
// set; the host's read rule asks it).
void setOfflineRender(bool offline);
bool offlineRender();

// Tests: while held, the reader thread fills nothing.
void holdMediaReader(bool held);
