#pragma once

#include "cli/hill_command.h"

namespace tavik::cli {

// hill withdraw HILL MEMBER: the member (by name, or by its digest or the
// start of it) taken off, and the hill re-ranked.
void WithdrawMember(const THillOptions& o, const TEmit& emit);

// hill programs HILL: the hall of fame, every program ever entered.
void Programs(const THillOptions& o, const TEmit& emit);

}  // namespace tavik::cli
