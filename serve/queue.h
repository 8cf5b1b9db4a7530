#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "hill/store.h"

namespace tavik::serve {

// A submission as it waits in a hill's queue, and what became of it.
struct TQueueRow {
  std::int64_t Id = 0;
  std::string Author, Client, File, Text, Submitted;
  std::string State;  // queued, playing, done, refused
  std::optional<std::int64_t> Challenge;
  std::string Result, ResultText, Error;
};

// What a submission brings: who sent it, from where, the program file's
// bytes, and the token its author presents (none: not given).
struct TSubmission {
  std::string Author, Client, File, Text;
  std::optional<std::string> Token;
};

// How many submissions may wait at once: per author, per client address,
// in all.
struct TQueueLimits {
  int PerAuthor = 3;
  int PerClient = 10;
  int Overall = 1000;
};

// A submission taken, or why not: the status to answer (202, or 401 and 403
// for a missing or wrong token, 429 past a limit) and one line.
struct TEnqueued {
  int Status = 202;
  std::string Error;
  std::int64_t Id = 0;
  int Position = 0;
  std::optional<std::string> Token;  // a new author's, shown once
  int RetryAfter = 0;                // seconds, with 429
};

// Checks the author's token (a new author is given one) and the limits, and
// queues the submission, all in one transaction: committed when it returns
// 202, nothing written otherwise.
TEnqueued Enqueue(const std::string& hillPath, const TSubmission& submission, const TQueueLimits& limits,
                  const std::string& date);

// Whether token is the author's: 0 when it is, 401 when missing, 403 when
// wrong or the author is unknown.
// Why a submission under author with token may not be queued (401: no
// token for a known author, 403: another's), with its line; none for a new
// author or the right token.
std::optional<std::pair<int, std::string>> TokenRefusal(const hill::THillStore& store, const std::string& author,
                                                        const std::optional<std::string>& token);

int CheckToken(const hill::THillStore& store, const std::string& author, const std::optional<std::string>& token);

std::optional<TQueueRow> QueueRow(const hill::THillStore& store, std::int64_t id);

// Where a waiting submission stands: 1 for the next one (or the one being
// played), 0 for one no longer waiting.
int QueuePosition(const hill::THillStore& store, std::int64_t id);

// The submissions still to play (queued or playing).
int Waiting(const hill::THillStore& store);

// The oldest submission still to play: one that was playing when the
// server stopped comes first again. Rows in skip wait their turn.
std::optional<TQueueRow> NextToPlay(const hill::THillStore& store, const std::set<std::int64_t>& skip = {});

// Sets a row's state (and, for refused, why), in a transaction of its own.
void SetState(const hill::THillStore& store, std::int64_t id, const std::string& state, const std::string& error = "");

// Marks a row done with its result, inside the challenge's own transaction.
void MarkDone(const hill::THillStore& store, std::int64_t id, std::int64_t challenge, const std::string& result,
              const std::string& resultText);

}  // namespace tavik::serve
