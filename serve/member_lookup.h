#pragma once

// The member a request names by the start of its digest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hill/store.h"

namespace tavik::serve {

// The member whose digest begins with prefix, if any: its program.
std::optional<hill::TEntrant> MemberByPrefix(const hill::THillStore& store, const std::string& prefix);

}  // namespace tavik::serve
