// Project files: saved whole or not at all, refused with a reason when they
// are not projects or too large, and a damaged chunk named as such; render
// plays a damaged project only when asked and never saves over it.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "host/project/project.h"
#include "tests/win32/host_test_support.h"

namespace {

// True for folders as well as files, since both have attributes.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The chunk is a properly encoded state, which saveProject insists on: it refuses one that does
// not read whole.
ProjectFile projectOf(const std::vector<std::string>& normal, const std::vector<std::string>& ids) {
    return ProjectFile{0x717a7674, encodeStateChunk(stateWith(normal, ids)), 0, ""};
}

TEST(ProjectFiles, ASaveReplacesTheOldProjectWhole) {
    std::string path = freshFolder("project-save") + "\\p.shpj";
    std::string whyNot;
    ASSERT_TRUE(saveProject(path.c_str(), projectOf({"C:\\a.wav"}, {}), &whyNot)) << whyNot;
    ProjectFile bigger = projectOf({"C:\\a.wav", "C:\\b.wav"}, {"C:\\id.wav"});
    ASSERT_TRUE(saveProject(path.c_str(), bigger, &whyNot)) << whyNot;
    // The save goes through a file with this suffix, which must be gone once the project is in
    // place.
    EXPECT_FALSE(exists(path + ".saving"));
    ProjectFile loaded;
    ASSERT_TRUE(loadProject(path.c_str(), &loaded, &whyNot)) << whyNot;
    EXPECT_EQ(loaded.uniqueID, bigger.uniqueID);
    EXPECT_EQ(loaded.chunk, bigger.chunk);
    // A 16-byte header and the chunk, with nothing after them.
    EXPECT_EQ(fileText(path).size(), 16 + bigger.chunk.size());
}

// A disk that fills at every point of the save, a plug-in that hands out no
// state or a cut one, and a temporary file that cannot be made: the old
// project keeps every byte and nothing is left.
TEST(ProjectFiles, AFailedSaveLeavesTheOldProjectAsItWas) {
    std::string folder = freshFolder("project-failed-save"), path = folder + "\\p.shpj";
    std::string whyNot;
    ASSERT_TRUE(saveProject(path.c_str(), projectOf({"C:\\old.wav"}, {}), &whyNot)) << whyNot;
    const std::string before = fileText(path);
    ProjectFile next = projectOf({"C:\\new-one.wav", "C:\\new-two.wav"}, {"C:\\id.wav"});
    // The limits stop the save before the first byte, inside the 16-byte header, right after it,
    // inside the chunk, and one byte short of the whole file.
    for (int64_t limit : {int64_t(0), int64_t(10), int64_t(16), int64_t(40), int64_t(15 + next.chunk.size())}) {
        SCOPED_TRACE(limit);
        setProjectWriteLimitForTests(limit);
        // Cleared so that a message from the previous round cannot satisfy the checks below.
        whyNot.clear();
        EXPECT_FALSE(saveProject(path.c_str(), next, &whyNot));
        // The limit outlives the call, so it is lifted before anything else is saved; -1 means no
        // limit.
        setProjectWriteLimitForTests(-1);
        EXPECT_TRUE(contains(whyNot, "cannot write " + path + ".saving: ")) << whyNot;
        EXPECT_TRUE(contains(whyNot, path + " is left as it was")) << whyNot;
        EXPECT_EQ(fileText(path), before);
        EXPECT_FALSE(exists(path + ".saving"));
    }
    // An empty chunk, and one without its last four bytes, the ID queue's terminator.
    for (std::vector<uint8_t> chunk : {std::vector<uint8_t>{}, std::vector<uint8_t>(next.chunk.begin(), next.chunk.end() - 4)}) {
        EXPECT_FALSE(saveProject(path.c_str(), ProjectFile{next.uniqueID, chunk, 0, ""}, &whyNot));
        EXPECT_TRUE(contains(whyNot, "not saving " + path + ": the plug-in's state does not read whole")) << whyNot;
        EXPECT_EQ(fileText(path), before);
    }
    // A folder with the temporary file's name makes creating that file fail.
    ASSERT_TRUE(CreateDirectoryA((path + ".saving").c_str(), nullptr));
    EXPECT_FALSE(saveProject(path.c_str(), next, &whyNot));
    EXPECT_TRUE(contains(whyNot, "cannot create " + path + ".saving: ")) << whyNot;
    EXPECT_EQ(fileText(path), before);
    RemoveDirectoryA((path + ".saving").c_str());
    // With the folder gone the same save works, so the failures left nothing behind that blocks
    // later ones.
    EXPECT_TRUE(saveProject(path.c_str(), next, &whyNot)) << "and the next save that can, does: " << whyNot;
}

TEST(ProjectFiles, WhatIsNotAProjectIsRefusedWithItsReason) {
    std::string folder = freshFolder("project-refused");
    auto write = [&](const char* name, const std::string& bytes) {
        std::string path = folder + "\\" + name;
        // EXPECT, because a failing ASSERT returns without a value, which a lambda that returns
        // the path cannot do.
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    };
    ASSERT_TRUE(saveProject((folder + "\\ok.shpj").c_str(), projectOf({"C:\\a.wav"}, {}), nullptr));
    std::string valid = fileText(folder + "\\ok.shpj");
    std::string oldVersion = valid, cut = valid;
    // The version starts at byte 4, after which the loader reports version 7.
    oldVersion[4] = 7;
    // One byte short, so the header promises one byte more than the file holds.
    cut.resize(cut.size() - 1);
    // Over the limit, as a sparse file: nothing of it is read.
    std::string huge = folder + "\\huge.shpj";
    HANDLE h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    // One byte over the limit: 1073741824 + 1, the size named in the message below.
    end.QuadPart = kMaxProjectBytes + 1;
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    // The handle shares nothing, so while it stayed open loadProject could not open the file and
    // would give another reason.
    CloseHandle(h);

    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {folder + "\\missing.shpj", "cannot open " + folder + "\\missing.shpj: "},
        {folder, "cannot open " + folder + ": it is a folder"},
        {write("empty.shpj", ""), "empty.shpj is not a stand-in host project"},
        {write("text.shpj", "hello, this is not a project"), "text.shpj is not a stand-in host project"},
        {write("version.shpj", oldVersion), "version.shpj: unknown project version 7"},
        {write("cut.shpj", cut), "cut.shpj: the chunk runs past the end of the file (the header gives it " +
                                     std::to_string(valid.size() - 16) + " bytes, the file holds " +
                                     std::to_string(cut.size() - 16) + " after its 16-byte header)"},
        {huge, "huge.shpj is 1073741825 bytes, over the 1073741824 (1 GiB) a project may hold"},
    };
    // Only part of each message is compared; for the missing file that leaves out the system's own
    // text after the colon.
    for (const Case& c : cases) {
        ProjectFile project;
        std::string whyNot;
        EXPECT_FALSE(loadProject(c.path.c_str(), &project, &whyNot)) << c.path;
        EXPECT_TRUE(contains(whyNot, c.says)) << "wanted \"" << c.says << "\", got \"" << whyNot << "\"";
    }
    DeleteFileA(huge.c_str());
}

TEST(ProjectFiles, ADamagedChunkSaysWhereReadingStopped) {
    const std::vector<uint8_t> whole = encodeStateChunk(stateWith({"C:\\a.wav", "C:\\b.wav", "C:\\c.wav"}, {"C:\\i.wav"}));
    // The parameter count (4 bytes), the parameters (20) and the current queue (4) come first, so
    // the path lists start at byte 28.
    const size_t lists = 4 + 20 + 4;  // the first path length
    // Returns a copy with one byte changed, so the cases do not affect each other.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> c = whole;
        c[at] = value;
        return c;
    };
    std::vector<uint8_t> trailing = whole, cut = whole;
    trailing.push_back(0);
    cut.resize(cut.size() - 4);  // the ID queue's terminator gone
    // Each path is 8 bytes after a 4-byte length, so the second length is at lists + 12 and + 3 is
    // its high byte. With the first length cut from 8 to 7, the next length is read one byte
    // early: the v of .wav (0x76) and then 08 00 00 make 0x876, or 2166, far past the end.
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        bool whole;
        int64_t normal, ids;
        const char* says;
    } cases[] = {
        {"whole", whole, true, 3, 1, ""},
        {"a byte left over", trailing, false, 3, 1, "1 byte(s) left over after the ID queue"},
        {"no terminator", cut, false, 3, 1, "ends inside the ID queue, without its terminator"},
        {"second length past the end", with(lists + 12 + 3, 0x40), false, 1, 0, "a path length runs past the chunk's end"},
        {"first length shortened", with(lists, 7), false, 1, 0, "a path length runs past"},
        {"count past the end", with(0, 0x50), false, 0, 0, "ends inside its 80 parameters"},
        {"empty", {}, false, 0, 0, "ends before its parameter count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkOutline outline;
        std::string whyNot;
        EXPECT_EQ(walkStateChunk(c.chunk.data(), c.chunk.size(), &outline, nullptr, nullptr, &whyNot), c.whole);
        // The counts hold for a damaged chunk too: they say how many items were read before the
        // damage.
        EXPECT_EQ(outline.items[0], c.normal);
        EXPECT_EQ(outline.items[1], c.ids);
        EXPECT_TRUE(contains(whyNot, c.says)) << whyNot;
        PluginState state;
        // Decoding must agree with the walk on what is whole, and keeps the normal items it read
        // even when it fails.
        EXPECT_EQ(decodeStateChunk(c.chunk, &state, nullptr), c.whole);
        EXPECT_EQ(int64_t(state.queues[0].size()), c.normal);
    }
    EXPECT_EQ(chunkCurrentQueue(whole.data(), whole.size()), -1);
    // 24 bytes end with the parameters, just where the current queue's four bytes would begin.
    EXPECT_EQ(chunkCurrentQueue(whole.data(), 24), -1) << "too short for the field";
}

TEST(ProjectFiles, PartialProjectsAreSavedBesideTheOriginal) {
    struct Case {
        const char* path;
        const char* partial;
    } cases[] = {
        {"C:\\p\\demo.shpj", "C:\\p\\demo.partial.shpj"},
        {"C:\\p\\demo.SHPJ", "C:\\p\\demo.partial.shpj"},
        {"C:\\p\\demo", "C:\\p\\demo.partial.shpj"},
        {".shpj", ".shpj.partial.shpj"},
    };
    // The extension is replaced whatever its case, and added where there is none. A file called
    // just .shpj counts as a name without an extension, so it keeps its name in front.
    for (const Case& c : cases) EXPECT_EQ(partialProjectPath(c.path), c.partial);
}

// Six items, the third's length damaged or bytes after the chunk: render
// refuses (exit 1), and with --partial plays the items it can read, keeps
// the damaged file as it was and saves the state beside it.
TEST(ProjectFiles, RenderRefusesADamagedProjectUnlessPartial) {
    const uint32_t rate = 22050;
    std::string folder = freshFolder("project-damaged");
    std::vector<std::string> items;
    for (int i = 1; i <= 6; ++i) {
        items.push_back(folder + "\\item" + std::to_string(i) + ".wav");
        // Each item lasts about a quarter of a second, so all six fit in the 1.5 s rendered below.
        ASSERT_TRUE(writeTaggedItem(items.back(), i, rate / 4, rate));
    }
    std::string project = folder + "\\p.shpj", out = folder + "\\out.wav", beside = folder + "\\p.partial.shpj";
    ASSERT_TRUE(saveProject(project.c_str(), projectOf(items, {}), nullptr));
    const std::string whole = fileText(project);
    std::string flipped = whole;
    // The 16-byte header, the 28 bytes before the lists, then two items of length and path.
    // items[0] can stand for both, since the paths differ only in one digit.
    size_t third = 16 + 4 + 20 + 4 + 2 * (4 + items[0].size());
    // This is the length's high byte, so the length becomes more than 268 million.
    flipped[third + 3] = 0x10;  // one flipped byte: the third length runs past the end
    struct Case {
        const char* name;
        std::string bytes;
        std::string says;
        size_t played;  // items read before the damage
    } cases[] = {
        {"a length runs past", flipped, project + " is damaged: a path length runs past the chunk's end", 2},
        {"bytes after the chunk", whole + std::string(12, '\x7f'),
         project + " is damaged: 12 byte(s) after the chunk, which ends at byte " + std::to_string(whole.size()) +
             " of " + std::to_string(whole.size() + 12) + "; its 6 normal and 0 ID item(s) read whole",
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from its own damaged bytes, and without a partial project from the
        // case before that could pass for a new one.
        ASSERT_TRUE(writeBytes(project, c.bytes));
        DeleteFileA(beside.c_str());
        ChildResult refused = host({"render", project, out, "--seconds", "1"});
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_TRUE(contains(refused.output, c.says)) << refused.output;
        EXPECT_TRUE(contains(refused.output, "--partial")) << refused.output;
        // Depends on the last line of the loop, which removes the previous case's output.
        EXPECT_FALSE(exists(out)) << "nothing rendered";
        EXPECT_EQ(fileText(project), c.bytes);

        // show reports the same damage only as a warning and still exits with 0.
        ChildResult shown = host({"show", project});
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        EXPECT_TRUE(contains(shown.output, "warning: " + c.says)) << shown.output;

        ChildResult partial = host({"render", project, out, "--seconds", "1.5", "--partial"});
        EXPECT_EQ(partial.exitCode, 0) << partial.output;
        EXPECT_TRUE(contains(partial.output, "saving it as " + beside)) << partial.output;
        EXPECT_TRUE(contains(partial.output, items[0])) << partial.output;
        // The first item after the damage must not turn up. With bytes after the chunk all six
        // were read, and items[6] would be out of range.
        if (c.played < items.size()) {
            EXPECT_FALSE(contains(partial.output, items[c.played])) << partial.output;
        }
        EXPECT_EQ(fileText(project), c.bytes) << "the damaged original is never saved over";
        ProjectFile carried;
        ASSERT_TRUE(loadProject(beside.c_str(), &carried, nullptr));
        // The copy is whole again: no bytes after the chunk, a state that decodes, and just the
        // items that could be read, 2 or 6.
        EXPECT_EQ(carried.bytesAfterChunk, 0);
        PluginState state;
        EXPECT_TRUE(decodeStateChunk(carried.chunk, &state, nullptr));
        EXPECT_EQ(state.queues[0].size(), c.played);
        DeleteFileA(out.c_str());
    }
}

}  // namespace
