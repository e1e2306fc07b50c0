/*
 * Turns a path that a page names into a real one under the media folder, in two stages.
 * splitMediaPath judges the text alone and touches no disk; resolveMediaPath joins the parts to
 * the root and then compares both as the system resolves them, which catches links the text cannot
 * show.
 */
#include "host/control/media_path.h"

bool splitMediaPath(const std::string& relative, std::vector<std::string>* parts, std::string* whyNot) {
    parts->clear();
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\')) {
        *whyNot = "name a path inside the media folder, not from the top of the disk";
        return false;
    }
    std::string part;
    // Runs one step past the end with a made-up "/", so the last part is closed like the others:
    // "a//./b" gives "a" and "b". An empty path gives no parts and so names the root itself.
    for (size_t i = 0; i <= relative.size(); ++i) {
        char c = i < relative.size() ? relative[i] : '/';
        // The cast matters where char is signed: bytes of 128 and above would be negative and
        // count as control characters.
        if (static_cast<unsigned char>(c) < ' ' || c == 127 || c == ':') {
            *whyNot = c == ':' ? "a path under the media folder names no drive or stream (\":\")"
                               : "the path holds a control character";
            return false;
        }
        if (c != '/' && c != '\\') {
            part.push_back(c);
            continue;
        }
        if (part == "..") {
            *whyNot = "\"..\" would leave the media folder";
            return false;
        }
        if (!part.empty() && part != ".") parts->push_back(part);
        part.clear();
    }
    return true;
}

bool resolveMediaPath(const std::string& root, const std::string& relative, std::string* full, MediaPathKind* kind,
                      std::string* whyNot) {
    std::vector<std::string> parts;
    if (!splitMediaPath(relative, &parts, whyNot)) return false;
    std::string path = root;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    for (const std::string& part : parts) path += kMediaSeparator + part;
    *kind = mediaPathKind(path);
    std::string finalRoot, finalPath;
    if (*kind == MediaPathKind::missing || !finalMediaPath(root, &finalRoot) || !finalMediaPath(path, &finalPath)) {
        *whyNot = "nothing is there in the media folder";
        return false;
    }
    while (finalRoot.size() > 1 && (finalRoot.back() == '/' || finalRoot.back() == '\\')) finalRoot.pop_back();
    // The separator after the prefix must be checked too: with root /srv/media, the path
    // /srv/media2/x begins with the same text but is outside. What the caller gets in `full` is
    // the joined path, not the resolved one.
    bool inside = finalPath == finalRoot || (finalPath.compare(0, finalRoot.size(), finalRoot) == 0 &&
                                             (finalPath[finalRoot.size()] == '/' || finalPath[finalRoot.size()] == '\\'));
    if (!inside) {
        *whyNot = "that path leads out of the media folder through a link";
        return false;
    }
    *full = path;
    return true;
}
