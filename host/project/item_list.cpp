/*
 * Turns one command-line word into queue entries. addItems looks at what the word names and sends
 * it to the folder search, to the playlist reader or straight into the queue. The reader hands
 * entries back through callbacks, which may start a folder search or another playlist, so the code
 * recurses through the reader. A Gathering travels along with the output list, the remembered
 * attributes and the stack of open playlists. False means the whole word failed, though items
 * added before the failure stay in the list; things merely left out become warnings and the work
 * goes on.
 */
#include "host/project/item_list.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/project/folder_search.h"
#include "host/plugin/host_services.h"
#include "host/media/pls_text.h"
#include "host/media/media_source.h"
#include "host/cli/utf8_text.h"
#include "playlist/m3u_read.h"

namespace {

constexpr int kMaxNesting = 8;                // playlists naming playlists
constexpr size_t kRememberedPaths = 1 << 16;  // attribute answers kept, to bound memory
constexpr size_t kMaxPlsBytes = size_t(64) << 20;  // a station's whole library is a few MB of entries

// One word's gathering: what a playlist's entries are is asked once per
// path, since a station's playlist names the same files many times.
struct Gathering {
    ItemList* list;
    std::string* whyNot;
    // Keyed by the path's text, so two spellings of one file are asked about separately.
    // INVALID_FILE_ATTRIBUTES is remembered too, which spares repeated questions about missing
    // files.
    std::unordered_map<std::string, DWORD> attributes;
    std::vector<std::string> playlists;  // the ones being read, outermost first, resolved
};

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

DWORD attributesOf(Gathering* g, const std::string& path) {
    auto known = g->attributes.find(path);
    if (known != g->attributes.end()) return known->second;
    // Forgetting all the answers at 65536 paths costs only repeated lookups, as nothing else
    // depends on them.
    if (g->attributes.size() >= kRememberedPaths) g->attributes.clear();
    DWORD attributes = GetFileAttributesA(path.c_str());
    g->attributes.emplace(path, attributes);
    return attributes;
}

bool isFolderAttributes(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the
    // first test a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// As the editor's drop takes a folder's files: by the host's media test on
// the text after the last dot.
bool isMediaName(const std::string& name) {
    size_t dot = name.find_last_of('.');
    // "a.b.mp3" hands over "mp3"; a name without a dot, or with nothing after its last one, is no
    // media file.
    return dot != std::string::npos && dot + 1 < name.size() && isPlayableExtension(name.c_str() + dot + 1);
}

void warnUnnamed(Gathering* g, const std::string& utf8Path) {
    g->list->unnamed.push_back(shownPath(utf8Path) + " " + codePageLimitReason());
}

// Each folder of one search once: a link to a folder already searched
// (a loop back up, or a second way to the same place) is left out.
using SearchedFolders = std::map<std::string, std::string>;  // resolved, as first reached

// Returns how many files were added from this folder and those below it, or -1 when one of them
// cannot be read. It goes depth first in listFolder's order, so a subfolder's files land where its
// name sorts among its neighbours.
int addFolder(Gathering* g, const std::string& folder, int queue, SearchedFolders* searched) {
    std::string identity = resolvedPath(folder);
    // A folder that cannot be resolved is searched without the check for repeats.
    if (!identity.empty()) {
        auto before = searched->find(identity);
        if (before != searched->end()) {
            g->list->warnings.push_back("folder " + shownPath(folder) + " was searched already as " +
                                        shownPath(before->second) + " (a link leads there); left out here");
            return 0;
        }
        // Entered before the subfolders are walked, so that a link further down leading back here
        // is noticed while this folder is still being searched.
        searched->emplace(identity, folder);
    }
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, &entries, g->whyNot)) return -1;
    int added = 0;
    for (const FolderEntry& entry : entries) {
        // Judged by the UTF-8 name, as the ANSI one cannot be relied on for an entry that is not
        // namable. Such an entry gets a warning only if it would have been wanted, and such a
        // folder is not entered.
        bool wanted = entry.folder || isMediaName(entry.utf8Name);
        if (!wanted) continue;
        if (!entry.namable) {
            warnUnnamed(g, ansiToUtf8(folder) + "\\" + entry.utf8Name);
            continue;
        }
        std::string path = folder + "\\" + entry.name;
        if (!entry.folder) {
            g->list->queues[queue].push_back(path);
            ++added;
            continue;
        }
        int inner = addFolder(g, path, queue, searched);
        if (inner < 0) return -1;
        added += inner;
    }
    return added;
}

// Trailing separators go, but three characters are kept: "C:\music\" becomes "C:\music", while
// "C:\" keeps the separator that makes it the drive's root. The record of searched folders is new
// for each call, so naming a folder twice adds its files twice.
bool addWholeFolder(Gathering* g, std::string folder, int queue) {
    while (folder.size() > 3 && endsWithSeparator(folder)) folder.pop_back();
    SearchedFolders searched;
    int added = addFolder(g, folder, queue, &searched);
    if (added < 0) return false;
    if (added == 0) g->list->warnings.push_back("folder " + shownPath(folder) + " holds no media files");
    return true;
}

enum class PlaylistKind { m3u, pls };

PlaylistKind playlistKind(const std::string& path) { return isPlsName(path) ? PlaylistKind::pls : PlaylistKind::m3u; }

bool isReadPlaylistName(const std::string& path) { return isPlaylistName(path.c_str()) || isPlsName(path); }

std::string unreadPlaylistText(const std::string& path, const std::string& ending) {
    return shownPath(path) + ": a " + ending + " playlist, which new-project does not read (it reads .m3u, .m3u8 "
           "and .pls playlists)";
}

// Declared ahead because takePlaylistEntry calls it, and it in turn gives takePlaylistEntry to the
// reader.
bool addPlaylist(Gathering* g, const std::string& path, int queue, int nesting);

struct PlaylistRead {
    Gathering* g;
    const std::string* path;
    int nesting;
    // Counts entries that were left out with a warning too, so "names no items" is said only when
    // no entry with a name came through.
    size_t taken;
    // The callback returns nothing and so cannot stop the reader; once this is set, the remaining
    // entries are passed over.
    bool failed;
};

void takePlaylistEntry(void* ctx, int32_t category, const char* entry, bool found) {
    PlaylistRead* read = static_cast<PlaylistRead*>(ctx);
    Gathering* g = read->g;
    if (read->failed || !entry[0]) return;  // an empty name is never the playlist's folder
    ++read->taken;
    std::string path = entry;
    DWORD attributes = found ? attributesOf(g, path) : INVALID_FILE_ATTRIBUTES;
    // Must come before the plain folder case, which would search the whole drive.
    if (isFolderAttributes(attributes) && isDriveRoot(path)) {
        g->list->warnings.push_back("playlist " + shownPath(*read->path) + " names the whole drive " + shownPath(path) +
                                    "; left out (name its folders instead)");
    } else if (isFolderAttributes(attributes)) {
        // The category is used directly as the queue's index, here and in the other cases, so it
        // must be 0 or 1.
        read->failed = !addWholeFolder(g, path, category);
    } else if (found && isReadPlaylistName(path)) {
        read->failed = !addPlaylist(g, path, category, read->nesting + 1);
    } else if (found && !unreadPlaylistEnding(path).empty()) {
        g->list->warnings.push_back("playlist " + shownPath(*read->path) + " names " +
                                    unreadPlaylistText(path, unreadPlaylistEnding(path)) + "; left out");
    } else {
        g->list->queues[category].push_back(path);  // found or not, as the plug-in takes it
    }
}

void leaveOutUnnamed(void* ctx, int32_t, const char* utf8) {
    PlaylistRead* read = static_cast<PlaylistRead*>(ctx);
    ++read->taken;
    // The lines in unnamed are UTF-8: the playlist's own path is converted from ANSI, while the
    // entry arrives as UTF-8 already.
    read->g->list->unnamed.push_back("playlist " + ansiToUtf8(shownPath(*read->path)) + ": " + shownPath(utf8) + " " +
                                     codePageLimitReason());
}

// Files and folders alike: a folder in a playlist is searched.
bool existsForPlaylist(void* g, const char* path) {
    return attributesOf(static_cast<Gathering*>(g), path) != INVALID_FILE_ATTRIBUTES;
}

// Looks only at playlists still open. One that names itself through others is caught, while one
// named twice side by side is read twice.
bool isPlaylistBeingRead(Gathering* g, const std::string& identity) {
    for (const std::string& open : g->playlists)
        if (open == identity) return true;
    return false;
}

// The file's bytes, up to kMaxPlsBytes; false with the system's error code,
// or with ERROR_FILE_TOO_LARGE past the bound.
bool readSmallFile(const std::string& path, std::string* bytes, DWORD* code) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *code = GetLastError();
        return false;
    }
    char block[65536];
    // Reading may run past the bound by up to one block, and that surplus is what shows a file to
    // be too large: exactly 67108864 bytes are accepted, one more is not.
    size_t n;
    while (bytes->size() <= kMaxPlsBytes && (n = std::fread(block, 1, sizeof block, f)) > 0) bytes->append(block, n);
    bool failed = std::ferror(f) != 0;
    *code = failed ? GetLastError() : bytes->size() > kMaxPlsBytes ? DWORD(ERROR_FILE_TOO_LARGE) : 0;
    // Closed only after the error code is taken, since closing may change it.
    std::fclose(f);
    return *code == 0;
}

// A PLS playlist's FileN entries through the M3U reader, which resolves
// them as it resolves an .m3u playlist's lines.
bool readPlsFile(const std::string& path, const PlaylistInput* probes, DWORD* code) {
    std::string bytes;
    if (!readSmallFile(path, &bytes, code)) return false;
    std::string m3u = plsEntriesAsM3u(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Swapping with an empty string gives the memory back before the entries are read; clear()
    // could keep it allocated.
    std::string().swap(bytes);
    // Points into m3u without copying, so m3u must stay alive and unchanged until the reader
    // returns.
    MemoryLines memory = {m3u.data(), m3u.size()};
    // The copy keeps the callbacks and their contexts, so PLS entries arrive in takePlaylistEntry
    // just as M3U ones do; only the source of the text is replaced.
    PlaylistInput input = *probes;
    input.nextLine = nullptr;
    input.readBytes = readMemoryBytes;
    input.bytesCtx = &memory;
    std::vector<char> folder(path.size() + 1);
    playlistFolder(path.c_str(), folder.data(), folder.size());
    readPlaylistEntries(&input, folder.data());
    return true;
}

// The code matters only when the result is false; after an M3U playlist was opened it may be left
// over from any earlier call.
bool readPlaylistOfKind(const std::string& path, const PlaylistInput* probes, DWORD* code) {
    if (playlistKind(path) == PlaylistKind::pls) return readPlsFile(path, probes, code);
    bool opened = readPlaylistFile(path.c_str(), probes);
    *code = GetLastError();
    return opened;
}

bool addPlaylist(Gathering* g, const std::string& path, int queue, int nesting) {
    std::string identity = resolvedPath(path);
    bool known = !identity.empty();
    // The command line's own playlist has nesting 0, so levels 0 to 7 are read and one at level 8
    // is left out. That is a warning and returns true, so the playlist naming it carries on.
    if (nesting >= kMaxNesting || (known && isPlaylistBeingRead(g, identity))) {
        g->list->warnings.push_back("playlist " + shownPath(path) + " names itself or is nested too deep; left out there");
        return true;
    }
    PlaylistRead read = {g, &path, nesting, 0, false};
    PlaylistInput input = {nullptr, nullptr, existsForPlaylist, g};
    input.fullPath = fullPathOf;
    input.take = takePlaylistEntry;
    input.takeCtx = &read;
    input.unnamed = leaveOutUnnamed;
    input.unnamedCtx = &read;
    input.firstCategory = queue;
    // Pushed before the read and popped before any return below, because the callbacks that check
    // for loops run during the read.
    if (known) g->playlists.push_back(identity);
    DWORD code = 0;
    bool opened = readPlaylistOfKind(path, &input, &code);
    if (known) g->playlists.pop_back();
    if (!opened) return fail(g->whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(code));
    // The nested folder or playlist that failed has already given its reason, so none is written
    // over it here.
    if (read.failed) return false;
    if (read.taken == 0) g->list->warnings.push_back("playlist " + shownPath(path) + " names no items");
    return true;
}

}  // namespace

bool addItems(const std::string& word, int queue, ItemList* list, std::string* whyNot) {
    if (word.empty()) return fail(whyNot, "an empty item name");
    Gathering g = {list, whyNot, {}, {}};
    std::string path = fullPath(word);
    bool wantsFolder = endsWithSeparator(word);
    DWORD attributes = GetFileAttributesA(path.c_str());
    // Taken straight after the attributes call, before another call can replace the last error.
    DWORD code = GetLastError();
    std::string unread = unreadPlaylistEnding(path);
    bool isFolder = isFolderAttributes(attributes);
    // Tested before existence, so a missing "list.xspf" is refused for its type. A folder with
    // such a name is still searched.
    if (!unread.empty() && !isFolder && !wantsFolder) return fail(whyNot, "cannot add " + unreadPlaylistText(path, unread));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (isReadPlaylistName(path) && !wantsFolder)
            return fail(whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(code));
        return fail(whyNot, "cannot add " + shownPath(path) + ": " + (wantsFolder ? "no such folder" : systemReason(code)));
    }
    if (isFolder) return addWholeFolder(&g, path, queue);
    if (wantsFolder) return fail(whyNot, "cannot add " + shownPath(path) + ": not a folder");
    if (isReadPlaylistName(path)) return addPlaylist(&g, path, queue, 0);
    // A file named outright goes in whatever its extension; the media name test applies only to
    // files found by searching folders.
    list->queues[queue].push_back(path);
    return true;
}
