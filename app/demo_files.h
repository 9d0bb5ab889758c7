#pragma once

#include <string>
#include <vector>

class CDemo;

// The files a loaded demo reads: every file parameter of its effects and
// transitions (pictures, TKF scenes) and the music parts' files, each once,
// in the order the demo holds them.
std::vector<std::string> DemoFiles(const CDemo& demo);
