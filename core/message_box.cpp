/*
 * Writes each message box to standard error, flushed at once, before passing it to the one
 * installed sink, if any.
 */
#include "core/message_box.h"

#include <cstdio>

namespace {
MessageBoxSink g_sink = nullptr;
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  MessageBoxSink previous = g_sink;
  g_sink = sink;
  return previous;
}

void ShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  std::fflush(stderr);
  if (g_sink) g_sink(caption, text, icon);
}
