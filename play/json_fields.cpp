#include "play/json_fields.h"

#include <algorithm>

#include "play/play_error.h"

namespace tavik::play::fields {

std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }

// A value as the message shows it: short, and ASCII whatever it holds.
std::string Shown(const Json& value) {
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

const Json& Field(const Json& object, const char* key) {
  if (!object.is_object()) throw TPlayError("not a JSON object but " + Shown(object));
  const auto found = object.find(key);
  if (found == object.end()) throw TPlayError(std::string("\"") + key + "\" is missing");
  return *found;
}

// A whole number from min to max, read as it is written: a float, a
// boolean or a number out of range is refused, never narrowed.
std::uint64_t Whole(const Json& value, const std::string& what, std::uint64_t min, std::uint64_t max) {
  bool whole = false;
  std::uint64_t n = 0;
  if (value.is_number_unsigned()) {
    n = value.get<std::uint64_t>();
    whole = true;
  } else if (value.is_number_integer()) {
    const auto signedValue = value.get<std::int64_t>();
    whole = signedValue >= 0;  // a negative one is below every minimum here
    n = whole ? static_cast<std::uint64_t>(signedValue) : 0;
  }
  if (!whole || n < min || n > max)
    throw TPlayError(what + ": must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not " + Shown(value));
  return n;
}

std::uint64_t WholeField(const Json& object, const char* key, std::uint64_t min, std::uint64_t max) {
  return Whole(Field(object, key), Quoted(key), min, max);
}

std::string Text(const Json& value, const std::string& what) {
  if (!value.is_string()) throw TPlayError(what + ": must be a string, not " + Shown(value));
  return value.get<std::string>();
}

const Json& List(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (!value.is_array()) throw TPlayError(Quoted(key) + ": must be a list, not " + Shown(value));
  return value;
}

bool IsDigest(const std::string& text) {
  return text.size() == 7 + 64 && text.starts_with("sha256:") &&
         std::all_of(text.begin() + 7, text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace tavik::play::fields
