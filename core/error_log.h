#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One logged failure: the code the failing operation returned and its text.
class CErrorEntry {
 public:
  CErrorEntry(int32_t code = 0, const char* message = "");
  virtual ~CErrorEntry() = default;

  int32_t Code() const { return code_; }
  const std::string& Message() const { return message_; }
  void SetMessage(const char* message) { message_ = message ? message : ""; }

 private:
  int32_t code_;
  std::string message_;
};

// The process-wide error log: collected failures, the owner window of the
// message boxes and the working directory captured at start-up.
class TKError {
 public:
  static TKError* Instance();  // created on first use
  static void Destroy();       // a later Instance() creates a fresh log

  void AddError(const CErrorEntry& entry);
  // Shows every entry in one error box, then empties the log.
  void ReportErrors();
  // The text ReportErrors shows for the current entries.
  std::string ReportText() const;

  void SetWindow(void* window) { window_ = window; }
  void* GetWindow() const { return window_; }

  void CaptureCurrentDirectory();
  const char* GetCurrentDirectory() const;

  const std::vector<CErrorEntry>& Entries() const { return entries_; }

 private:
  friend class ErrorLogCapture;
  TKError() = default;

  void* window_ = nullptr;
  std::vector<CErrorEntry> entries_;
  std::string directory_;
  bool hasDirectory_ = false;
};

// Collects what is logged while it lives apart from what the log held
// before, which comes back when it ends; the log's window and directory stay
// as they are. Captures nest.
class ErrorLogCapture {
 public:
  ErrorLogCapture();
  ~ErrorLogCapture();
  ErrorLogCapture(const ErrorLogCapture&) = delete;
  ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;

  const std::vector<CErrorEntry>& Entries() const { return TKError::Instance()->Entries(); }
  // The messages logged so far, which leave the log.
  std::vector<std::string> TakeMessages();

 private:
  std::vector<CErrorEntry> callersEntries_;
};

// Appends (code, message) to the log.
void AddError(int32_t code, const char* message);

// Formats into the shared 512-byte buffer; every call overwrites it.
const char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ShowWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Result codes of the engine's operations (0 is success).
enum TKResult : int32_t {
  kOk = 0,
  kFailed = 1,
  kDeviceConflict = 3,
  kBadParameter = 5,
  kClassNotFound = 10,
  kResourceNotLoadable = 11,
  kReadFailure = 12,
  kWrongClassKind = 13,
  kPluginStepFailed = 14,
  kMusicNotLoadable = 53,
};
