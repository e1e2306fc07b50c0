// The stand-in host's media sources: WAV files of any length read as they
// play (see wav_stream.h for the window and the reader thread, wav_reader.h
// for formats and the stereo policy) and read by time at any rate (see
// resampler.h for the frame grid).
//
// Source operations: channelCount is the file's channel count, nativeRate
// its rate, lengthSeconds frames / rate. readBlock writes two channels
// whatever the file holds. A read that may not wait allocates, locks and
// reads no file, so it is safe on the audio thread. destroy frees the
// window and the source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/host_functions.h"
#include "host/media/wav_reader.h"
#include "host/media/wav_stream.h"

// Opens a WAV file: reads its header and the first seconds. Null, with a
// reason, when it is missing, a folder, unreadable or not a WAV file this
// host plays; refusing reads no sample data. readsMayWait as in
// wav_stream.h (null: reads may always wait).
MediaSource* openWavSource(const char* path, std::string* whyNot);
MediaSource* openWavSource(const char* path, ReadsMayWaitFn readsMayWait, std::string* whyNot);

// The header of a file, for a check that a file will play; no sample data.
bool probeWavFile(const char* path, WavHeader* header, std::string* whyNot);

// The same from bytes in memory (copied as needed; the caller keeps them).
MediaSource* openWavSourceFromBytes(const uint8_t* bytes, size_t size, std::string* whyNot);

// True for "wav" and "wave" in any case: the extensions this host plays.
bool isPlayableExtension(const char* extension);

// Sources opened and not yet destroyed, for leak checks after effClose.
int32_t liveWavSourceCount();

// Called when a caller breaks the source contract; what names the breach.
using SourceMisuseFn = void (*)(const char* what);

// Watching: every later destroy keeps the emptied source as a tombstone, so
// that an operation after destroy, a second destroy or a malformed block is
// reported to onMisuse instead of touching freed memory. Null stops watching
// (tombstones already made stay). Set it before sources are opened.
void watchWavSources(SourceMisuseFn onMisuse);

// Frees the tombstones; any source pointer kept past this is dangling.
void releaseWavTombstones();
