// "Export playlist..." then "Add playlist..." in the real editor: the items
// come back as they were, whatever Windows-1252 names they have, names that
// make the exported text valid UTF-8 by chance included.
#include <fstream>
#include <iterator>
#include <random>

#include "playlist/m3u_text.h"
#include "tests/gui/editor_fixture.h"
#include "tests/support/windows1252_names.h"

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
