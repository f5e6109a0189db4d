// The song flow of the corpus S3Ms, XMs and ITs: the rows read up to the song's end, counted as
// a common player counts them on the same files (bench/flow_compare), and the reason the trace
// ends. One file parts from it: njam-data--satisfy.xm's last order names a pattern that the file
// doesn't hold, which FT2 plays as an empty pattern of 64 rows, and the common player ends the
// song there instead.
#include "sequencer/RowTrace.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gf1::test {
namespace {

void expectRowsToTheEnd(const std::vector<std::string>& files,
                        const std::map<std::string, size_t>& rows) {
    for (const std::string& path : files) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        SCOPED_TRACE(name);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        size_t read = 0;
        SongEnd end = traceRows(*loaded.song, 0, [&](const RowReport&) { ++read; });
        EXPECT_EQ(end.reason, SongEndReason::RowRepeated);
        ASSERT_EQ(rows.count(name), 1u);
        EXPECT_EQ(read, rows.at(name));
    }
}

TEST(S3mCorpusFlow, RowsUpToTheSongsEnd) {
    const std::map<std::string, size_t> rows = {
        {"bb--bb.s3m", 4880},
        {"gl-117-data--ambient.s3m", 768},
        {"gl-117-data--loser.s3m", 256},
        {"gl-117-data--stars.s3m", 1152},
        {"madbomber-data--fdn-arab.s3m", 1728},
        {"pachi-data--credits.s3m", 992},
        {"pachi-data--stage2.s3m", 1360},
        {"pathogen--music.s3m", 320},
        {"penguin-command--ramagard.s3m", 3168},
    };
    expectRowsToTheEnd(s3mCorpusFiles(), rows);
}

TEST(XmCorpusFlow, RowsUpToTheSongsEnd) {
    const std::map<std::string, size_t> rows = {
        {"ballz-data--finalman-quickie.xm", 1544},
        {"bomberclone-data--mario_is_a_weenie.xm", 512},
        {"ceferino-data--menu.xm", 1792},
        {"dodgindiamond2--bgm1.xm", 480},
        {"flobopuyo--flobopuyo_game1.xm", 768},
        {"flobopuyo--flobopuyo_menu.xm", 128},
        {"flobopuyo--strange_gameover.xm", 192},
        {"heroes-sound-tracks--heroes01.xm", 2912},
        {"heroes-sound-tracks--heroes04.xm", 2368},
        {"heroes-sound-tracks--heroes07.xm", 3264},
        {"heroes-sound-tracks--heroes10.xm", 2432},
        {"kball-data--music_l-M10_XM.xm", 832},
        {"kball-data--music_l-M1_XM.xm", 640},
        {"kball-data--music_l-M4_XM.xm", 1280},
        {"kball-data--music_l-M7_XM.xm", 547},
        {"njam-data--satisfy.xm", 1856},
        {"pekka-kana-2-data--intro.xm", 332},
        {"pekka-kana-2-data--song02.xm", 832},
        {"pekka-kana-2-data--song06.xm", 512},
        {"pekka-kana-2-data--song09.xm", 1312},
        {"pekka-kana-2-data--song13.xm", 784},
        {"powermanga-data--music_menu.xm", 576},
        {"rafkill-data--song3.xm", 6208},
        {"ri-li-data--jeu1.xm", 2096},
        {"sludge-doc--VerbCoin-outside-music.xm", 1728},
        {"tecnoballz-data--area1-game2.xm", 704},
        {"vodovod--walk.xm", 256},
    };
    expectRowsToTheEnd(xmCorpusFiles(), rows);
}

// IT's orders skip 254 and end at 255; rows per pattern are the pattern's own.
TEST(ItCorpusFlow, RowsUpToTheSongsEnd) {
    const std::map<std::string, size_t> rows = {
        {"biniax2-data--biniax_common01.it", 1104},
        {"biniax2-data--biniax_common03.it", 1728},
        {"cuyo-data--cuyo.it", 420},
        {"gltron--song_revenge_of_cats.it", 3710},
        {"kraptor-data--level1-musica.it", 1352},
        {"kraptor-data--level5-musica.it", 1024},
        {"madbomber-data--bizjung.it", 1280},
        {"pingus-data--gd-cancn.it", 320},
        {"pingus-data--gd-matth.it", 768},
        {"pingus-data--pingus-2.it", 224},
        {"pingus-data--pingus-6.it", 768},
        {"pingus-data--rough_journey.it", 3072},
        {"pingus-data--success_2.it", 128},
        {"redeclipse-data--theme_chip.it", 512},
    };
    expectRowsToTheEnd(itCorpusFiles(), rows);
}

} // namespace
} // namespace gf1::test
