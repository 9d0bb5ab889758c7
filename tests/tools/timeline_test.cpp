// pldtool timeline: the timed records of a script as a table and a picture.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/tools/tools_test_util.h"
#include "script/pld_text.h"
#include "demo_tools/pld_timeline.h"

namespace {

using tools_test::Pldtool;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::WriteFile;

// The ASSERT leaves this helper alone, not the test that called it: after a failed compile no file
// is written, and the caller runs on until its own read of the path fails.
void CompileTo(const std::string& text, const std::string& path) {
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "test", &script, &problems, &warnings)) << (problems.empty() ? "" : problems[0]);
  WriteFile(path, script);
}

// Two visual1 parts that overlap, an unnamed visual2 part, a transition and
// a music part, written out of time order.
const char* kScript = R"({
  "visual1": [{"name": "late", "start": 8, "end": 20, "layers": []},
              {"name": "early", "start": 0, "end": 10, "layers": []}],
  "visual2": [{"start": 9, "end": 12.5, "layers": []}],
  "transitions": [{"class": "TRLinear", "start": 9, "end": 10}],
  "music": [{"file": "song & dance.ogg", "start": 0, "end": 20}]
})";

// Rows follow the order within the script, not time: "late" (start 8) stays number 0 ahead of
// "early" (start 0), and the number starts again at 0 in each lane. The label comes from the name,
// the class or the file, with "(unnamed)" for the part that has none. The length is end minus
// start, so 12.5 - 9 gives 3.500. The comparison is exact, column padding included.
TEST(Timeline, TableListsEveryTimedRecordInScriptOrder) {
  Scratch dir;
  CompileTo(kScript, dir / "vo.pld");
  std::vector<TimelineEntry> entries;
  std::vector<std::string> problems;
  ASSERT_TRUE(pld::ReadTimeline(dir / "vo.pld", &entries, &problems));
  EXPECT_EQ(pld::TimelineTable(entries),
            "lane          #  label                start       end    length\n"
            "visual1       0  late                 8.000    20.000    12.000\n"
            "visual1       1  early                0.000    10.000    10.000\n"
            "visual2       0  (unnamed)            9.000    12.500     3.500\n"
            "transition    0  TRLinear             9.000    10.000     1.000\n"
            "music         0  song & dance.ogg     0.000    20.000    20.000\n");
}

// The same script goes in twice, once compiled and once as JSON, and the two outputs must match to
// the byte. Both runs go through the built program, so its exit status is tested too.
TEST(Timeline, TextFormGivesTheTableOfItsCompiledScript) {
  Scratch dir;
  CompileTo(kScript, dir / "vo.pld");
  WriteFile(dir / "demo.json", std::string(kScript));
  ASSERT_EQ(Shell(Pldtool() + " timeline '" + (dir / "vo.pld") + "' >'" + (dir / "binary.txt") + "'"), 0);
  ASSERT_EQ(Shell(Pldtool() + " timeline '" + (dir / "demo.json") + "' >'" + (dir / "text.txt") + "'"), 0);
  EXPECT_EQ(ReadText(dir / "text.txt"), ReadText(dir / "binary.txt"));
  // Two empty outputs would also be equal; finding a known label shows that there was a table to
  // compare.
  EXPECT_NE(ReadText(dir / "text.txt").find("early"), std::string::npos);
  // A text that does not compile fails with its problems.
  WriteFile(dir / "bad.json", std::string(R"({"visual1": [{"start": 1, "layers": []}]})"));
  // The part has a start and no end. Standard error goes to a file of its own, so the message is
  // known to come out there and not among the table's rows.
  EXPECT_EQ(Shell(Pldtool() + " timeline '" + (dir / "bad.json") + "' 2>'" + (dir / "err.txt") + "' >/dev/null"), 1);
  // The message carries the file name, the line, the path of the faulty part inside the JSON and
  // the missing key.
  EXPECT_NE(ReadText(dir / "err.txt").find("bad.json:1: /visual1/0: missing \"end\""), std::string::npos)
      << ReadText(dir / "err.txt");
}

// At 120 beats a minute a beat lasts 0.5 s, so four events from 1 up to, but not including, 3 fall
// at 1, 1.5, 2 and 2.5. The row ends at 2.750, which is the last event plus the 0.25 period. "hit"
// has a position and no period, so its row starts and ends at 2.500 with length 0.
TEST(Timeline, SynchrosAreRowsOfTicksOneAtEachEvent) {
  Scratch dir;
  WriteFile(dir / "demo.json", std::string(R"({
    "synchros": [{"name": "kick", "period": 0.25, "curve": [[0, 0], [0.25, 1]], "bpm": 120, "from": 1, "to": 3},
                 {"name": "hit", "positions": [2.5]}],
    "visual1": [{"name": "a", "start": 0, "end": 4, "layers": []}],
    "music": [{"file": "song.ogg", "start": 0, "end": 4}]})"));
  // No CompileTo here: ReadTimeline is given the JSON text itself.
  std::vector<TimelineEntry> entries;
  std::vector<std::string> problems;
  ASSERT_TRUE(pld::ReadTimeline(dir / "demo.json", &entries, &problems)) << problems[0];
  const std::string table = pld::TimelineTable(entries);
  EXPECT_NE(table.find("synchro       0  kick         1.000     2.750     1.750\n"), std::string::npos) << table;
  EXPECT_NE(table.find("synchro       1  hit          2.500     2.500     0.000\n"), std::string::npos) << table;
  const std::string svg = pld::TimelineSvg(entries);
  // kick's four events and hit's one, each a tick in its own group.
  const std::regex group("<g class=\"synchro\"><title>([^<]*)</title>((?:<line [^>]*/>)*)<text");
  // Title and number of ticks of each synchro group, in the order of the picture.
  std::vector<std::pair<std::string, size_t>> groups;
  // The pattern wants the lines directly between title and text, so a group with a rect in that
  // place does not match. Its second capture wraps the whole repetition; a capture inside the
  // repetition would keep just the last line.
  for (std::sregex_iterator it(svg.begin(), svg.end(), group), end; it != end; ++it) {
    const std::string lines = (*it)[2];
    size_t ticks = 0;
    // Searching again from `at + 1` steps past the tick just counted; from `at` it would find the
    // same one for ever.
    for (size_t at = lines.find("<line"); at != std::string::npos; at = lines.find("<line", at + 1)) ++ticks;
    groups.push_back({(*it)[1], ticks});
  }
  // Fatal, because the checks below index groups 0 and 1.
  ASSERT_EQ(groups.size(), 2u) << svg;
  EXPECT_EQ(groups[0], std::make_pair(std::string("synchro 0 kick: 1.000 s to 2.750 s, 4 events"), size_t{4}));
  EXPECT_EQ(groups[1].second, 1u);
  // The music part is labelled with its file.
  EXPECT_NE(svg.find("<title>music 0 song.ogg: 0.000 s to 4.000 s</title>"), std::string::npos) << svg;
}

// Checks the SVG at two levels: as XML that a parser accepts, then as geometry read back from the
// band rectangles.
TEST(Timeline, PictureHasARowPerOverlapAndEscapedLabels) {
  Scratch dir;
  CompileTo(kScript, dir / "vo.pld");
  ASSERT_EQ(Shell(Pldtool() + " timeline '" + (dir / "vo.pld") + "' --svg '" + (dir / "t.svg") + "' >/dev/null"), 0);
  // xmllint parses the file and prints nothing. The bare "&" of the music file's name would make
  // it fail if it reached the SVG unescaped. The program has to be installed: without it the shell
  // returns a non-zero status and the test stops here.
  ASSERT_EQ(Shell("xmllint --noout '" + (dir / "t.svg") + "'"), 0);
  const std::string svg = ReadText(dir / "t.svg");
  EXPECT_NE(svg.find("song &amp; dance.ogg"), std::string::npos);

  // Bands by class and top edge: the overlapping visual1 parts sit on two rows.
  const std::regex band(R"re(<g class="(\w+)"><title>[^<]*</title><rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)")re");
  // Four parallel lists, filled together: index 0 is "late", 1 "early", 2 the visual2 part, 3 the
  // transition and 4 the music.
  std::vector<std::string> lanes;
  std::vector<double> xs, ys, widths;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), band); it != std::sregex_iterator(); ++it) {
    lanes.push_back((*it)[1]);
    xs.push_back(std::stod((*it)[2]));
    ys.push_back(std::stod((*it)[3]));
    widths.push_back(std::stod((*it)[4]));
  }
  // Besides the lane order this fixes the count at five, which the indexing below relies on.
  ASSERT_EQ(lanes, (std::vector<std::string>{"visual1", "visual1", "visual2", "transition", "music"}));
  // "late" (8 to 20) and "early" (0 to 10) share the seconds from 8 to 10, so one row cannot hold
  // both.
  EXPECT_NE(ys[0], ys[1]);
  // y grows downwards in SVG: the second visual1 row must still lie above the visual2 lane.
  EXPECT_LT(ys[1], ys[2]);
  // One time scale for every band: the music spans the whole demo, and
  // "late" starts at 8 of its 20 s.
  EXPECT_NEAR(xs[0] - xs[4], widths[4] * 8 / 20, 0.05);
  // "late" lasts 12 of the music's 20 s, so a music band 1000 wide would need one of 600 here. The
  // tolerance leaves room for coordinates rounded in the file.
  EXPECT_NEAR(widths[0], widths[4] * 12 / 20, 0.05);
}

// The same missing file is tried through the program, which must exit with 1, and through the
// library call, which must return false and leave a reason in `problems`.
TEST(Timeline, UnreadableScriptFails) {
  Scratch dir;
  EXPECT_EQ(Shell(Pldtool() + " timeline '" + (dir / "none.pld") + "' 2>/dev/null"), 1);
  std::vector<TimelineEntry> entries;
  std::vector<std::string> problems;
  EXPECT_FALSE(pld::ReadTimeline(dir / "none.pld", &entries, &problems));
  // Calling back() on an empty vector is undefined, so the test stops here if no reason was given.
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.back().find("Cannot open pld file"), std::string::npos);
}

}  // namespace
