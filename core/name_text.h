#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Program names (and opcode texts) are stored as the bytes of the file. To
// show them they are read as UTF-8 when they are valid UTF-8, where a sequence
// cut short at the end by the 10-byte limit is dropped; otherwise as
// Windows-1251, the code page of the Russian texts the game grew up with.
// Returns UTF-8.
std::string DecodeName(std::string_view bytes);

}  // namespace tavik
