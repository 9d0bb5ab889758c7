// pldtool: the demo script's text form and checks.
//
//   pldtool classes [--verbose|--markdown] every registered class with its parameters (and their meaning)
//   pldtool decompile SCRIPT.pld [-o F]   the script as text (standard output by default)
//   pldtool compile FILE [-o SCRIPT.pld]  text (or - for standard input) to a script
//   pldtool check SCRIPT.pld              loads the demo as the player does
//   pldtool timeline SCRIPT [--svg F]     the timed records as a table (and a picture)
//   pldtool new [--effects A,B] [-o F]    a new demo's text, every parameter at its default
//   pldtool beats MUSIC [--bpm-range L-H] the tempo and first beat of a music file, as a synchro
//   pldtool pack FOLDER -o F [--script S] one zip archive with the script and every file the demo reads
//   pldtool --version                     "pldtool <version>"
//
// Exit status 0 on success, 1 when the input has problems, 2 for usage errors.

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_file.h"
#include "app/version.h"
#include "core/path_resolve.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/transition.h"
#include "script/beat_tempo.h"
#include "script/class_docs.h"
#include "demo_tools/demo_pack.h"
#include "demo_tools/pld_check.h"
#include "script/pld_skeleton.h"
#include "script/pld_text.h"
#include "demo_tools/pld_timeline.h"
#include "tools/file_replace.h"

namespace {

// Replaces whatever *out held with the whole input. An empty input still counts as a success, so
// it is left to the parser that gets the bytes to object.
bool ReadAll(const std::string& path, std::string* out) {
  if (path == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    *out = s.str();
    return true;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// The bytes to `path`, whole or not at all; "-" is the standard output.
bool WriteAll(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is flushed before its state is tested, since a write error such as a full disk
    // may only show once the buffer is emptied.
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  return ReplaceFile(path, bytes.data(), bytes.size());
}

// Messages go to the error stream because standard output may be carrying the script or its text
// when the output path is "-".
void Print(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) std::cerr << l << "\n";
}

// KindName marks a kind it has no name for with an empty string, not a null pointer; "?" keeps the
// column filled, and the number printed beside it still identifies the kind.
const char* KindText(int kind) {
  const char* name = pld::KindName(kind);
  return *name ? name : "?";
}

// Parameter counts, names and kinds can only be asked of an object, so one instance of each class
// is created, questioned and dropped again. The class list has to be filled by EnsureClasses
// first.
int Classes(bool verbose) {
  pld::EnsureClasses();
  CClassList* list = CClassList::Instance();
  for (int c = 0; c < list->Count(); ++c) {
    ClassDesc* desc = list->Get(c);
    // This one test picks the cast used on Create's result below: anything that is not
    // kEffectClass is treated as a CTransition. A third kind of class would need its own branch,
    // or its object would be used through the wrong type.
    const bool effect = desc->ClassKind() == kEffectClass;
    std::cout << desc->ClassName() << "  (" << (effect ? "effect" : "transition") << ")  \"" << desc->Description()
              << "\"\n";
    if (verbose) {
      const pld::ClassDoc* doc = pld::FindClassDoc(desc->ClassName());
      std::cout << "  " << (doc ? doc->summary : "(not documented)") << "\n";
    }
    int count = 0, synchros = 0;
    // The rows are kept as strings of their own because the object that supplies the names is gone
    // when its branch ends, before the counts and the rows are printed.
    std::vector<std::string> rows;
    if (effect) {
      EffectPtr e(static_cast<CEffect*>(desc->Create()));
      // A class whose Create returns null keeps the heading already printed but gets no parameter
      // lines, and the listing goes on with the next class.
      if (!e) continue;
      count = e->ParamCount();
      synchros = e->SynchroCount();
      for (int i = 0; i < count; ++i) {
        const char* name = e->ParamName(i);
        rows.push_back("    " + std::to_string(i) + "  " + KindText(e->ParamKind(i)) + " (" +
                       std::to_string(e->ParamKind(i)) + ")  " +
                       (name ? "\"" + std::string(name) + "\"" : "(no name)"));
        // The description goes into the same row, after a line break, so that it stays directly
        // under its parameter when the rows are printed.
        if (verbose) rows.back() += "\n" + pld::ParamDocText(desc->ClassName(), name, i, e->ParamKind(i));
      }
    } else {
      TransitionPtr t(static_cast<CTransition*>(desc->Create()));
      if (!t) continue;
      count = t->ParamCount();
      for (int i = 0; i < count; ++i) {
        const char* name = t->ParamName(i);
        rows.push_back("    " + std::to_string(i) + "  " + KindText(t->ParamKind(i)) + " (" +
                       std::to_string(t->ParamKind(i)) + ")  " +
                       (name ? "\"" + std::string(name) + "\"" : "(no name)"));
        if (verbose) rows.back() += "\n" + pld::ParamDocText(desc->ClassName(), name, i, t->ParamKind(i));
      }
    }
    std::cout << "  parameters: " << count;
    // Synchros are only counted for effects; for a transition the count would be a meaningless 0,
    // so it is left out.
    if (effect) std::cout << "   synchros: " << synchros;
    std::cout << "\n";
    // A verbose row ends in the text from ParamDocText and gets no line break here, so that text
    // has to bring its own.
    for (const std::string& r : rows) std::cout << r << (verbose ? "" : "\n");
  }
  return 0;
}

int Decompile(const std::string& input, const std::string& output) {
  std::string bytes;
  if (!ReadAll(input, &bytes)) {
    std::cerr << "pldtool: cannot read " << input << "\n";
    return 1;
  }
  std::string text;
  std::vector<std::string> problems, warnings;
  const bool ok = pld::Decompile(std::vector<uint8_t>(bytes.begin(), bytes.end()), &text, &problems, &warnings);
  Print(warnings);
  if (!ok) {
    for (const std::string& p : problems) std::cerr << input << ": " << p << "\n";
    return 1;
  }
  if (!WriteAll(output, text)) {
    std::cerr << "pldtool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

int Compile(const std::string& input, const std::string& output) {
  std::string text;
  if (!ReadAll(input, &text)) {
    std::cerr << "pldtool: cannot read " << input << "\n";
    return 1;
  }
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  const bool ok = pld::Compile(text, input == "-" ? "<stdin>" : input, &script, &problems, &warnings);
  Print(warnings);
  if (!ok) {
    Print(problems);
    std::cerr << "pldtool: " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
              << "; nothing written\n";
    return 1;
  }
  if (!WriteAll(output, std::string(script.begin(), script.end()))) {
    std::cerr << "pldtool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// Success depends on CheckScript's result alone, so a script with nothing but warnings still exits
// with 0.
int Check(const std::string& input) {
  std::vector<std::string> problems, warnings;
  const bool ok = pld::CheckScript(input, &problems, &warnings);
  Print(warnings);
  Print(problems);
  if (!ok) {
    std::cerr << input << ": the demo would not load (" << problems.size() << " problem"
              << (problems.size() == 1 ? "" : "s") << ")\n";
    return 1;
  }
  std::cout << input << ": the demo loads\n";
  return 0;
}

// An empty svg path means no picture was asked for.
int Timeline(const std::string& input, const std::string& svg) {
  std::vector<TimelineEntry> entries;
  std::vector<std::string> problems;
  if (!pld::ReadTimeline(input, &entries, &problems)) {
    for (const std::string& p : problems) std::cerr << input << ": " << p << "\n";
    return 1;
  }
  std::cout << pld::TimelineTable(entries);
  // The table is already out by now, so a failure to write the picture gives exit status 1 but
  // doesn't take the table back. With "-" as the path the picture follows the table on standard
  // output.
  if (!svg.empty() && !WriteAll(svg, pld::TimelineSvg(entries))) {
    std::cerr << "pldtool: cannot write " << svg << "\n";
    return 1;
  }
  return 0;
}

// With no effects named, the classes come from kSkeletonEffects, an array that must end in a null
// pointer because the loop has no other way to stop.
int New(const std::vector<std::string>& effects, const std::string& output) {
  std::vector<std::string> classes = effects;
  if (classes.empty())
    for (const char* const* c = pld::kSkeletonEffects; *c; ++c) classes.push_back(*c);
  std::string text;
  std::vector<std::string> problems;
  if (!pld::SkeletonText(classes, &text, &problems)) {
    for (const std::string& p : problems) std::cerr << "pldtool: " << p << "\n";
    // This is 2 and not 1 because the class names come from the command line, so a bad one is a
    // usage error.
    return 2;
  }
  if (!WriteAll(output, text)) {
    std::cerr << "pldtool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// "80-180": two tempos, the first not above the second.
bool ParseBpmRange(const std::string& text, double* low, double* high) {
  // The split is at the first dash, so a negative first number leaves an empty left part, which
  // stod rejects by throwing.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  try {
    size_t used = 0;
    *low = std::stod(text.substr(0, dash), &used);
    // stod stops quietly at the first character it can't use, so the count of characters read must
    // match the whole part. For "80-180" the dash is at 2 and 2 characters are read; "80x-180" has
    // its dash at 3 but still reads 2, and fails.
    if (used != dash) return false;
    const std::string rest = text.substr(dash + 1);
    *high = std::stod(rest, &used);
    if (used != rest.size()) return false;
  } catch (const std::exception&) {
    // Reached when a part holds no number or one too large for a double. *low may already have
    // been overwritten, so the caller must not use either value after a false result.
    return false;
  }
  // Both ends are inclusive and may be equal: "120-120" passes, while "10-90" fails the lower
  // limit and "180-80" fails the order.
  return *low >= 20.0 && *high <= 400.0 && *low <= *high;
}

int Beats(const std::string& music, double low, double high) {
  pld::BeatEstimate beats;
  std::string problem;
  if (!pld::EstimateFileBeats(music, low, high, &beats, &problem)) {
    std::cerr << "pldtool: " << problem << "\n";
    return 1;
  }
  char line[512];
  // snprintf cuts the line to the buffer, so a very long path shortens the message instead of
  // overrunning it.
  std::snprintf(line, sizeof line, "%s: %.2f bpm, first beat at %.3f s, %.1f s of music\n", music.c_str(), beats.bpm,
                beats.firstBeat, beats.length);
  // The readable summary goes to the error stream, which leaves standard output with the synchro
  // alone, ready to be redirected or pasted into a script's text.
  std::cerr << line;
  // A pulse on every beat, back to 0 before the next one.
  const double period = 60.0 / beats.bpm;
  std::snprintf(line, sizeof line,
                "{ \"name\": \"beat\", \"period\": %.3f, \"curve\": [[0, 0], [%.3f, 1], [%.3f, 0]],\n"
                "  \"bpm\": %.2f, \"from\": %.3f, \"to\": %.1f }\n",
                period * 0.5, period * 0.08, period * 0.5, beats.bpm, beats.firstBeat, beats.length);
  std::cout << line;
  return 0;
}

// The folder's script in its binary form: a text form is compiled as the
// player compiles it.
bool ReadPackScript(const std::string& folder, const std::string& name, pld::PackScript* script) {
  const std::string path = ResolvePath((folder + "/" + name).c_str());
  struct stat info {};
  std::vector<uint8_t> bytes;
  // The tests run left to right: the mode is only looked at once stat has filled it in, and only a
  // regular file is read. A folder with the script's name gets the same message as a missing file.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ReadBytes(path, &bytes)) {
    std::cerr << "pldtool: " << folder << " holds no script " << name << " (--script names another)\n";
    return false;
  }
  // The name and time are set before the two forms part ways, so a compiled script carries the
  // path and modification time of its text file.
  script->name = path;
  script->modified = info.st_mtime;
  if (!LooksLikeScriptText(bytes)) {
    script->bytes = std::move(bytes);
    return true;
  }
  std::vector<std::string> problems, warnings;
  const bool ok = pld::Compile(std::string(bytes.begin(), bytes.end()), path, &script->bytes, &problems, &warnings);
  Print(warnings);
  Print(problems);
  if (!ok) std::cerr << "pldtool: " << path << " does not compile; nothing written\n";
  return ok;
}

int Pack(const std::string& folder, const std::string& scriptName, const std::string& output) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder is accepted too.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::cerr << "pldtool: " << folder << " is not a folder\n";
    return 1;
  }
  pld::PackScript script;
  // ReadPackScript has already printed the reason, so nothing is added here.
  if (!ReadPackScript(folder, scriptName, &script)) return 1;
  std::vector<std::string> members, problems, warnings;
  const bool ok = pld::PackDemo(folder, script, output, &members, &problems, &warnings);
  Print(warnings);
  for (const std::string& p : problems) std::cerr << "pldtool: " << p << "\n";
  if (!ok) {
    std::cerr << "pldtool: nothing written to " << output << "\n";
    return 1;
  }
  std::cout << output << ": " << members.size() << " members\n";
  for (const std::string& m : members) std::cout << "  " << m << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pldtool: the demo script's text form"};
  // Exactly one subcommand is required, which is why the chain of tests at the end of main can
  // return on the first match.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("pldtool ") + kProgramVersion);

  bool classesVerbose = false, classesMarkdown = false;
  CLI::App* classes =
      app.add_subcommand("classes", "List every registered class with its parameters and synchro count");
  classes->add_flag("-v,--verbose", classesVerbose, "also what each parameter means: unit, range, default, curve time");
  classes->add_flag("--markdown", classesMarkdown, "the whole documentation as Markdown (tools/CLASSES.md)");

  // The default output differs between the two directions: text goes to standard output, while
  // compile writes a file, as binary on a terminal is of no use.
  std::string decompileIn, decompileOut = "-";
  CLI::App* decompile = app.add_subcommand("decompile", "Write a script as text");
  decompile->add_option("script", decompileIn, "the binary script (.pld)")->required();
  decompile->add_option("-o,--output", decompileOut, "the text file (default: standard output)");

  std::string compileIn, compileOut = "vo.pld";
  CLI::App* compile = app.add_subcommand("compile", "Write the script a text describes");
  compile->add_option("text", compileIn, "the text form (- for standard input)")->required();
  compile->add_option("-o,--output", compileOut, "the binary script (default: vo.pld; - for standard output)");

  std::string checkIn;
  CLI::App* check = app.add_subcommand("check", "Load a script as the player does and report every problem");
  check->add_option("script", checkIn, "the script: binary (.pld) or its text form")->required();

  std::string timelineIn, timelineSvg;
  CLI::App* timeline = app.add_subcommand("timeline", "List the parts, transitions and music parts with their times");
  timeline->add_option("script", timelineIn, "the script: binary (.pld) or its text form")->required();
  timeline->add_option("--svg", timelineSvg, "also draw the timeline into this SVG file");

  std::vector<std::string> newEffects;
  std::string newOut = "-";
  CLI::App* make = app.add_subcommand("new", "Write a new demo's text: one part, every parameter at its default");
  make->add_option("--effects", newEffects,
                   "the effect classes of its layer, in order (default: BufferClearEffect,"
                   "PEIntensEffect)")
      ->delimiter(',');
  make->add_option("-o,--output", newOut, "the text file (default: standard output)");

  std::string beatsIn;
  double lowBpm = 80.0, highBpm = 180.0;
  CLI::App* beats = app.add_subcommand("beats", "Estimate the tempo and first beat of a music file, as a synchro");
  beats->add_option("music", beatsIn, "the music file (.ogg, .mp3, .xm, .mod, .s3m or .it)")->required();
  // The function runs during parsing and fills both limits at once. Without the option it never
  // runs, and the defaults 80 and 180 stand.
  beats->add_option_function<std::string>(
      "--bpm-range",
      [&](const std::string& text) {
        // The exception is a kind of ParseError, so the handler around app.parse catches it and a
        // bad range ends with status 2 like other usage errors.
        if (!ParseBpmRange(text, &lowBpm, &highBpm))
          throw CLI::ValidationError("--bpm-range", "expected LOW-HIGH within 20-400, e.g. 80-180, not '" + text + "'");
      },
      "the tempos to look between, beats a minute (default 80-180)");

  std::string packFolder, packScript = pld::kPackScriptMember, packOut;
  CLI::App* pack = app.add_subcommand("pack", "Write one zip archive with the script and every file the demo reads");
  pack->add_option("folder", packFolder, "the demo's folder, where the player runs it")->required();
  pack->add_option("-o,--output", packOut, "the archive to write (as data.pac beside the script, the player reads it)")
      ->required();
  pack->add_option("--script", packScript, "the script in the folder, binary or its text form (default: vo.pld)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Requests for help or the version arrive as exceptions too. app.exit prints what is due and
    // returns 0 for those; the library's own codes for real errors are all turned into 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // Tested before the plain listing, so --markdown wins when --verbose is given as well.
  if (*classes && classesMarkdown) {
    std::cout << pld::ClassesMarkdown();
    return 0;
  }
  if (*classes) return Classes(classesVerbose);
  if (*decompile) return Decompile(decompileIn, decompileOut);
  if (*compile) return Compile(compileIn, compileOut);
  if (*check) return Check(checkIn);
  if (*timeline) return Timeline(timelineIn, timelineSvg);
  if (*make) return New(newEffects, newOut);
  if (*beats) return Beats(beatsIn, lowBpm, highBpm);
  if (*pack) return Pack(packFolder, packScript, packOut);
  return 2;
}
