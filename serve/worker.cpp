#include "serve/worker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "hill/line_ups.h"
#include "hill/shares.h"
#include "hill/standings.h"
#include "serve/queue.h"

namespace tavik::serve {

namespace {

// A resubmission: the members its author sent before under the same name
// leave once the new program has played, in the same transaction, and the
// hill is ranked again without them.
void ReplaceEarlier(const hill::THillStore& store, std::int64_t challenge, const hill::TChallenger& c,
                    hill::TChallengeOutcome& outcome) {
  if (c.Author.empty()) return;
  const auto mine = store.EntrantByDigest(c.Digest);
  hill::TStatement earlier = store.Prepare(
      "SELECT p.id FROM members m JOIN programs p ON p.id = m.program WHERE p.name = ? AND p.author = ? AND p.id <> ?");
  earlier.Bind(1, c.Name).Bind(2, c.Author).Bind(3, mine ? mine->Id : 0);
  std::vector<std::int64_t> gone;
  while (earlier.Step()) gone.push_back(earlier.Int(0));
  if (gone.empty()) return;
  for (const std::int64_t id : gone) {
    int place = 0;
    for (const hill::TStanding& s : outcome.Standings)
      if (s.Program == id) place = s.Place;
    hill::TStatement remove = store.Prepare("DELETE FROM members WHERE program = ?");
    remove.Bind(1, id).Step();
    hill::TStatement departure =
        store.Prepare("INSERT OR IGNORE INTO departures (challenge, program, place) VALUES (?, ?, ?)");
    departure.Bind(1, challenge).Bind(2, id).Bind(3, place).Step();
    for (const hill::TStanding& s : outcome.Standings)
      if (s.Program == id) outcome.Left.push_back(s);
  }
  outcome.Standings = hill::CurrentStandings(store, store.Rules());
  outcome.Place.reset();
  for (const hill::TStanding& s : outcome.Standings)
    if (mine && s.Program == mine->Id) outcome.Place = s.Place;
  hill::TStatement place = store.Prepare("UPDATE challenges SET place = ? WHERE id = ?");
  if (outcome.Place) place.Bind(1, *outcome.Place);
  else place.BindNull(1);
  place.Bind(2, challenge).Step();
}

}  // namespace

TWorker::TWorker(TServedHill& hill, const TServeHooks& hooks, std::optional<int> threads,
                 const std::atomic<bool>& stop, TMetrics& metrics, const TSlurmOptions* slurm)
    : Hill(hill), Hooks(hooks), Threads(threads), Stop(stop), Metrics(metrics), Slurm(slurm) {}

TWorker::~TWorker() { Join(); }

void TWorker::Start() { Thread = std::thread([this] { Run(); }); }

void TWorker::Wake() {
  {
    std::lock_guard lock(Mutex);
    Pending = true;
  }
  Woken.notify_all();
}

void TWorker::Join() {
  if (Thread.joinable()) Thread.join();
}

TWorker::TProgress TWorker::Progress() const {
  std::lock_guard lock(Mutex);
  return Now;
}

void TWorker::Run() {
  while (!Stop.load()) {
    {
      std::unique_lock lock(Mutex);
      // A submission wakes it; the timeout is for a queue filled by another
      // process on the same file.
      Woken.wait_for(lock, std::chrono::seconds(2), [&] { return Pending || Stop.load(); });
      Pending = false;
    }
    try {
      for (;;) {
        if (Stop.load()) return;
        std::optional<TQueueRow> row;
        {
          const hill::THillStore store(Hill.Path(), hill::THillStore::TAccess::Write);
          const auto now = std::chrono::steady_clock::now();
          std::erase_if(Held, [&](const auto& held) { return held.second <= now; });
          std::set<std::int64_t> skip;
          for (const auto& held : Held) skip.insert(held.first);
          row = NextToPlay(store, skip);
          if (!row) break;
          SetState(store, row->Id, "playing");
        }
        if (!Play(*row)) return;
      }
    } catch (const std::exception& e) {
      // The file failing under the server (a full disk): said, and tried
      // again at the next wake, with nothing lost.
      std::fprintf(stderr, "tavik-cli: %s\n", e.what());
    }
  }
}

bool TWorker::Play(const TQueueRow& row) {
  const auto started = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(Mutex);
    Now = {row.Id, 0, 0};
  }
  const auto clear = [&] {
    std::lock_guard lock(Mutex);
    Now = {};
  };
  hill::TChallenger challenger;
  std::optional<hill::TChallengeOutcome> outcome;
  try {
    challenger = hill::ProgramChallenger(row.File, row.Text, row.Author);
    // The line-ups in small batches, so that the page can say how far it is;
    // each batch has rounds enough for every thread.
    const hill::TLineUpPlayer play = [&](const hill::THillRules& rules, const std::vector<hill::TLineUp>& lineUps)
        -> std::optional<std::vector<hill::TLineUpResult>> {
      const int threads = Threads.value_or(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
      const std::size_t batch = std::max<std::size_t>(1, static_cast<std::size_t>((threads * 16 + rules.Rounds - 1) / rules.Rounds));
      {
        std::lock_guard lock(Mutex);
        Now.Total = static_cast<int>(lineUps.size());
        Now.Done = 0;
      }
      std::vector<hill::TLineUpResult> all;
      for (std::size_t at = 0; at < lineUps.size(); at += batch) {
        const std::vector<hill::TLineUp> part(lineUps.begin() + static_cast<std::ptrdiff_t>(at),
                                              lineUps.begin() + static_cast<std::ptrdiff_t>(std::min(lineUps.size(), at + batch)));
        hill::TPlayControl control{Threads, {}, rules.Melee ? "fields" : "pairs", &Stop};
        auto results = hill::PlayLineUps(rules, part, control);
        if (!results || Stop.load()) return std::nullopt;
        all.insert(all.end(), results->begin(), results->end());
        Metrics.Rounds += part.size() * static_cast<std::uint64_t>(rules.Rounds);
        std::lock_guard lock(Mutex);
        Now.Done = static_cast<int>(all.size());
      }
      return all;
    };
    const hill::TAlsoWrite enter = [&](const hill::THillStore& store, std::int64_t challenge,
                                       hill::TChallengeOutcome& o) {
      ReplaceEarlier(store, challenge, challenger, o);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      const TResultReport report = Hooks.Report(o, challenger, seconds);
      MarkDone(store, row.Id, challenge, report.Json, report.Text);
    };
    if (Slurm) {
      bool heldBack = false;
      PlayOnSlurm(row, challenger, enter, outcome, heldBack);
      if (heldBack) {
        clear();
        return true;
      }
    } else {
      outcome = hill::Challenge(Hill.Path(), challenger, play, true, enter);
    }
  } catch (const hill::THillError& e) {
    clear();
    // Refused when its turn came (the same program is a member by now):
    // said on its page, and the queue goes on.
    const hill::THillStore store(Hill.Path(), hill::THillStore::TAccess::Write);
    std::string why = e.what();
    if (why.starts_with(row.File + ": ")) why = why.substr(row.File.size() + 2);
    SetState(store, row.Id, "refused", why);
    ++Metrics.Refused;
    return true;
  }
  clear();
  if (!outcome) {
    // Stopped: back in the queue, first again at the next start.
    const hill::THillStore store(Hill.Path(), hill::THillStore::TAccess::Write);
    SetState(store, row.Id, "queued");
    return false;
  }
  ++Metrics.Challenges;
  return true;
}

void TWorker::Pause() {
  std::unique_lock lock(Mutex);
  Woken.wait_for(lock, std::chrono::seconds(1), [&] { return Stop.load(); });
}

void TWorker::PlayOnSlurm(const TQueueRow& row, const hill::TChallenger& challenger, const hill::TAlsoWrite& enter,
                          std::optional<hill::TChallengeOutcome>& outcome, bool& heldBack) {
  // Back in the queue, said in the log, and held for a minute while the
  // rest of the queue plays: a cluster that fails now may not in a while.
  const auto holdBack = [&](const std::string& why) {
    {
      const hill::THillStore store(Hill.Path(), hill::THillStore::TAccess::Write);
      SetState(store, row.Id, "queued");
    }
    std::fprintf(stderr, "tavik-cli: %s: submission %lld went back to the queue: %s (played again in a minute, or at the next start)\n",
                 Hill.Name().c_str(), static_cast<long long>(row.Id), why.c_str());
    Held[row.Id] = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    heldBack = true;
  };
  TSlurmChallenge shares(*Slurm, Hill.Path(), Hill.Name(), row);
  for (int attempt = 1;; ++attempt) {
    const TSlurmChallenge::TEnd end = shares.Play(Stop, [this] { Pause(); });
    if (end == TSlurmChallenge::TEnd::Stopped) return;  // the jobs run on, to be found again
    if (end == TSlurmChallenge::TEnd::Failed) {
      shares.CancelJobs();
      holdBack(shares.Why() + " twice on Slurm");
      return;
    }
    // Entered as hill add --records enters shares: checked, a sample of each
    // share's rounds played again here.
    bool refused = false;
    const hill::TLineUpPlayer reader =
        hill::ShareReader(shares.ShareFiles(), challenger.Digest, play::TVerify{}, Threads.value_or(0));
    const hill::TLineUpPlayer checked = [&](const hill::THillRules& rules, const std::vector<hill::TLineUp>& lineUps) {
      try {
        return reader(rules, lineUps);
      } catch (const hill::THillError&) {
        refused = true;
        throw;
      }
    };
    try {
      outcome = hill::Challenge(Hill.Path(), challenger, checked, true, enter);
      if (outcome) Metrics.Rounds += outcome->RoundsPlayed;
      shares.Forget();
      return;
    } catch (const hill::THillError& e) {
      if (!refused) {
        shares.Forget();  // the challenger refused (a member by now): its shares are of no use
        throw;
      }
      // The hill changed while the shares played (another process entered
      // a challenge), or a share is wrong: played again from a new copy.
      if (attempt == 2) {
        holdBack(std::string("its shares were refused twice: ") + e.what());
        return;
      }
      std::fprintf(stderr, "tavik-cli: %s: submission %lld: its shares were refused (%s); played again\n",
                   Hill.Name().c_str(), static_cast<long long>(row.Id), e.what());
      shares.StartAgain();
    }
  }
}

}  // namespace tavik::serve
