#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "play/round_records.h"

// Reading JSON that a file holds as strictly as the tool wrote it: every
// field of its type and within what could have been written, never
// narrowed or guessed. Each failure is a TPlayError naming the field.
namespace tavik::play::fields {

inline constexpr std::uint64_t kIntMax = std::numeric_limits<std::int32_t>::max();
inline constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();

// A value as a message shows it: short, and ASCII whatever it holds.
std::string Shown(const Json& value);

// A key as a message names it: in double quotes.
std::string Quoted(const char* key);

// object[key], which must be there.
const Json& Field(const Json& object, const char* key);

// A whole number from min to max, read as it is written: a float, a
// boolean or a number out of range is refused.
std::uint64_t Whole(const Json& value, const std::string& what, std::uint64_t min, std::uint64_t max);
std::uint64_t WholeField(const Json& object, const char* key, std::uint64_t min, std::uint64_t max);

std::string Text(const Json& value, const std::string& what);
const Json& List(const Json& object, const char* key);

// "sha256:" and 64 lowercase hex digits, as the tool writes a digest.
bool IsDigest(const std::string& text);

}  // namespace tavik::play::fields
