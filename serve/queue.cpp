/*
 * Keeps a hill's queue of submissions in its store, from the token check to the recorded result.
 * Enqueue decides on a submission and adds its row as queued; NextToPlay picks the lowest waiting
 * id, SetState moves a row on, and MarkDone closes it with its result. Both queued and playing
 * count as waiting throughout, so a row being played still takes up a place under the limits.
 * Updates touch only waiting rows, so one that is done or refused keeps its outcome.
 */
#include "serve/queue.h"

#include <tuple>

#include "serve/authors.h"

namespace tavik::serve {

using hill::THillStore;
using hill::TStatement;

namespace {

// Runs a count with at most one text parameter. An empty value binds nothing, which is meant for
// queries without a placeholder.
std::int64_t Count(const THillStore& store, const char* sql, const std::string& value = "") {
  TStatement read = store.Prepare(sql);
  if (!value.empty()) read.Bind(1, value);
  return read.Step() ? read.Int(0) : 0;
}

}  // namespace

// An unknown author is tested first and gets 403 even when no token was sent. TokenRefusal differs
// here: it lets an unknown author through, because Enqueue is about to create one.
int CheckToken(const THillStore& store, const std::string& author, const std::optional<std::string>& token) {
  TStatement read = store.Prepare("SELECT token_sha256 FROM authors WHERE name = ?");
  read.Bind(1, author);
  if (!read.Step()) return 403;
  if (!token || token->empty()) return 401;
  return SameHash(read.Text(0), TokenHash(*token)) ? 0 : 403;
}

std::optional<std::pair<int, std::string>> TokenRefusal(const THillStore& store, const std::string& author,
                                                        const std::optional<std::string>& token) {
  TStatement known = store.Prepare("SELECT token_sha256 FROM authors WHERE name = ?");
  known.Bind(1, author);
  if (!known.Step()) return std::nullopt;  // a new author: given a token
  if (!token || token->empty())
    return std::pair{401, "the author '" + author + "' exists: send its token (Authorization: Bearer TOKEN)"};
  // The table holds no token to compare with, so the one presented is hashed first and the two
  // hashes are compared.
  if (!SameHash(known.Text(0), TokenHash(*token))) return std::pair{403, "wrong token for the author '" + author + "'"};
  return std::nullopt;
}

TEnqueued Enqueue(const std::string& hillPath, const TSubmission& s, const TQueueLimits& limits,
                  const std::string& date) {
  const THillStore store(hillPath, THillStore::TAccess::Write);
  // The counts and the inserts share one transaction, so a count still holds when the row goes in.
  // Otherwise two submissions arriving together could both see 2 waiting and both become the
  // third.
  store.BeginWrite();
  try {
    TEnqueued answer;
    // Read before anything is inserted: TokenRefusal gives none both for a new author and for the
    // right token, and only this tells them apart further down.
    TStatement known = store.Prepare("SELECT 1 FROM authors WHERE name = ?");
    known.Bind(1, s.Author);
    const bool exists = known.Step();
    if (const auto refused = TokenRefusal(store, s.Author, s.Token)) std::tie(answer.Status, answer.Error) = *refused;
    constexpr const char* kWaiting = "state IN ('queued', 'playing')";
    // Status starts as 202 and changes only on a refusal. Skipping the counts after one keeps a
    // 401 or 403 from being replaced by 429.
    if (answer.Status == 202) {
      const std::string byAuthor = std::string("SELECT count(*) FROM queue WHERE ") + kWaiting + " AND author = ?";
      const std::string byClient = std::string("SELECT count(*) FROM queue WHERE ") + kWaiting + " AND client = ?";
      const std::string all = std::string("SELECT count(*) FROM queue WHERE ") + kWaiting;
      // The limits are tested from the narrowest to the widest, and the first one reached gives
      // the message. With PerAuthor at 3, an author with 2 waiting gets a third in, and the next
      // is refused.
      if (Count(store, byAuthor.c_str(), s.Author) >= limits.PerAuthor)
        answer.Error = "the author '" + s.Author + "' has " + std::to_string(limits.PerAuthor) +
                       " submissions waiting already: try again once one has played";
      else if (Count(store, byClient.c_str(), s.Client) >= limits.PerClient)
        answer.Error = "this address has " + std::to_string(limits.PerClient) +
                       " submissions waiting already: try again once one has played";
      else if (Count(store, all.c_str()) >= limits.Overall)
        answer.Error = "the queue is full (" + std::to_string(limits.Overall) + " waiting): try again later";
      if (!answer.Error.empty()) {
        answer.Status = 429;
        answer.RetryAfter = 30;
      }
    }
    if (answer.Status != 202) {
      store.Rollback();
      return answer;
    }
    // Reached only once the limits have passed, so a refused submission neither takes the name nor
    // uses up a token. The plain token leaves in the answer alone; the table gets its hash.
    if (!exists) {
      answer.Token = NewToken();
      TStatement insert = store.Prepare("INSERT INTO authors (name, token_sha256, created) VALUES (?, ?, ?)");
      insert.Bind(1, s.Author).Bind(2, TokenHash(*answer.Token)).Bind(3, date).Step();
    }
    TStatement insert = store.Prepare(
        "INSERT INTO queue (author, client, file, text, submitted, state) VALUES (?, ?, ?, ?, ?, 'queued')");
    insert.Bind(1, s.Author).Bind(2, s.Client).Bind(3, s.File).BindBlob(4, s.Text).Bind(5, date).Step();
    // SQLite keeps the last row id per connection, so this must directly follow the queue insert:
    // after the authors insert it would be that row's id. The position is read before the commit,
    // where this connection already sees its new row.
    answer.Id = sqlite3_last_insert_rowid(store.Db());
    answer.Position = QueuePosition(store, answer.Id);
    store.Commit();
    return answer;
  } catch (...) {
    store.Rollback();
    throw;
  }
}

std::optional<TQueueRow> QueueRow(const THillStore& store, std::int64_t id) {
  TStatement read = store.Prepare(
      "SELECT id, author, client, file, text, submitted, state, challenge, result, result_text, error FROM queue "
      "WHERE id = ?");
  read.Bind(1, id);
  if (!read.Step()) return std::nullopt;
  // The fields are filled by position, so the column order above must match TQueueRow. Challenge
  // starts as none and is set below only when the column is not NULL.
  TQueueRow row{read.Int(0), read.Text(1), read.Text(2), read.Text(3), read.Text(4), read.Text(5), read.Text(6),
                std::nullopt, read.Text(8), read.Text(9), read.Text(10)};
  if (!read.Null(7)) row.Challenge = read.Int(7);
  return row;
}

int QueuePosition(const THillStore& store, std::int64_t id) {
  // With 4, 7 and 9 waiting, id 7 gives 2. An id that is not in the table yields a NULL state,
  // which falls to ELSE and gives 0 like a finished one.
  TStatement read = store.Prepare(
      "SELECT CASE WHEN (SELECT state FROM queue WHERE id = ?1) IN ('queued', 'playing') "
      "THEN (SELECT count(*) FROM queue WHERE state IN ('queued', 'playing') AND id <= ?1) ELSE 0 END");
  read.Bind(1, id);
  return read.Step() ? static_cast<int>(read.Int(0)) : 0;
}

int Waiting(const THillStore& store) {
  return static_cast<int>(Count(store, "SELECT count(*) FROM queue WHERE state IN ('queued', 'playing')"));
}

std::optional<TQueueRow> NextToPlay(const THillStore& store, const std::set<std::int64_t>& skip) {
  TStatement read = store.Prepare("SELECT id FROM queue WHERE state IN ('queued', 'playing') ORDER BY id");
  // With 4 and 7 waiting and 4 in skip, this returns row 7; the skipped row keeps its state and
  // its place.
  while (read.Step())
    if (!skip.contains(read.Int(0))) return QueueRow(store, read.Int(0));
  return std::nullopt;
}

void SetState(const THillStore& store, std::int64_t id, const std::string& state, const std::string& error) {
  store.BeginWrite();
  try {
    // A row that is no longer waiting is left as it is, without an error. The error column is
    // written each time, so a call without one clears it.
    TStatement update = store.Prepare("UPDATE queue SET state = ?, error = ? WHERE id = ? AND state IN ('queued', 'playing')");
    update.Bind(1, state).Bind(2, error).Bind(3, id).Step();
    store.Commit();
  } catch (...) {
    store.Rollback();
    throw;
  }
}

// Opens no transaction itself: the caller must have one open on this store, so that the result and
// the challenge are committed or rolled back together.
void MarkDone(const THillStore& store, std::int64_t id, std::int64_t challenge, const std::string& result,
              const std::string& resultText) {
  TStatement update = store.Prepare(
      "UPDATE queue SET state = 'done', challenge = ?, result = ?, result_text = ? WHERE id = ? AND state IN "
      "('queued', 'playing')");
  update.Bind(1, challenge).Bind(2, result).Bind(3, resultText).Bind(4, id).Step();
  // No row changed means the id is unknown or no longer waiting. Throwing lets the caller roll
  // back, so that one submission is not entered twice.
  if (sqlite3_changes(store.Db()) != 1)
    throw hill::THillError(store.Path() + ": submission " + std::to_string(id) + " was played already");
}

}  // namespace tavik::serve
