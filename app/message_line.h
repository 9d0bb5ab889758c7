#pragma once

#include <string>

#include "core/message_box.h"

// The line at the bottom of the screen that says what went wrong while a
// demo is being edited. While it catches the message boxes, a box that
// would stop the player until it is clicked comes here instead (it is on
// standard error all the same).
class CMessageLine {
 public:
  CMessageLine() = default;
  ~CMessageLine();
  CMessageLine(const CMessageLine&) = delete;
  CMessageLine& operator=(const CMessageLine&) = delete;

  // The first line of text that says something, with a count of the lines
  // left out.
  void Set(const std::string& text);
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

  // Takes the boxes over, or gives them back to the sink that had them.
  // One line at a time catches them.
  void CatchBoxes();
  void ReleaseBoxes();
  bool CatchesBoxes() const { return catching_; }

 private:
  static void FromBox(const char* caption, const char* text, MessageBoxIcon icon);

  std::string text_;
  bool catching_ = false;
  MessageBoxSink previous_ = nullptr;
};

// What Set shows of a box's text: the first line but the error log's heading,
// then "(N more lines on standard error)" when there are others.
std::string MessageLineText(const std::string& text);
