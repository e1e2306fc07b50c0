// "Export playlist..." then "Add playlist..." in the real editor: the items
// come back as they were, whatever Windows-1252 names they have, names that
// make the exported text valid UTF-8 by chance included.
#include <fstream>
#include <iterator>
#include <random>

#include "playlist/m3u_text.h"
#include "tests/gui/editor_fixture.h"

namespace {

// Pieces of names as a station's library holds them: a capital before a
// punctuation byte and names spelt like UTF-8 (valid UTF-8 by chance), lone
// accented letters (not), and ASCII.
std::string windows1252Name(std::mt19937* random, bool utf8ByChance) {
    static const char* const kChance[] = {"\xC9\x92", "\xDF\x99", "\xC7\xA9", "\xD6\x96", "\xC3\xA9", "\xC3\xB6",
                                          "\xE2\x80\x99", "\xE9\xA6\x99", "\xC2\xA0", "\xDC\xBF"};
    static const char* const kAnsi[] = {"\xE9", "\xFC", "\xC9", "\x92", "\x80", "\xFF", "\xDF", "\xA9"};
    static const char* const kAscii[] = {"Song", "a b", "01", "-", "_x", " & "};
    std::string name;
    int pieces = 1 + static_cast<int>((*random)() % 4);
    for (int i = 0; i < pieces; ++i) {
        uint32_t kind = (*random)() % (utf8ByChance ? 2 : 3);
        if (kind == 0) name += kAscii[(*random)() % 6];
        else if (kind == 1) name += kChance[(*random)() % 10];
        else name += kAnsi[(*random)() % 8];
    }
    return name + ".wav";
}

}  // namespace

TEST_F(EditorTest, AnExportedPlaylistAddsTheSameItemsBack) {
    if (GetACP() != 1252) GTEST_SKIP() << "the names are chosen for code page 1252";
    std::string media = testHost.tempDir + "\\library";
    std::mt19937 random(23);
    openEditor();
    for (int round = 0; round < 3; ++round) {  // each round opens two file dialogs, the slow part
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> names = {"JOS\xC9\x92S SONG.wav", "Caf\xE9.wav", "Caf\xC3\xA9.wav"};
        if (round > 0) names.clear();
        while (names.size() < 12) names.push_back(windows1252Name(&random, round % 2 == 0));
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        for (size_t i = 0; i < names.size(); ++i) {
            writeFile(media + "\\" + names[i]);
            addItems(inst, static_cast<int>(random() % 2), {media + "\\" + names[i]});
        }
        std::vector<std::string> normal = queuePaths(inst, 0), ids = queuePaths(inst, 1);
        std::string exported = testHost.tempDir + "\\export" + std::to_string(round) + ".m3u";
        DialogAnswer* saver = answerDialog("Save playlist", [&](HWND d) { typeIntoFileDialog(d, exported); });
        command(1018);
        ASSERT_TRUE(finishAnswer(saver));
        if (round == 2) {  // the case that needs each line's ANSI bytes to win
            std::ifstream in(exported, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_TRUE(isUtf8(bytes.data(), static_cast<int32_t>(bytes.size()))) << "the export is UTF-8 by chance";
        }

        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        DialogAnswer* chooser = answerDialog("Add playlist(s)", [&](HWND d) { typeIntoFileDialog(d, exported); });
        command(1016);
        ASSERT_TRUE(finishAnswer(chooser));
        EXPECT_EQ(normal, queuePaths(inst, 0));
        EXPECT_EQ(ids, queuePaths(inst, 1));
    }
}
