#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {
struct TAssembly;
}

namespace tavik::play {

// The SHA-256 of a file's bytes as they are, whatever their line ends, as
// "sha256:" and 64 hex digits. Throws TFileError.
std::string FileDigest(const std::string& path);

// The same of bytes in memory (a program a hill keeps as text).
std::string BytesDigest(std::string_view bytes);

// What a program is known by in round records: the digest of its program
// file, and for a source (.tas) that of the program file it assembles to, so
// that a source and the .prg that asm writes from it are one program. A
// source that does not assemble, or a file that cannot be read, throws
// TFileError.
// A source already assembled may be given, so that it is not read again.
std::string ProgramDigest(const std::string& path, const TAssembly* assembled = nullptr);

// The seed of round index of the programs with these digests, under a run's
// seed: the same whichever order the digests are given in, so the rounds of
// a pair do not depend on which program came first.
std::uint64_t DigestSeed(std::uint64_t seed, std::vector<std::string> digests, std::uint64_t index);

}  // namespace tavik::play
