#include "app/playback_options.h"

#include <CLI/CLI.hpp>

#include <cfloat>
#include <cstdio>

#include "app/key_script.h"
#include "app/option_values.h"

void AddPlaybackOptions(CLI::App& app, PlaybackOptions& options) {
  app.add_option_function<std::string>(
         "--start",
         [&options](const std::string& value) {
           if (!ParseSeconds(value, &options.start)) {
             char largest[32];
             std::snprintf(largest, sizeof largest, "%g", static_cast<double>(FLT_MAX));
             throw CLI::ValidationError("--start",
                                        OutOfRangeText("a number of seconds", std::string("0 to ") + largest, value));
           }
         },
         "begin at SECONDS of demo time")
      ->type_name("SECONDS");
  app.add_flag("--loop", options.loop, "start again from 0 when the last part has ended");
  app.add_flag("--watch", options.watch, "reload when the script or a file the demo reads changes");
  app.add_option("--keys", options.keys,
                 "scripted keys before given frames, e.g. \"50:space,100:right\" "
                 "(" +
                     KeyNames() + ", in any letter case)")
      ->check(
          [](const std::string& text) {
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
         "size of the captured video, WxH (default 1024x512)")
      ->type_name("WxH");
}
