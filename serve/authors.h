#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavik::serve {

// Why an author's name cannot be taken, or none when it can: 1 to 40
// printable characters of UTF-8, no control characters and none of the
// characters that turn text direction (which would let a name pose as
// another in a table).
std::optional<std::string> AuthorProblem(std::string_view name);

// A new author's token: 32 random bytes from OpenSSL's generator, as hex.
std::string NewToken();

// The SHA-256 of a token, as hex: all a hill keeps of it.
std::string TokenHash(std::string_view token);

// Whether two hashes are equal, in a time that does not depend on where they
// differ.
bool SameHash(std::string_view a, std::string_view b);

}  // namespace tavik::serve
