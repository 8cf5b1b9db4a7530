/*
 * Checks author names and makes, hashes and compares tokens. A name is decoded one code point at a
 * time and the first problem found is returned as text, or nothing if the name will do. Tokens and
 * their hashes are lowercase hex, so SameHash can compare hashes as plain text.
 */
#include "serve/authors.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdint>
#include <stdexcept>

namespace tavik::serve {

namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// The next code point of UTF-8 text at at, or -1 for bytes that are not
// UTF-8 (overlong forms and surrogates included).
std::int32_t NextCodePoint(std::string_view text, std::size_t& at) {
  // Where char is signed, bytes from 0x80 up would be negative without this cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  int extra = 0;
  std::int32_t point = 0, least = 0;
  if (first < 0x80) {
    ++at;
    return first;
  } else if ((first & 0xe0) == 0xc0) {
    // The low bits of the first byte start the code point, and least is the smallest value that
    // needs this length. The bytes c0 af give 0x2f, below 0x80, and are refused as overlong.
    extra = 1, point = first & 0x1f, least = 0x80;
  } else if ((first & 0xf0) == 0xe0) {
    extra = 2, point = first & 0x0f, least = 0x800;
  } else if ((first & 0xf8) == 0xf0) {
    extra = 3, point = first & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  // The sum is the index of the last byte needed, so it must lie inside the text before the loop
  // reads that far.
  if (at + static_cast<std::size_t>(extra) >= text.size())
    return -1;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xc0) != 0x80) return -1;
    // Each further byte adds six bits: c3 a9 gives (3 << 6) | 0x29 = 0xe9.
    point = (point << 6) | (next & 0x3f);
  }
  at += static_cast<std::size_t>(extra) + 1;
  // By now at has moved on, so after -1 it may or may not have advanced; AuthorProblem stops at
  // once.
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return -1;
  return point;
}

bool TurnsDirection(std::int32_t p) {
  return p == 0x061c || p == 0x200e || p == 0x200f || (p >= 0x202a && p <= 0x202e) || (p >= 0x2066 && p <= 0x2069);
}

}  // namespace

std::optional<std::string> AuthorProblem(std::string_view name) {
  if (name.empty()) return "the author is missing (1 to 40 characters)";
  int count = 0;
  for (std::size_t at = 0; at < name.size();) {
    const std::int32_t p = NextCodePoint(name, at);
    if (p < 0) return "the author is not UTF-8 text";
    if (p < 0x20 || (p >= 0x7f && p < 0xa0)) return "the author holds a control character";
    if (TurnsDirection(p)) return "the author holds a character that turns the text's direction";
    if (p == 0x2028 || p == 0x2029 || p == 0xfeff) return "the author holds an invisible line or format character";
    // Counts code points, not bytes: forty characters of four bytes each pass with 160 bytes.
    if (++count > 40) return "the author is longer than 40 characters";
  }
  // Only the plain space counts here; a name made up of other space characters gets through.
  if (name.find_first_not_of(' ') == std::string_view::npos) return "the author is only spaces";
  return std::nullopt;
}

std::string NewToken() {
  unsigned char bytes[32];
  // RAND_bytes reports success with 1 alone; on anything else the buffer must not become a token.
  // The 32 bytes give 64 hex digits.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a token (OpenSSL)");
  return Hex(bytes, sizeof bytes);
}

std::string TokenHash(std::string_view token) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
  return Hex(digest, sizeof digest);
}

bool SameHash(std::string_view a, std::string_view b) {
  // The sizes must agree first, as CRYPTO_memcmp reads a.size() bytes from both. Its time does not
  // depend on where the bytes differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tavik::serve
