/*
 * Collects the names of the files a loaded demo refers to, walking its parts down to their
 * effects, then the transitions, then the music, into one list without repeats.
 */
#include "app/demo_files.h"

#include <algorithm>
#include <memory>

#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/param_value.h"
#include "demo/part.h"

namespace {

// The linear search keeps the order of first use. Names are compared as exact text, so two
// spellings of one path both stay.
void AddOnce(const std::string& file, std::vector<std::string>* files) {
  if (file.empty() || std::find(files->begin(), files->end(), file) != files->end()) return;
  files->push_back(file);
}

void AddFileParameters(const std::vector<std::unique_ptr<CParamValue>>& parameters, std::vector<std::string>* files) {
  // The kind is tested before the cast, since only a file parameter is read as a CStringValue
  // here.
  for (const auto& parameter : parameters)
    if (parameter && parameter->kind == kParamFile) AddOnce(static_cast<const CStringValue&>(*parameter).value, files);
}

}  // namespace

std::vector<std::string> DemoFiles(const CDemo& demo) {
  std::vector<std::string> files;
  for (const auto* parts : {&demo.Visual1Parts(), &demo.Visual2Parts()})
    for (const auto& part : *parts)
      for (const auto& layer : part->layers)
        for (const auto& effect : layer->effects) AddFileParameters(effect->parameters, &files);
  for (const auto& transition : demo.Transitions()) AddFileParameters(transition->parameters, &files);
  for (const auto& music : demo.MusicParts())
    if (music->Name()) AddOnce(music->Name(), &files);
  return files;
}
