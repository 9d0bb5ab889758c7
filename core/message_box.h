#pragma once

// Immediate message boxes. Every box is written to standard error; a sink
// installed by the platform layer (when a window exists) shows it as well.
enum class MessageBoxIcon { Warning, Error };

using MessageBoxSink = void (*)(const char* caption, const char* text, MessageBoxIcon icon);

// Installs a sink and returns the previous one (null: standard error only).
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

void ShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon);
