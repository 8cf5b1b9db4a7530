/*
 * Turns files, bytes and programs into "sha256:" digests, and digests into round seeds. All
 * hashing goes through one small wrapper around an OpenSSL context: a file is fed to it in chunks,
 * text in one piece. A source is hashed by its assembled program text, another file by its bytes
 * as stored, and a seed comes from hashing a line of text that holds the sorted digests.
 */
#include "play/digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <memory>
#include <new>
#include <sstream>

#include "files/file_error.h"
#include "files/line_reader.h"
#include "files/program_input.h"
#include "files/source_assembler.h"

namespace tavik::play {

namespace {

// SHA-256 fed piece by piece.
class TSha256 {
 public:
  TSha256() : Context(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!Context || EVP_DigestInit_ex(Context.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  }
  void Add(const void* bytes, std::size_t size) { EVP_DigestUpdate(Context.get(), bytes, size); }
  void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
  // Finishes the context, so it is called once, after the last Add. The width holds for one output
  // only and is set again for each byte: 10 gives "0a".
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context.get(), digest, &length);
    std::ostringstream hex;
    for (unsigned int i = 0; i < length; ++i) hex << std::hex << std::setw(2) << std::setfill('0') << int{digest[i]};
    return "sha256:" + hex.str();
  }

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> Context;
};

}  // namespace

std::string FileDigest(const std::string& path) {
  // Only regular files, opened as the readers open them.
  struct TOpenFile {
    int Fd;
    ~TOpenFile() { ::close(Fd); }
  } file{OpenRegularFile(path)};
  TSha256 sha;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(file.Fd, buffer.data(), buffer.size());
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw TFileError(path, std::strerror(errno));
    if (got == 0) break;
    sha.Add(buffer.data(), static_cast<std::size_t>(got));
  }
  return sha.Hex();
}

std::string BytesDigest(std::string_view bytes) {
  TSha256 sha;
  sha.Add(bytes);
  return sha.Hex();
}

std::string ProgramDigest(const std::string& path, const TAssembly* assembled) {
  if (!IsSourcePath(path)) return FileDigest(path);
  if (assembled) return BytesDigest(assembled->ProgramText());
  const auto source = ReadProgramOrSource(path);
  if (!source->Ok()) throw TFileError(path, source->Errors);
  return BytesDigest(source->Source->ProgramText());
}

std::uint64_t DigestSeed(std::uint64_t seed, std::vector<std::string> digests, std::uint64_t index) {
  // The list is this function's own copy, so sorting leaves the caller's order alone. Equal
  // digests both stay in the text.
  std::sort(digests.begin(), digests.end());
  std::string text = "tavik round seed " + std::to_string(seed) + " " + std::to_string(index);
  for (const std::string& digest : digests) text += " " + digest;
  const std::string hex = BytesDigest(text);
  // The first 16 hex digits of the digest ("sha256:" left out).
  return std::stoull(hex.substr(7, 16), nullptr, 16);
}

}  // namespace tavik::play
