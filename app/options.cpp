/*
 * Builds the command-line parser, fills an AppOptions with it and decides whether the program goes
 * on. ParseCommandLine has AddOptions bind each option to the caller's struct, parses, and then
 * asks RefusedCombination about settings that can only be judged together. The outcome is to run,
 * or to stop with status 0 after help or version and 2 after a refusal.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "app/option_values.h"
#include "app/presentation.h"
#include "app/version.h"
#include "core/worker_pool.h"

std::string VersionText() { return std::string("demoplayer ") + kProgramVersion; }

// The parser keeps references to options, here and in the lambdas, so the struct must outlive the
// parsing. An option that is not given leaves its field at the value it had before.
void AddOptions(CLI::App& app, AppOptions& options) {
  CLI::Option* script =
      app.add_option("SCRIPT", options.script, "demo script to play, binary or its text form (default vo.pld)")
          ->type_name("");
  // The pointer is kept because --turntable and --scene-camera name this option as the one they
  // need, so it has to be added before them.
  CLI::Option* scene =
      app.add_option("--scene", options.scene,
                     "view a TKF scene, or any model assimp reads, on its own, its animation looping (not with "
                     "SCRIPT; keys and mouse below)")
          ->type_name("FILE")
          ->excludes(script);
  app.add_option("--turntable", options.turntableSeconds,
                 "with --scene: the camera turns once round the model in SECONDS (a headless run without --frames "
                 "lasts one turn)")
      ->check(CLI::PositiveNumber)
      ->type_name("SECONDS")
      ->needs(scene);
  app.add_flag("--scene-camera", options.sceneCamera,
               "with --scene: start looking through the scene's own camera, as a demo shows it (orbiting, "
               "zooming, panning or Home leave it)")
      ->needs(scene);
  app.add_flag("--windowed", options.windowed, "start in a window instead of full screen");
  app.add_option_function<std::string>(
         "--screen",
         [&options](const std::string& value) {
           // One text fills two fields, hence a function and not a bound variable. ValidationError
           // is a kind of ParseError, so a bad size ends in the general catch of ParseCommandLine
           // with status 2.
           if (!ParseScreenSize(value, &options.screenWidth, &options.screenHeight))
             throw CLI::ValidationError("--screen", "expected WxH, for example 640x480, not '" + value + "'");
           // Tells a 640x480 that was asked for from the default of the same size.
           options.screenGiven = true;
         },
         "back-buffer size the frame is presented on (default 640x480); with --fit, the window's size")
      ->type_name("WxH");
  // This flag, like --nearest and --no-vsync, turns a setting off. A flag bound to the field would
  // store true, so a callback stores false.
  app.add_flag_callback(
      "--no-stretch", [&options] { options.stretchToScreen = false; },
      "centre the 512x256 frame instead of stretching it to the screen width");
  app.add_flag_callback(
      "--nearest", [&options] { options.bilinearStretch = false; },
      "nearest-neighbour instead of bilinear stretching (F3 toggles)");
  app.add_flag("--fit", options.fit,
               "scale the frame at its 2:1 aspect to the whole window or screen, with bars above and below or "
               "at the sides as needed: the one for wide screens (F4 toggles)");
  app.add_flag("--show-fps", options.showFps, "show the frame-rate line (F2 toggles)");
  app.add_flag_callback(
      "--no-vsync", [&options] { options.vsync = false; },
      "present as fast as the loop runs instead of with the display's vertical sync (for timing runs)");
  // Sync is the default; the flag stays for command lines written before.
  app.add_flag_callback(
      "--vsync", [&options] { options.vsync = true; }, "present with vertical sync (the default)");
  app.add_flag("--profile", options.profile,
               "at the end of the run, print the wall-clock time per frame of every part, layer and effect "
               "(mean and worst)");
  // Kept for --audio-out below, which the parser refuses without --headless.
  CLI::Option* headless =
      app.add_flag("--headless", options.headless, "no window and no audio device, on a virtual clock");
  // At least 1, because frame k stands at demo time k x 1000 / fps ms; at the upper end, 1000, a
  // frame lasts one millisecond.
  app.add_option("--fps", options.fps, "frames per second of the headless clock, 1 to 1000 (default 50)")
      ->check(CLI::Range(1u, 1000u))
      ->type_name("N");
  app.add_option_function<std::string>(
         "--frames",
         [&options](const std::string& value) {
           // Read by hand so that the refusal can name the whole range and quote the value as it
           // was typed.
           if (!ParseFrameCount(value, &options.frames))
             throw CLI::ValidationError(
                 "--frames", OutOfRangeText("a whole number of frames", "0 to " + std::to_string(UINT64_MAX), value));
           // 0 is a valid count, so the number alone could not tell whether the option was given.
           options.framesGiven = true;
         },
         "frames to play (default: to the end of the last part headless, until Escape in a window)")
      ->type_name("N");
  app.add_option("--dump", options.dumpDirectory, "write every output frame to DIR/frame_NNNNNN.png")->type_name("DIR");
  app.add_option("--dump-raw", options.rawDirectory,
                 "write every output frame to DIR/frame_NNNNNN.bgra (512x256 little-endian 0xAARRGGBB words)")
      ->type_name("DIR");
  app.add_option("--dump-screen", options.screenDirectory, "write every presented screen to DIR/frame_NNNNNN.png")
      ->type_name("DIR");
  // Only a headless run mixes its music on demand; a device plays it by itself.
  app.add_option(
         "--audio-out", options.audioOut,
         "with --headless: write the soundtrack, in step with the frames, to FILE (16-bit stereo 44,100 Hz WAV)")
      ->type_name("FILE")
      ->needs(headless);
  // The help text and the check take the limit from the same constant, so they cannot drift apart.
  app.add_option("--threads", options.threads,
                 "threads that draw each frame, 1 to " + std::to_string(workers::kMaxThreads) +
                     " (default: TK_THREADS, else every processor; 1 draws on the main thread alone)")
      ->check(CLI::Range(1, workers::kMaxThreads))
      ->type_name("N");
  AddPlaybackOptions(app, options.playback);
  app.set_version_flag("--version", VersionText());
}

// Returns the reason for a refusal, or an empty string when the settings go together. It has to
// wait until parsing is over, since --fit may follow --screen on the command line: 500x300 is
// refused alone but accepted with --fit.
std::string RefusedCombination(const AppOptions& options) {
  if (!options.fit && ChoosePresentation(options.screenWidth, options.screenHeight, options.stretchToScreen).mode ==
                          PresentationMode::kNone)
    return "--screen " + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight) +
           " is not supported: wider than 512 and taller than 384, or exactly 512x384 (any size with --fit)";
  // CCaptureSet::OpenVideo makes the same test, but only once a run is being set up; here it ends
  // the program before main makes a player.
  if (!options.playback.video.empty() && !options.headless) return "--video records a --headless run";
  return std::string();
}

namespace {

// Help lines name each option's value and nothing of the parser's own
// bookkeeping (value types, validators, defaults, links between options):
// the descriptions say what matters.
class PlainHelpFormatter : public CLI::Formatter {
 public:
  // A flag takes no value, has type size 0 and shows nothing. For the others the parser joins
  // validator text to the type name after a colon, so only the part before it is kept: --fps shows
  // " N" without its range. An empty name, as SCRIPT has, gives no stray space.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0) return std::string();
    const std::string name = option->get_type_name();
    return name.empty() ? std::string() : " " + name.substr(0, name.find(':'));
  }
};

}  // namespace

// Fixed text, shown below the options by --help. It is not built from any key table, so a key that
// is added or changed elsewhere has to be edited here as well.
std::string KeysHelp() {
  return "Keys while playing:\n"
         "  Escape            quit\n"
         "  F2                frame-rate line\n"
         "  F3                bilinear or nearest scaling\n"
         "  F4                fit the frame to the window or screen, or the presentation of --screen\n"
         "  F11               full screen or window\n"
         "  I                 the line with the demo time and the parts on show\n"
         "  Space             pause and resume\n"
         "  Left, Right       5 s back, forward\n"
         "  Page Up, Down     1 s forward, back\n"
         "  . and ,           pause and step one frame forward, back\n"
         "  Home              restart\n"
         "  A, B              mark the start and the end of a span that loops (B again stops it)\n"
         "  R                 reload the script and its files\n"
         "Keys and mouse of the scene viewer (--scene):\n"
         "  left-drag         orbit round the model\n"
         "  wheel             zoom\n"
         "  right-drag        pan\n"
         "  arrow keys        orbit by 15 degrees\n"
         "  Home              frame the model again\n"
         "  T                 turntable on or off\n"
         "  W                 wireframe\n"
         "  L                 the key light above the view's left\n"
         "  S                 shadows on or off\n"
         "  N                 face normals as short lines\n"
         "  Space             pause and resume the animation\n"
         "  . and ,           step the animation one frame forward, back\n"
         "  I                 the info line: faces, vertices, materials, lights, frame time, animation time\n"
         "  R                 reload the file\n";
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv, AppOptions* options) {
  CLI::App app("Plays a Tavik demo script (or a TKF scene) frame by frame.", "demoplayer");
  app.formatter(std::make_shared<PlainHelpFormatter>());
  app.footer(KeysHelp());
  // The options write straight into the caller's struct, so after a refusal it may hold some of
  // the values already read. It is meant for use only when the outcome says run.
  AddOptions(app, *options);
  try {
    // Help and version leave parse as exceptions too, and their types derive from ParseError.
    // Their catches must therefore stand before the general one, or --help would print an error
    // and end with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return ParseOutcome{false, 0};
  } catch (const CLI::CallForVersion&) {
    std::cout << VersionText() << "\n";
    return ParseOutcome{false, 0};
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "demoplayer: %s (see --help)\n", e.what());
    // main returns this status at once, before a player is made. Scripts can tell 2, a refused
    // command line, from the 0 of help and version.
    return ParseOutcome{false, 2};
  }
  // Reached only when every option was accepted on its own, so the fields it compares are
  // complete.
  const std::string refused = RefusedCombination(*options);
  if (!refused.empty()) {
    std::fprintf(stderr, "demoplayer: %s (see --help)\n", refused.c_str());
    return ParseOutcome{false, 2};
  }
  return ParseOutcome{true, 0};
}
