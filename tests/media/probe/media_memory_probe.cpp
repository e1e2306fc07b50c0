// Opens long media files together and plays each for a while, as the host
// does for an item and the next one prepared, and prints the process's
// resident memory and the bytes the windows hold. For
// scripts/measure/measure-long-media.sh; not a test.
//
// usage: media_memory_probe FILE...
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/media/media_source.h"
#include "host/media/media_stream.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
double residentMB() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize / 1e6;
}
#else
#include <unistd.h>
double residentMB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}
#endif

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Plays seconds of the source from `from`, in blocks of 1,024 frames at
// 44.1 kHz; the peak resident memory seen.
double play(MediaSource* s, double from, double seconds, double peak) {
    std::vector<double> out(2 * 1024);
    const double rate = 44100;
    for (double t = from; t < from + seconds; t += 1024 / rate) {
        SourceBlock b = stereoRequest(t, rate, 1024, out.data());
        s->readBlock(&b);
        if (b.framesDone == 0) break;
        if (int64_t(t * 10) % 50 == 0) peak = std::max(peak, residentMB());
    }
    return std::max(peak, residentMB());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: media_memory_probe FILE...\n");
        return 2;
    }
    double before = residentMB(), peak = before;
    std::printf("resident before opening: %.1f MB\n", before);
    std::vector<MediaSource*> sources;
    for (int i = 1; i < argc; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::string why;
        MediaSource* s = openMediaSource(argv[i], &why);
        if (!s) {
            std::fprintf(stderr, "media_memory_probe: cannot open %s: %s\n", argv[i], why.c_str());
            return 1;
        }
        std::printf("opened %s: %.0f s of audio at %.0f Hz in %.2f s\n", argv[i], s->lengthSeconds(), s->nativeRate(),
                    secondsSince(start));
        sources.push_back(s);
    }
    std::printf("all open: resident %.1f MB (+%.1f), windows and decoders hold %.1f MB\n", residentMB(),
                residentMB() - before, mediaStreamStats().bufferBytes / 1e6);
    // Each plays a minute from its start and half a minute from its middle.
    for (MediaSource* s : sources) {
        peak = play(s, 0, 60, peak);
        peak = play(s, s->lengthSeconds() / 2, 30, peak);
    }
    std::printf("after playing: peak resident %.1f MB (+%.1f over the start), windows and decoders %.1f MB\n", peak,
                peak - before, mediaStreamStats().bufferBytes / 1e6);
    for (MediaSource* s : sources) s->destroy();
    return 0;
}
