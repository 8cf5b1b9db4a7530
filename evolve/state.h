#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "evolve/evolver.h"
#include "hill/store.h"

namespace tavik::evolve {

// How SQLite's failures name a state file.
inline constexpr std::string_view kTheState = "the evolver's state";

// What goes wrong with a run's state, in one line naming the file.
class TEvolveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
// history per generation. A generation is written in one transaction, so a
// run killed at any moment goes on from the last finished generation. The
// generator needs no state of its own: each generation's is seeded from
// the run's seed and the generation's number.
class TEvolveState {
 public:
  // Opens the state at path, making it when it does not exist. A file that
  // is no evolver's state, or one of a newer version, is refused without a
  // byte of it changed.
  explicit TEvolveState(const std::string& path);
  ~TEvolveState();
  TEvolveState(const TEvolveState&) = delete;
  TEvolveState& operator=(const TEvolveState&) = delete;

  // The options of the run, as JSON text; none before the first generation.
  std::optional<std::string> Options() const;
  void SetOptions(const std::string& json);

  // The number of the last finished generation, 0 for none.
  int Generations() const;
  std::vector<TCandidate> Survivors() const;
  std::vector<TGenerationRecord> History() const;

  // Writes a finished generation, its survivors replacing the last ones.
  void Finish(const TGenerationRecord& record, const std::vector<TCandidate>& survivors);

 private:
  hill::TStatement Prepare(const char* sql) const { return hill::TStatement(Handle, Path, sql, kTheState); }
  void Exec(const char* sql) const;

  std::string Path;
  sqlite3* Handle = nullptr;
};

// The schema version this build reads and writes (PRAGMA user_version).
inline constexpr int kEvolveVersion = 1;

// What a state file says it is (PRAGMA application_id): "TAVE".
inline constexpr std::int32_t kEvolveApplicationId = 0x54415645;

}  // namespace tavik::evolve
