// Damaged Ogg Vorbis files against the libraries as the 32-bit build links
// them (Debian's sources with scripts/patches/) and the host's memory of
// refusals: a setup header whose codebooks cannot be built fails every
// decode instead of dividing by zero, a chained file whose later link does
// not parse costs no memory per failed open, and a refused file is not
// opened again until it changes.
#include <windows.h>
#include <psapi.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include "host/media/media_file.h"
#include "host/media/media_source.h"
#include "host/plugin/tracked_source.h"
#include "tests/win32/host_test_support.h"

namespace {

std::string mediaPath(const std::string& name) { return std::string(SEMBRO_TEST_MEDIA_DIR) + "\\" + name; }

size_t residentBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

// Moves the file's modification time by `seconds`, its bytes unchanged.
bool touch(const std::string& path, int seconds) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME written;
    bool ok = GetFileTime(h, nullptr, nullptr, &written);
    ULARGE_INTEGER t = {{written.dwLowDateTime, written.dwHighDateTime}};
    t.QuadPart += uint64_t(seconds) * 10000000u;
    written = {t.LowPart, t.HighPart};
    ok = ok && SetFileTime(h, nullptr, nullptr, &written);
    return CloseHandle(h) && ok;
}

// The library itself, without the host's check at open: each read and seek
// after the failed books fails again (a second try once decoded with the
// half-built books and divided by zero).
TEST(RefusedMedia, UnbuildableCodebooksFailEveryReadAndSeek) {
    FILE* f = std::fopen(mediaPath("overfull-book.ogg").c_str(), "rb");
    ASSERT_TRUE(f);
    OggVorbis_File file;
    ASSERT_EQ(ov_open_callbacks(f, &file, nullptr, 0, OV_CALLBACKS_DEFAULT), 0) << "the headers themselves parse";
    EXPECT_EQ(ov_info(&file, 0)->channels, 6);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        float** pcm = nullptr;
        int link = 0;
        EXPECT_LT(ov_read_float(&file, &pcm, 1024, &link), 0);
        EXPECT_NE(ov_pcm_seek(&file, 1000), 0);
        EXPECT_NE(ov_pcm_seek(&file, 0), 0);
    }
    ov_clear(&file);
}

// Without the memory of refusals: each open of the chained file decodes its
// headers and fails at the third link; what the second link's headers took
// is freed every time.
TEST(RefusedMedia, FailedOpensOfAChainedFileHoldMemoryFlat) {
    const std::string path = mediaPath("broken-third-link.ogg");
    std::string whyNot;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(openMediaSource(path.c_str(), &whyNot), nullptr);  // warm
    EXPECT_EQ(whyNot, "Ogg Vorbis headers do not decode");
    const size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(openMediaSource(path.c_str(), &whyNot), nullptr);
    const double grown = (double(residentBytes()) - double(before)) / 1024;
    std::printf("1000 failed opens of %s: resident memory %+.0f KB\n", path.c_str(), grown);
    EXPECT_LT(grown, 1024) << "a leak of 38 KB per open would be 38,000 KB";
}

// The host's PCM_Source_CreateFromFile, asked again and again as the
// plug-in does for an ID it cannot play: the file is read once, refused at
// once after that, and read again only when its size or modification time
// changes; a file that plays is not remembered as refused.
TEST(RefusedMedia, ARefusedFileIsNotOpenedAgainUntilItChanges) {
    const std::string folder = freshFolder("refusals");
    const std::string path = folder + "\\id.ogg";
    std::string damaged, playable;
    ASSERT_TRUE(readFile(mediaPath("overfull-book.ogg"), &damaged));
    ASSERT_TRUE(readFile(mediaPath("track3.ogg"), &playable));
    ASSERT_NE(damaged.size(), playable.size());
    ASSERT_TRUE(writeBytes(path, damaged));

    // Opens the path `times` times: how many gave a source, the bytes read.
    struct Outcome {
        int opened = 0;
        uint64_t bytesRead = 0;
    };
    auto open = [&](int times) {
        Outcome o;
        uint64_t before = mediaFileBytesRead();
        for (int i = 0; i < times; ++i)
            if (MediaSource* s = openTrackedSource(path.c_str())) {
                ++o.opened;
                s->destroy();
            }
        o.bytesRead = mediaFileBytesRead() - before;
        return o;
    };

    Outcome first = open(1);
    EXPECT_EQ(first.opened, 0);
    EXPECT_GT(first.bytesRead, 0u);
    const int64_t refusedBefore = refusedOpenCount();
    const size_t memoryBefore = residentBytes();
    Outcome retries = open(1000);
    const double grown = (double(residentBytes()) - double(memoryBefore)) / 1024;
    std::printf("1000 refused opens of a remembered file: resident memory %+.0f KB\n", grown);
    EXPECT_EQ(retries.opened, 0);
    EXPECT_EQ(retries.bytesRead, 0u) << "answered from memory, unread";
    EXPECT_EQ(refusedOpenCount() - refusedBefore, 1000) << "each retry still counts as refused";
    EXPECT_LT(grown, 256);

    const struct Change {
        const char* name;
        const std::string* bytes;  // null: the same bytes, written later
        int opened;
    } changes[] = {
        {"the same bytes, a later modification time", nullptr, 0},
        {"replaced by a file that plays", &playable, 1},
        {"damaged again", &damaged, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.bytes ? writeBytes(path, *c.bytes) && touch(path, 10) : touch(path, 10));
        Outcome changed = open(1);
        EXPECT_EQ(changed.opened, c.opened);
        EXPECT_GT(changed.bytesRead, 0u) << "read again";
        Outcome again = open(3);
        EXPECT_EQ(again.opened, 3 * c.opened);
        EXPECT_EQ(again.bytesRead > 0, c.opened > 0) << "only a file that plays is read each time";
    }

    // A file that cannot be opened at all is asked for again each time: it
    // may appear, or be unlocked, without a change the host would see.
    const std::string later = folder + "\\later.ogg";
    EXPECT_EQ(openTrackedSource(later.c_str()), nullptr);
    ASSERT_TRUE(writeBytes(later, playable));
    MediaSource* appeared = openTrackedSource(later.c_str());
    EXPECT_NE(appeared, nullptr);
    if (appeared) appeared->destroy();
}

}  // namespace
