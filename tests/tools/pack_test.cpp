// pldtool pack: the archive holds exactly what the demo reads, under the
// names it asks by, and the player run beside it plays the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "script/pld_text.h"
#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::Bytes;
using tools_test::Demoplayer;
using tools_test::Pldtool;
using tools_test::Quote;
using tools_test::ReadFile;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;
using tools_test::WriteFile;

namespace fs = std::filesystem;

// The member names `unzip` lists, sorted.
std::vector<std::string> Members(const Scratch& dir, const std::string& pack) {
  // The -Z1 option prints bare member names, one per line. They pass through a file in the scratch
  // folder, which is then read back.
  EXPECT_EQ(Shell("unzip -Z1 " + Quote(pack) + " > " + Quote(dir / "members.txt")), 0);
  std::istringstream lines(ReadText(dir / "members.txt"));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  // Sorting makes the archive's own order irrelevant. It goes by character code, so capitals come
  // first: an expected list has to put "MAPS.tkf" before "checker.tga".
  std::sort(names.begin(), names.end());
  return names;
}

// Every frame of a headless run in `folder`, as dumped.
std::vector<Bytes> Frames(const std::string& folder, const std::string& script, int fps, int frames) {
  // The frames land inside the demo's own folder, which for the unpacked run is the showcase
  // folder itself; hence the clean-up on both sides of the run.
  const std::string dumps = folder + "/frames";
  // Frames left by an earlier run could otherwise be read as this run's.
  fs::remove_all(dumps);
  // The player starts inside the folder, so the file names in a script resolve there, to loose
  // files or to data.pac. Both streams go to run.txt, which is shown if the run fails.
  const std::string command = "cd " + Quote(folder) + " && " + Quote(Demoplayer()) + " --headless --fps " +
                              std::to_string(fps) + " --frames " + std::to_string(frames) + " --dump-raw " +
                              Quote(dumps) + " " + Quote(script) + " > " + Quote(folder + "/run.txt") + " 2>&1";
  EXPECT_EQ(Shell(command), 0) << ReadText(folder + "/run.txt");
  std::vector<Bytes> out;
  for (int i = 0; i < frames; ++i) {
    char name[32];
    // The player numbers its dumps from 0 with six digits, so the first is frame_000000.bgra.
    std::snprintf(name, sizeof name, "/frame_%06d.bgra", i);
    out.push_back(ReadFile(dumps + name));
  }
  // Everything is in memory by now. At 512 * 256 * 4 = 524,288 bytes a frame, 92 frames would
  // leave about 48 MB behind.
  fs::remove_all(dumps);
  return out;
}

// A folder holding only the script and the pack as data.pac.
std::string PackedFolder(const Scratch& dir, const std::string& pack, const std::string& script) {
  // The folder name is fixed and copy_file refuses an existing target, so a scratch folder can
  // hold one packed folder only.
  const std::string folder = dir / "packed";
  fs::create_directories(folder);
  // Whatever the archive was called when written, it is renamed to data.pac here. Since nothing
  // else but the script is copied, every picture, scene and sound has to come out of it.
  fs::copy_file(pack, folder + "/data.pac");
  fs::copy_file(script, folder + "/" + fs::path(script).filename().string());
  return folder;
}

// Checks the archive twice: by its member list, which catches surplus files, and by playing it,
// which catches wrong content or names. The second check compares raw frames byte for byte with a
// run from the loose files.
TEST(Pack, ShowcaseHoldsWhatItReadsAndPlaysTheSameFrames) {
  Scratch dir;
  const std::string pack = dir / "demo.pac";
  ASSERT_EQ(
      Shell(Quote(Pldtool()) + " pack " + Quote(ShowcaseDir()) + " -o " + Quote(pack) + " > " + Quote(dir / "out.txt")),
      0);
  // The pictures, scenes and music the script names, the scenes' textures;
  // not the music's source WAV, which lies in the folder unread.
  const std::vector<std::string> expected = {"backdrop.jpg", "checker.tga", "explosion.tkf", "lights.tkf",
                                             "logo.tga",     "maps.tkf",    "modifiers.tkf", "music.ogg",
                                             "plasma.tga",   "rings.jpg",   "shadow.tkf",    "stripes.tga",
                                             "tune.mod",     "vo.pld",      "waves.tkf"};
  // Equality of the whole lists finds a missing member as well as one too many.
  EXPECT_EQ(Members(dir, pack), expected);

  // One frame a second over the whole demo, its 3D parts included.
  constexpr int kFrames = 92;
  // At one frame a second, frame i shows second i, so the run covers 0 to 91 s.
  const std::vector<Bytes> unpacked = Frames(ShowcaseDir(), "vo.pld", 1, kFrames);
  const std::vector<Bytes> packed = Frames(PackedFolder(dir, pack, ShowcaseDir() + "/vo.pld"), "vo.pld", 1, kFrames);
  // Guards against a hollow pass: if both runs gave empty or undersized frames, they would still
  // compare equal below.
  ASSERT_EQ(unpacked.front().size(), 512u * 256u * 4u);
  // Two different moments must look different, otherwise a run of identical blank frames would
  // satisfy the comparison.
  ASSERT_NE(unpacked[5], unpacked[72]);
  for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(packed[i] == unpacked[i]) << "frame " << i;
}

// A text script naming its picture with another letter case and `\`, and a
// scene whose textures only the scene names.
void WriteMixedDemo(const Scratch& src) {
  // On disk the picture is Pics/Logo.TGA, while the script asks for pics\logo.tga. Folder, name
  // and extension all differ in case, and the separator differs as well.
  fs::create_directories(src / "Pics");
  fs::copy_file(ShowcaseDir() + "/logo.tga", src / "Pics/Logo.TGA");
  // The script names only the scene, so its textures can be found by no other way than through the
  // scene. stripes.tga is there as a bystander: the expected archive does not contain it.
  for (const char* f : {"maps.tkf", "checker.tga", "plasma.tga", "stripes.tga"})
    fs::copy_file(ShowcaseDir() + "/" + f, src / f);
  // Two parts of 2 s each follow one another, the picture first and the scene second. The scene is
  // asked for as MAPS.tkf although the file is maps.tkf.
  WriteFile(src / "demo.json", std::string(R"({ "visual1": [
    { "name": "logo", "start": 0, "end": 2, "layers": [ { "effects": [
      { "class": "ImageEffect", "params": { "Image File": "pics\\logo.tga" } } ] } ] },
    { "name": "maps", "start": 2, "end": 4, "layers": [ { "effects": [
      { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF0C1428" } ] },
      { "class": "BufferClearZEffect" },
      { "class": "TKFPlayerEffect", "params": { "TKF File": "MAPS.tkf" } } ] } ] } ] })"));
}

// Members carry the names the demo asks by, not those on disk, with a slash for the backslash. The
// result is then played from the text script and from the compiled one.
TEST(Pack, NamesAsAskedAndTheScenesTextures) {
  Scratch src, dir;
  WriteMixedDemo(src);
  const std::string pack = dir / "demo.pac";
  ASSERT_EQ(Shell(Quote(Pldtool()) + " pack " + Quote(src.str()) + " --script demo.json -o " + Quote(pack) + " > " +
                  Quote(dir / "out.txt") + " 2>&1"),
            0)
      << ReadText(dir / "out.txt");
  // demo.json appears as vo.pld, since pack stores the compiled script under that name whatever
  // the source was called.
  const std::vector<std::string> expected = {"MAPS.tkf", "checker.tga", "pics/logo.tga", "plasma.tga", "vo.pld"};
  EXPECT_EQ(Members(dir, pack), expected);

  // Eight frames at 2 a second cover 0 to 3.5 s: frames 0 to 3 show the picture, 4 to 7 the scene.
  const std::vector<Bytes> unpacked = Frames(src.str(), "demo.json", 2, 8);
  // The text script beside the pack, and the pack's own compiled script.
  const std::string folder = PackedFolder(dir, pack, src / "demo.json");
  // Only vo.pld is extracted, so that the player can be given it by name; the rest stays in
  // data.pac.
  ASSERT_EQ(Shell("cd " + Quote(folder) + " && unzip -q data.pac vo.pld"), 0);
  // Frame 1 is at 0.5 s and frame 5 at 2.5 s, one in each part, so both parts are known to draw
  // something of their own.
  ASSERT_NE(unpacked[1], unpacked[5]);
  EXPECT_EQ(Frames(folder, "demo.json", 2, 8), unpacked);
  EXPECT_EQ(Frames(folder, "vo.pld", 2, 8), unpacked);
}

// A demo folder may keep its files in a data.pac already, and pack must read through it. The
// missing music is tolerated with a message, in contrast to a missing picture, which makes the
// command fail in the next test.
TEST(Pack, TakesFilesFromTheFoldersArchiveAndLeavesOutMissingMusic) {
  Scratch src, dir;
  // The loose picture goes to dir, not to src, so within the demo's folder it exists in the
  // archive alone.
  fs::copy_file(ShowcaseDir() + "/stripes.tga", dir / "stripes.tga");
  // zip runs from inside the folder so that the member is stored as plain "stripes.tga", the name
  // the script uses.
  ASSERT_EQ(Shell("cd " + Quote(dir.str()) + " && zip -q " + Quote(src / "data.pac") + " stripes.tga"), 0);
  WriteFile(src / "vo.json", std::string(R"({ "visual1": [ { "start": 0, "end": 1, "layers": [ { "effects": [
      { "class": "ImageEffect", "params": { "Image File": "stripes.tga" } } ] } ] } ],
    "music": [ { "file": "silence.ogg", "start": 0, "end": 1 } ] })"));
  const std::string pack = dir / "demo.pac";
  ASSERT_EQ(Shell(Quote(Pldtool()) + " pack " + Quote(src.str()) + " --script vo.json -o " + Quote(pack) + " > " +
                  Quote(dir / "out.txt") + " 2>&1"),
            0)
      << ReadText(dir / "out.txt");
  EXPECT_NE(
      ReadText(dir / "out.txt").find("asks for \"silence.ogg\", which is neither in the folder nor in its data.pac"),
      std::string::npos)
      << ReadText(dir / "out.txt");
  // Neither the missing music nor the source data.pac itself becomes a member.
  EXPECT_EQ(Members(dir, pack), (std::vector<std::string>{"stripes.tga", "vo.pld"}));
  // The -p option writes the member's bytes to standard output, which allows a comparison with the
  // original file.
  ASSERT_EQ(Shell("cd " + Quote(dir.str()) + " && unzip -p " + Quote(pack) + " stripes.tga > from_pack.tga"), 0);
  EXPECT_EQ(ReadFile(dir / "from_pack.tga"), ReadFile(dir / "stripes.tga"));
}

// Each failure must exit with 1, give its reason, leave no new file and keep an archive that was
// there before. Inputs and outputs lie in separate folders, so anything left behind shows up in a
// plain listing.
TEST(Pack, FailuresSayWhyAndWriteNothing) {
  Scratch src, out;
  fs::copy_file(ShowcaseDir() + "/stripes.tga", src / "stripes.tga");
  // This needs a file system that tells letter case apart; elsewhere the copy would find its
  // target existing and throw.
  fs::copy_file(ShowcaseDir() + "/stripes.tga", src / "Stripes.tga");
  fs::create_directories(src / "empty");
  WriteFile(out / "kept.pac", std::string("old"));
  auto image = [](const std::string& file) {
    return R"({ "visual1": [ { "start": 0, "end": 1, "layers": [ { "effects": [
      { "class": "ImageEffect", "params": { "Image File": ")" +
           file + R"(" } } ] } ] } ] })";
  };
  WriteFile(src / "missing.json", image("gone.tga"));
  fs::create_directories(src / "inner");
  // The picture does exist one level up, so the refusal is about where it lies and not about a
  // missing file.
  WriteFile(src / "inner/outside.json", image("../stripes.tga"));
  WriteFile(src / "twins.json", R"({ "visual1": [ { "start": 0, "end": 1, "layers": [ { "effects": [
      { "class": "ImageEffect", "params": { "Image File": "stripes.tga" } },
      { "class": "ImageEffect", "params": { "Image File": "STRIPES.TGA" } } ] } ] } ] })");
  WriteFile(src / "good.json", image("stripes.tga"));
  WriteFile(src / "broken.json", R"({ "visual1": [ { "start": 1, "end": 0 } ] })");
  // A binary script naming a class the player does not know.
  Bytes unknown;
  std::vector<std::string> problems, warnings;
  // Starts from a script that compiles, so that the one changed byte below is its only defect.
  ASSERT_TRUE(pld::Compile(image("stripes.tga"), "t", &unknown, &problems, &warnings));
  const std::string known = "ImageEffect";
  // The class name is stored as plain characters in the binary script, so a byte search finds it.
  const auto at = std::search(unknown.begin(), unknown.end(), known.begin(), known.end());
  ASSERT_NE(at, unknown.end());
  // Overwrites index 10, the final "t", giving "ImageEffecX". The length stays the same, so
  // nothing around the name has to be adjusted.
  at[known.size() - 1] = 'X';
  WriteFile(src / "unknown.pld", unknown);

  struct Case {
    const char* label;
    std::string folder, script, output, message;
  };
  // The rows stop at successive stages: finding the folder and script, compiling, loading, naming
  // the members and writing. The last one repeats the missing picture with an output file that
  // already exists.
  const std::vector<Case> cases = {
      {"no such folder", src / "none", "vo.pld", out / "a.pac", "is not a folder"},
      {"a folder without a script", src / "empty", "vo.pld", out / "a.pac", "holds no script vo.pld"},
      {"a text script that does not compile", src.str(), "broken.json", out / "a.pac", "end 0 is before start 1"},
      {"a script that does not load", src.str(), "unknown.pld", out / "a.pac",
       "Cannot retrieve ClassDesc of effect \"ImageEffecX\""},
      {"a picture that is missing", src.str(), "missing.json", out / "a.pac", "Cannot open file gone.tga"},
      {"a file outside the folder", src / "inner", "outside.json", out / "a.pac", "is outside the demo's folder"},
      {"names an archive cannot tell apart", src.str(), "twins.json", out / "a.pac",
       "an archive cannot tell their names apart"},
      {"an output folder that does not exist", src.str(), "good.json", out / "no/a.pac", "cannot write"},
      {"a failure keeps an earlier archive", src.str(), "missing.json", out / "kept.pac", "the demo does not load"},
  };
  for (const Case& c : cases) {
    // The log shares the folder that is listed below, which is why it is removed before the
    // listing.
    const std::string command = Quote(Pldtool()) + " pack " + Quote(c.folder) + " --script " + Quote(c.script) +
                                " -o " + Quote(c.output) + " > " + Quote(out / "log.txt") + " 2>&1";
    EXPECT_EQ(Shell(command), 1) << c.label;
    const std::string log = ReadText(out / "log.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << c.label << "\n" << log;
    fs::remove(out / "log.txt");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out.str())) left.push_back(entry.path().filename().string());
    // Besides a finished archive this also rules out partial or temporary files, and the folder
    // "no" that one case names but does not have.
    EXPECT_EQ(left, std::vector<std::string>{"kept.pac"}) << c.label;
    EXPECT_EQ(ReadText(out / "kept.pac"), "old") << c.label;
  }
  // The same folder packs once its script names only what is there.
  EXPECT_EQ(Shell(Quote(Pldtool()) + " pack " + Quote(src.str()) + " --script good.json -o " + Quote(out / "a.pac") +
                  " >/dev/null"),
            0);
  // Shows that the failures above came from the scripts and not from the folder, which still holds
  // all the broken files.
  EXPECT_TRUE(fs::exists(out / "a.pac"));
}

}  // namespace
