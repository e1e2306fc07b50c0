// The stand-in host's media sources: files of any length in any format of
// decoder.h, read as they play (see media_stream.h for the window and the
// reader thread, wav_reader.h for the stereo policy) and read by time at
// any rate (see resampler.h for the frame grid).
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
#include "host/media/decoder.h"
#include "host/media/wav_reader.h"
#include "host/media/media_stream.h"

// Opens a media file by its content: reads its header and the first
// seconds. Null, with a reason, when it is missing, a folder, unreadable,
// empty, without frames or not a file this host plays. readsMayWait as in
// media_stream.h (null: reads may always wait).
MediaSource* openMediaSource(const char* path, std::string* whyNot);
MediaSource* openMediaSource(const char* path, ReadsMayWaitFn readsMayWait, std::string* whyNot);
// The same for a file openMediaFile opened (taken whatever the outcome):
// a failure here is the content's, not the file system's.
MediaSource* openMediaSourceFromFile(MediaBytes* file, const char* path, ReadsMayWaitFn readsMayWait,
                                   std::string* whyNot);

// The header of a file, for a check that a file will play: what the
// decoder says after its headers (an MP3 without a frame count in its
// header is not scanned, so its length is an estimate).
bool probeMediaFile(const char* path, DecoderInfo* info, std::string* whyNot);

// The same from bytes in memory (copied as needed; the caller keeps them).
MediaSource* openMediaSourceFromBytes(const uint8_t* bytes, size_t size, std::string* whyNot);

// True for the extensions of decoderFormats() in any case.
bool isPlayableExtension(const char* extension);

// The open dialog's filter list: pairs of NUL-terminated texts (a name,
// then its patterns), all media files first, ended by an empty text.
std::string mediaFilterList();

// Told once per source whose data ends before the length its header
// states: found at open (a length no data could back, or a resident file
// cut short) or later, as the reader reaches the real end. path is the one
// opened ("" for bytes in memory). Called on the thread that found it (see
// media_stream.h); set it before sources are opened, null stops it.
using ShortMediaFn = void (*)(const char* path, double statedSeconds, double realSeconds);
void watchShortMedia(ShortMediaFn onShort);

// Sources opened and not yet destroyed, for leak checks after effClose.
int32_t liveMediaSourceCount();
