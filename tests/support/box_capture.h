#pragma once

// Message boxes caught instead of shown.

#include <string>
#include <vector>

#include "core/message_box.h"

namespace test_support {

// Records the texts of the message boxes shown while it lives (one at a
// time: the sink is a plain function).
class BoxCapture {
 public:
  BoxCapture() : previous_(SetMessageBoxSink(&Collect)) { Texts().clear(); }
  ~BoxCapture() { SetMessageBoxSink(previous_); }
  BoxCapture(const BoxCapture&) = delete;
  BoxCapture& operator=(const BoxCapture&) = delete;

  const std::vector<std::string>& texts() const { return Texts(); }
  void clear() { Texts().clear(); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Collect(const char*, const char* text, MessageBoxIcon) { Texts().emplace_back(text); }

  MessageBoxSink previous_;
};

}  // namespace test_support
