#include "play/round_player.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/host.h"
#include "core/match.h"
#include "files/program_loader.h"

namespace tavik::play {

namespace {

// A headless host that notes, after every cycle, which programs have just
// lost their last machine.
class TExitWatch : public THeadlessHost {
 public:
  TExitWatch(std::uint64_t seed, const TGameState& game, std::vector<std::int64_t>& out)
      : THeadlessHost(seed), Game(game), Out(out) {}
  void TournamentCycleEnded() override {
    for (int k = 1; k <= Game.ProgramCount; ++k) {
      std::int64_t& out = Out[static_cast<std::size_t>(k - 1)];
      if (out == 0 && Game.LiveCount[k] == 0) out = Game.CycleCount;
    }
  }

 private:
  const TGameState& Game;
  std::vector<std::int64_t>& Out;
};

}  // namespace

TRoundPlayer::TRoundPlayer(const TRoundSetup& setup, const std::vector<TProgram>& programs)
    : Programs(programs),
      CycleLimit(setup.CycleLimit),
      ExitCycles(setup.ExitCycles),
      Fresh(std::make_unique<TGameState>()),
      Game(std::make_unique<TGameState>()) {
  ApplyStartupDefaults(*Fresh);
  SelectGrid(*Fresh, setup.Grid);
  Fresh->OpcodeDelay = setup.Delays;
}

std::optional<TRoundRecord> TRoundPlayer::Play(const TRound& round, const std::atomic<bool>* stop) {
  TGameState& S = *Game;
  S = *Fresh;
  for (const int player : round.Players) AddProgram(S, Programs[static_cast<std::size_t>(player)]);

  TRoundRecord record;
  record.Round = round.Number;
  record.Seed = round.Seed;
  std::vector<std::int64_t> out(round.Players.size(), 0);
  std::optional<THeadlessHost> plain;
  std::optional<TExitWatch> watching;
  TGameHost& host = ExitCycles ? static_cast<TGameHost&>(watching.emplace(round.Seed, S, out))
                               : static_cast<TGameHost&>(plain.emplace(round.Seed));
  if (!RunTournament(S, host, CycleLimit, TDrawRule::AsSoonAsCertain, stop)) return std::nullopt;
  if (ExitCycles) {
    // Those left at the end never went out; a winner left alone with no
    // machine (nobody survived its cycle) did not either.
    for (std::size_t i = 0; i < out.size(); ++i)
      if (S.LiveCount[static_cast<int>(i + 1)] > 0 || (!S.IsDraw && S.Winner == static_cast<int>(i + 1))) out[i] = 0;
    record.Out = std::move(out);
  }
  record.Stats = S.Stats;
  for (const int player : round.Players) record.Slots.push_back(player + 1);
  if (!S.IsDraw) record.Winner = round.Players[static_cast<std::size_t>(S.Winner - 1)] + 1;
  for (int k = 1; k <= S.ProgramCount; ++k)
    if (S.LiveCount[k] > 0) record.Alive.push_back(round.Players[static_cast<std::size_t>(k - 1)] + 1);
  return record;
}

TTotals PlayRounds(const TRoundSource& rounds, const TRoundSetup& setup, const std::vector<TProgram>& programs,
                   const TPlayOptions& options) {
  const std::uint64_t count = rounds.Count();
  TTotals total(programs.size(), options.PairTallies);
  if (count == 0) return total;  // a shard with no rounds: no thread has anything to do

  std::atomic<std::uint64_t> next{0}, done{0}, turns{0};
  std::mutex reporting;  // Played and Progress, one call at a time
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  const auto started = std::chrono::steady_clock::now();
  auto lastReport = started;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<std::size_t>(std::min<std::uint64_t>(options.Threads ? options.Threads : cores, count));
  std::vector<TTotals> shares(threads, TTotals(programs.size(), options.PairTallies));

  // Notes the first failure of any thread and stops the others; it is
  // thrown here once all have stopped. The caller holds reporting.
  const auto noteFailure = [&] {
    if (!failure) failure = std::current_exception();
    failed = true;
  };
  // Plays rounds with player until none is left, the run is stopped, or a
  // thread fails.
  const auto play = [&](TRoundPlayer& player, TTotals& share) {
    try {
      TRound round;
      for (;;) {
        if ((options.Stop != nullptr && options.Stop->load()) || failed.load()) return;
        const std::uint64_t k = next++;
        if (k >= count) return;
        rounds.Get(k, round);
        const std::optional<TRoundRecord> played = player.Play(round, options.Stop);
        if (!played) {
          ++share.RoundsCutShort;
          return;
        }
        const TRoundRecord& record = *played;
        share.Add(record);
        const std::uint64_t finished = ++done;
        const std::uint64_t turnsSoFar = turns += record.Stats.MachineTurns;
        if (!options.Played && !options.Progress) continue;
        const std::lock_guard lock(reporting);
        if (failed.load()) return;
        if (options.Played) {
          // What it throws stops the run, noted before the lock is let go:
          // a thread waiting for it must not report a round after the failure.
          try {
            options.Played(record);
          } catch (...) {
            noteFailure();
            return;
          }
        }
        if (!options.Progress) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport < std::chrono::milliseconds(250)) continue;
        lastReport = now;
        options.Progress({finished, count, turnsSoFar, std::chrono::duration<double>(now - started).count()});
      }
    } catch (...) {
      const std::lock_guard lock(reporting);
      noteFailure();
    }
  };
  // The caller's thread has its games first; a helper that cannot be
  // started, or cannot have its own games (a limit on memory, and many
  // cores), leaves the rounds to the others.
  TRoundPlayer player(setup, programs);
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    try {
      for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back([&, t] {
          std::optional<TRoundPlayer> own;
          try {
            own.emplace(setup, programs);
          } catch (const std::bad_alloc&) {
            return;
          }
          play(*own, shares[t]);
        });
      }
    } catch (const std::system_error&) {
    }
    play(player, shares[0]);
  }
  if (failure) std::rethrow_exception(failure);
  for (const TTotals& share : shares) total.Add(share);
  return total;
}

}  // namespace tavik::play
