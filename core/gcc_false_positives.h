#pragma once

// GCC 12 at -O3 reports warnings from inside libstdc++ for code that is
// sound; -Werror would fail the build on them. Each pair below brackets the
// one statement or function that sets one off, so the warning keeps guarding
// the rest of the file. Other compilers see nothing.

#if defined(__GNUC__) && !defined(__clang__)

// `"literal" + std::string&&` inserts the literal at the front of the
// temporary; GCC reports that as a memcpy of 2^63 bytes that may overlap
// itself [-Wrestrict] (GCC bug 105651).
#define TK_BEGIN_GCC_STRING_INSERT_RESTRICT \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define TK_END_GCC_STRING_INSERT_RESTRICT _Pragma("GCC diagnostic pop")

// vector<uint8_t>::insert at the end of a vector that must grow: libstdc++
// moves the bytes after the insertion point (none) into the new storage, and
// GCC, not seeing that this range is empty, reports reading past the end of
// the old storage [-Warray-bounds, -Wstringop-overread].
#define TK_BEGIN_GCC_VECTOR_INSERT_BOUNDS                                             \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"") \
      _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")
#define TK_END_GCC_VECTOR_INSERT_BOUNDS _Pragma("GCC diagnostic pop")

#else

#define TK_BEGIN_GCC_STRING_INSERT_RESTRICT
#define TK_END_GCC_STRING_INSERT_RESTRICT
#define TK_BEGIN_GCC_VECTOR_INSERT_BOUNDS
#define TK_END_GCC_VECTOR_INSERT_BOUNDS

#endif
