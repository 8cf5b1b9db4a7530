#include "play/round_player.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/match.h"
#include "files/program_loader.h"

namespace tavik::play {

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
  // With exit cycles asked for, notes after every cycle which programs have
  // just lost their last machine.
  TAfterCycle watch;
  if (ExitCycles)
    watch = [&out](const TGameState& game) {
      for (int k = 1; k <= game.ProgramCount; ++k) {
        std::int64_t& cycle = out[static_cast<std::size_t>(k - 1)];
        if (cycle == 0 && game.LiveCount[k] == 0) cycle = game.CycleCount;
      }
    };
  if (!RunTournament(S, round.Seed, CycleLimit, TDrawRule::AsSoonAsCertain, stop, watch).Finished()) return std::nullopt;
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
