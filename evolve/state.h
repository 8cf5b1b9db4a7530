#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "evolve/evolver.h"
#include "base/statement.h"
#include "play/round_records.h"

namespace tavik::evolve {

// How SQLite's failures name a state file.
inline constexpr std::string_view kTheState = "the evolver's state";

// What goes wrong with a run's state, in one line naming the file.
class TEvolveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options a run was started with, as its state keeps them (JSON):
// everything that makes the run the run it is.
struct TRunOptions {
  TEvolveSettings Settings;
  play::TRoundSetup Setup;
  std::vector<std::string> OpponentNames, OpponentDigests;
  std::vector<std::string> From;  // digests of the programs started from

  play::Json ToJson() const;
  // Reads what ToJson writes, every value of its type and within what the
  // command line takes; throws play::TPlayError naming the field.
  static TRunOptions FromJson(const play::Json& json);
};

// A finished generation as the history keeps it.
struct TGenerationRecord {
  int Number = 0;
  double Best = 0, Mean = 0;
  int Evaluations = 0, StoppedEarly = 0;
  double Seconds = 0;
  std::string BestName;
  std::string BestText;  // the best program's file
};

// A run of the evolver, kept in one SQLite file: the options it was started
// with (JSON), the survivors of the last finished generation, and a line of
// history per generation, with that generation's best program: the archive
// of the run's bests. A generation is written in one transaction, so a run
// killed at any moment goes on from the last finished generation. The
// generator needs no state of its own: each generation's is seeded from
// the run's seed and the generation's number.
//
// A state may come from elsewhere, and is read as such: opened defensively,
// refused when it holds a schema object this build does not make, and every
// value read strictly, so that a tampered state is "damaged" in one line,
// never a crash or a run on values the command line would refuse.
class TEvolveState {
 public:
  enum class TUse {
    Run,   // made when it does not exist; one run at a time
    Read,  // only read, while a run may go on
  };

  // Opens the state at path. A file that is no evolver's state, or one of a
  // newer version, is refused without a byte of it changed; so is a state
  // that another run is using, for a run.
  TEvolveState(const std::string& path, TUse use);
  ~TEvolveState();
  TEvolveState(const TEvolveState&) = delete;
  TEvolveState& operator=(const TEvolveState&) = delete;

  // The options of the run; none before the first generation.
  std::optional<TRunOptions> Options() const;
  void SetOptions(const TRunOptions& options);

  // The number of the last finished generation, 0 for none.
  int Generations() const;
  // The survivors of the last generation, best first, as scored by the run
  // of options.
  std::vector<TCandidate> Survivors(const TRunOptions& options) const;
  std::vector<TGenerationRecord> History() const;

  // Writes a finished generation, its survivors replacing the last ones.
  void Finish(const TGenerationRecord& record, const std::vector<TCandidate>& survivors);

 private:
  TStatement Prepare(const char* sql) const { return TStatement(Handle, Path, sql, kTheState); }
  void Exec(const char* sql) const;
  void Open(TUse use);
  [[noreturn]] void Damaged(const std::string& what) const;
  TCandidate Program(const std::string& name, const std::string& text, std::string parents, int born) const;
  // Every row of table holds values of the types that checks (an SQL
  // condition on typeof()) ask for.
  void RequireTypes(const char* table, const char* checks) const;

  std::string Path;
  sqlite3* Handle = nullptr;
  int LockFd = -1;  // held for a run, so that a second run is told so
};

// The schema version this build reads and writes (PRAGMA user_version).
inline constexpr int kEvolveVersion = 1;

// What a state file says it is (PRAGMA application_id): "TAVE".
inline constexpr std::int32_t kEvolveApplicationId = 0x54415645;

}  // namespace tavik::evolve
