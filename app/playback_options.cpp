/*
 * Connects the playback switches of the command line to the fields of one PlaybackOptions. Simple
 * values are bound straight to their field, while values with a format of their own go through a
 * callback or check while the command line is parsed. Text that does not fit ends the parse with a
 * CLI11 validation error naming the option.
 */
#include "app/playback_options.h"

#include <CLI/CLI.hpp>

#include <cfloat>
#include <cstdio>

#include "app/key_script.h"
#include "app/option_values.h"

// Matches whole words in lower case only. On false, atEnd keeps its value, and no word yields
// kPlayOn: it is what remains when neither --loop nor --at-end is given.
bool ParseAtEnd(const std::string& text, AtEnd* atEnd) {
  if (text == "exit") {
    *atEnd = AtEnd::kExit;
  } else if (text == "loop") {
    *atEnd = AtEnd::kLoop;
  } else if (text == "hold") {
    *atEnd = AtEnd::kHold;
  } else {
    return false;
  }
  return true;
}

// The callbacks and bindings hold references into options, so it must outlive every parse made
// with app.
void AddPlaybackOptions(CLI::App& app, PlaybackOptions& options) {
  app.add_option_function<std::string>(
         "--start",
         [&options](const std::string& value) {
           if (!ParseSeconds(value, &options.start)) {
             char largest[32];
             // FLT_MAX prints as 3.40282e+38, which fits the buffer easily.
             std::snprintf(largest, sizeof largest, "%g", static_cast<double>(FLT_MAX));
             throw CLI::ValidationError("--start",
                                        OutOfRangeText("a number of seconds", std::string("0 to ") + largest, value));
           }
         },
         "begin at SECONDS of demo time")
      ->type_name("SECONDS");
  // Shares atEnd with --at-end, so the two are not independent settings.
  app.add_flag_callback(
      "--loop", [&options] { options.atEnd = AtEnd::kLoop; }, "start again from 0 when the last part has ended");
  app.add_option_function<std::string>(
         "--at-end",
         [&options](const std::string& value) {
           if (!ParseAtEnd(value, &options.atEnd))
             throw CLI::ValidationError("--at-end", "expected exit, loop or hold, not '" + value + "'");
         },
         "after the last part: exit, loop (as --loop) or hold its last frame, paused (default: a window plays "
         "on over the empty frame, a headless run ends)")
      ->type_name("WHAT");
  app.add_option("--loop-part", options.loopPart,
                 "play the part of that name over and over, from its start (the A and B keys mark any span)")
      ->type_name("NAME");
  app.add_flag("--watch", options.watch, "reload when the script or a file the demo reads changes");
  app.add_option("--keys", options.keys,
                 "scripted keys before given frames, e.g. \"50:space,100:right\" "
                 "(" +
                     KeyNames() + ", in any letter case)")
      ->check(
          [](const std::string& text) {
            // The parsed keys are thrown away: this only tests the text, and options.keys keeps
            // the string. An empty result means valid to CLI11; anything else is its error
            // message.
            std::vector<ScriptedKey> keys;
            std::string error;
            return ParseKeyScript(text, &keys, &error) ? std::string() : error;
          },
          "")
      ->type_name("KEYS");
  app.add_option("--video", options.video, "with --headless: capture the frames and the music to FILE (with ffmpeg)")
      ->type_name("FILE");
  app.add_option_function<std::string>(
         "--video-size",
         [&options](const std::string& text) {
           if (!ParseScreenSize(text, &options.videoWidth, &options.videoHeight))
             throw CLI::ValidationError("--video-size", "expected WxH, e.g. 1024x512");
         },
         "size of the captured video, WxH (default 1024x512); the frame keeps its 2:1 aspect, with black bars "
         "where the size is not 2:1")
      ->type_name("WxH");
  // Matters only when the size is not 2:1: 1920x1080 fits a 1920x960 frame, leaving 120 rows for
  // bars.
  app.add_flag_callback(
      "--video-stretch", [&options] { options.videoFit = false; },
      "stretch the frame over the whole --video-size instead of keeping its aspect");
}
