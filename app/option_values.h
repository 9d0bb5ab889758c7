#pragma once

#include <cstdint>
#include <string>

// Values of the command line's options: the readers and the text of a refusal.

// A frame count: decimal digits only, 0 to 2^64 - 1.
bool ParseFrameCount(const std::string& text, uint64_t* frames);
// Seconds: a finite number from 0 to the largest float.
bool ParseSeconds(const std::string& text, float* seconds);
// "expected <what> from <range>, not '<value>'": the refusal of an option value.
std::string OutOfRangeText(const char* what, const std::string& range, const std::string& value);

// "WxH" with both sides in 1..16384.
bool ParseScreenSize(const std::string& text, uint32_t* width, uint32_t* height);
