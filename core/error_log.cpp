/*
 * Gathers error messages in one log for the whole process and shows warnings and errors in message
 * boxes. Entries added through AddError wait until ReportErrors joins them into one text, shows it
 * and empties the log, while ShowWarning and ShowError go straight to a box. An ErrorLogCapture
 * sets the log's entries aside for its lifetime and then puts them back.
 */
#include "core/error_log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "core/message_box.h"

namespace {

constexpr size_t kFormatBufferSize = 512;
constexpr size_t kReportBufferSize = 65536;

char g_formatBuffer[kFormatBufferSize];
TKError* g_instance = nullptr;

void ShowFormatted(const char* caption, MessageBoxIcon icon, const char* format, va_list args) {
  char text[kFormatBufferSize];
  std::vsnprintf(text, sizeof text, format, args);  // longer texts are cut
  ShowMessageBox(caption, text, icon);
}

}  // namespace

CErrorEntry::CErrorEntry(int32_t code, const char* message) : code_(code), message_(message ? message : "") {}

TKError* TKError::Instance() {
  if (!g_instance) g_instance = new TKError();
  return g_instance;
}

// Pointers from Instance are dead after this; the next Instance call makes a new, empty log.
void TKError::Destroy() {
  delete g_instance;
  g_instance = nullptr;
}

void TKError::AddError(const CErrorEntry& entry) { entries_.push_back(entry); }

std::string TKError::ReportText() const {
  std::string text = "Entering Errors :\n\n";
  for (const CErrorEntry& entry : entries_) {
    text += entry.Message();
    text += "\n";
  }
  // The report buffer holds 65,536 bytes; a longer report is cut.
  if (text.size() > kReportBufferSize - 1) text.resize(kReportBufferSize - 1);
  return text;
}

// With no entries the box still appears, holding just the heading.
void TKError::ReportErrors() {
  std::string text = ReportText();
  ShowMessageBox("Tavik Engine Error", text.c_str(), MessageBoxIcon::Error);
  entries_.clear();
}

void TKError::CaptureCurrentDirectory() {
  char buffer[512];
  // Fails when the path and its terminator exceed 512 bytes; the directory captured earlier then
  // stays in force.
  if (!getcwd(buffer, sizeof buffer)) {
    ShowWarning("TKError : Cannot get the current directory");
    return;
  }
  directory_ = buffer;
  hasDirectory_ = true;
}

const char* TKError::GetCurrentDirectory() const { return hasDirectory_ ? directory_.c_str() : "./"; }

ErrorLogCapture::ErrorLogCapture() : callersEntries_(std::move(TKError::Instance()->entries_)) {
  TKError::Instance()->entries_.clear();
}

// Messages logged during the capture and not taken are dropped here.
ErrorLogCapture::~ErrorLogCapture() { TKError::Instance()->entries_ = std::move(callersEntries_); }

std::vector<std::string> ErrorLogCapture::TakeMessages() {
  std::vector<std::string> messages;
  std::vector<CErrorEntry>& entries = TKError::Instance()->entries_;
  for (const CErrorEntry& entry : entries) messages.push_back(entry.Message());
  entries.clear();
  return messages;
}

void AddError(int32_t code, const char* message) { TKError::Instance()->AddError(CErrorEntry(code, message)); }

// The result points into one shared buffer: use it before the next call overwrites it. Text beyond
// 511 characters is cut.
const char* FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_formatBuffer, sizeof g_formatBuffer, format, args);
  va_end(args);
  return g_formatBuffer;
}

void ShowWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFormatted("Tavik Engine Warning", MessageBoxIcon::Warning, format, args);
  va_end(args);
}

void ShowError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFormatted("Tavik Engine Error", MessageBoxIcon::Error, format, args);
  va_end(args);
}
