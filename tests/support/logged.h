#pragma once

// What the error log holds, as tests read it.

#include <cstddef>
#include <string>

#include "core/error_log.h"

namespace test_support {

// The message of the newest entry, empty when the log is.
inline std::string LastMessage() {
  const auto& entries = TKError::Instance()->Entries();
  return entries.empty() ? std::string() : entries.back().Message();
}

inline size_t EntryCount() { return TKError::Instance()->Entries().size(); }

}  // namespace test_support
