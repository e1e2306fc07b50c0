/*
 * Turns one word into queued paths by asking the file system what it names. addItems sends a
 * folder to addWholeFolder and a playlist to addPlaylist, whose entries come back through
 * takePlaylistEntry and may lead to either again. One Gathering carries the target list and the
 * remembered answers through the whole descent. Things left out become warnings and the work goes
 * on; a folder or playlist that cannot be read ends it with false, and items queued before that
 * stay in the list.
 */
#include "host/item_list.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <unordered_map>

#include "host/console_text.h"
#include "host/file_messages.h"
#include "host/folder_scan.h"
#include "host/host_services.h"
#include "host/media/wav_source.h"
#include "host/utf8_text.h"
#include "playlist/m3u.h"

namespace {

// The word's own playlist is at nesting 0, so a chain is read through nesting 7 and the ninth
// playlist is left out with a warning.
constexpr int kMaxNesting = 8;                // playlists naming playlists
constexpr size_t kRememberedPaths = 1 << 16;  // attribute answers kept, to bound memory

// One word's gathering: what a playlist's entries are is asked once per
// path, since a station's playlist names the same files many times.
struct Gathering {
    ItemList* list;
    std::string* whyNot;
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
    // Dropping the whole map costs only repeated questions to the file system. Failed answers are
    // remembered too.
    if (g->attributes.size() >= kRememberedPaths) g->attributes.clear();
    DWORD attributes = GetFileAttributesA(path.c_str());
    g->attributes.emplace(path, attributes);
    return attributes;
}

bool isFolderAttributes(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// As the editor's drop takes a folder's files: by the host's media test on
// the text after the last dot.
bool isMediaName(const std::string& name) {
    // "a.b.wav" is tested as "wav"; a name with no dot, or with nothing after the last one, is not
    // media.
    size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot + 1 < name.size() && isPlayableExtension(name.c_str() + dot + 1);
}

void warnUnnamed(Gathering* g, const std::string& utf8Path) {
    g->list->unnamed.push_back(shownPath(utf8Path) + " " + codePageLimitReason());
}

// Each folder of one search once: a link to a folder already searched
// (a loop back up, or a second way to the same place) is left out.
using SearchedFolders = std::map<std::string, std::string>;  // resolved, as first reached

// Returns the number of files queued from this folder and those below it, or -1 with the reason in
// whyNot when a folder cannot be listed.
int addFolder(Gathering* g, const std::string& folder, int queue, SearchedFolders* searched) {
    std::string identity = resolvedPath(folder);
    if (!identity.empty()) {
        auto before = searched->find(identity);
        if (before != searched->end()) {
            g->list->warnings.push_back("folder " + shownPath(folder) + " was searched already as " +
                                        shownPath(before->second) + " (a link leads there); left out here");
            return 0;
        }
        // Recorded before the subfolders are entered, so that a link below leading back here is
        // recognised.
        searched->emplace(identity, folder);
    }
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, &entries, g->whyNot)) return -1;
    int added = 0;
    for (const FolderEntry& entry : entries) {
        bool wanted = entry.folder || isMediaName(entry.utf8Name);
        if (!wanted) continue;
        if (!entry.namable) {
            // The folder is in the code page and the entry's name in UTF-8, so the folder is
            // converted before they are joined. A subfolder left out here is not searched either.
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

// Trailing separators are cut only down to three characters, so "C:\" keeps its backslash; "C:"
// alone would mean the current folder of that drive.
bool addWholeFolder(Gathering* g, std::string folder, int queue) {
    while (folder.size() > 3 && endsWithSeparator(folder)) folder.pop_back();
    // Fresh for each call: a folder that a playlist names twice is searched and queued twice.
    SearchedFolders searched;
    int added = addFolder(g, folder, queue, &searched);
    if (added < 0) return false;
    if (added == 0) g->list->warnings.push_back("folder " + shownPath(folder) + " holds no media files");
    return true;
}

bool addPlaylist(Gathering* g, const std::string& path, int queue, int nesting);

// What the reader's callbacks know of the playlist being read. It lives in addPlaylist's frame;
// taken counts entries met, not files queued.
struct PlaylistRead {
    Gathering* g;
    const std::string* path;
    int nesting;
    size_t taken;
    bool failed;
};

void takePlaylistEntry(void* ctx, int32_t category, const char* entry, bool found) {
    PlaylistRead* read = static_cast<PlaylistRead*>(ctx);
    Gathering* g = read->g;
    // The callback returns nothing, so after a failure the remaining entries are passed over here.
    if (read->failed || !entry[0]) return;  // an empty name is never the playlist's folder
    ++read->taken;
    std::string path = entry;
    // An entry not found gets the invalid value, which keeps it out of the folder branches and
    // sends it to the last one.
    DWORD attributes = found ? attributesOf(g, path) : INVALID_FILE_ATTRIBUTES;
    // This holds for playlist entries only; a drive root given to addItems itself is searched.
    if (isFolderAttributes(attributes) && isDriveRoot(path)) {
        g->list->warnings.push_back("playlist " + shownPath(*read->path) + " names the whole drive " + shownPath(path) +
                                    "; left out (name its folders instead)");
    } else if (isFolderAttributes(attributes)) {
        read->failed = !addWholeFolder(g, path, category);
    } else if (found && isPlaylistName(path.c_str())) {
        read->failed = !addPlaylist(g, path, category, read->nesting + 1);
    } else {
        g->list->queues[category].push_back(path);  // found or not, as the plug-in takes it
    }
}

void leaveOutUnnamed(void* ctx, int32_t, const char* utf8) {
    PlaylistRead* read = static_cast<PlaylistRead*>(ctx);
    // Counted, so that a playlist with nothing but such entries is not also reported as naming no
    // items.
    ++read->taken;
    read->g->list->unnamed.push_back("playlist " + ansiToUtf8(shownPath(*read->path)) + ": " + shownPath(utf8) + " " +
                                     codePageLimitReason());
}

// Files and folders alike: a folder in a playlist is searched.
bool existsForPlaylist(void* g, const char* path) {
    return attributesOf(static_cast<Gathering*>(g), path) != INVALID_FILE_ATTRIBUTES;
}

// Compares only with the playlists still open, so one named twice side by side is read twice,
// while one that names itself is stopped.
bool isPlaylistBeingRead(Gathering* g, const std::string& identity) {
    for (const std::string& open : g->playlists)
        if (open == identity) return true;
    return false;
}

bool addPlaylist(Gathering* g, const std::string& path, int queue, int nesting) {
    std::string identity = resolvedPath(path);
    bool known = !identity.empty();
    // When the path cannot be resolved, a loop is ended by the nesting limit alone. Either way the
    // result is true, and the outer playlist reads on.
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
    // Must be in place before reading starts, since nested playlists are checked from within
    // readPlaylistFile's callbacks.
    if (known) g->playlists.push_back(identity);
    bool opened = readPlaylistFile(path.c_str(), &input);
    // Taken at once, before later calls can change the thread's last error.
    DWORD code = GetLastError();
    if (known) g->playlists.pop_back();
    if (!opened) return fail(g->whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(code));
    // The nested call that failed has already written its reason to whyNot.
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
    // Asked directly, not through attributesOf, whose map work would come between the call and
    // GetLastError.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (isPlaylistName(path.c_str()) && !wantsFolder)
            return fail(whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(code));
        return fail(whyNot, "cannot add " + shownPath(path) + ": " + (wantsFolder ? "no such folder" : systemReason(code)));
    }
    if (isFolderAttributes(attributes)) return addWholeFolder(&g, path, queue);
    if (wantsFolder) return fail(whyNot, "cannot add " + shownPath(path) + ": not a folder");
    if (isPlaylistName(path.c_str())) return addPlaylist(&g, path, queue, 0);
    // A file named directly is queued whatever its extension; the media test applies to folder
    // searches.
    list->queues[queue].push_back(path);
    return true;
}
