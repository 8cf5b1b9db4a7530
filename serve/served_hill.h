#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hill/challenge.h"
#include "hill/site.h"
#include "hill/store.h"

namespace tavik::serve {

// What a challenge's result looks like to its author: as `hill add` prints
// it, and as `hill add --json` gives it.
struct TResultReport {
  std::string Text;
  std::string Json;
};

// What the server takes from the command-line tool, so that its answers are
// those of the tool's own commands to the byte.
struct TServeHooks {
  std::function<std::string(const std::string& hillPath)> ShowJson;     // hill show --json
  std::function<std::string(const std::string& hillPath)> HistoryJson;  // hill history --json
  std::function<TResultReport(const hill::TChallengeOutcome&, const hill::TChallenger&, double seconds)> Report;
};

// One hill being served: its file, its name in paths, and its pages kept
// until the file changes (any commit by another connection, this server's
// workers included, moves SQLite's data_version on).
class TServedHill {
 public:
  TServedHill(std::string path, std::string name, const TServeHooks& hooks);

  const std::string& Path() const { return FilePath; }
  const std::string& Name() const { return HillName; }
  std::string Base() const { return "/hills/" + HillName + "/"; }

  // A page of the site by its path under Base ("", "pairs", "history",
  // "programs", "programs/D"), or none.
  std::optional<std::string> Page(const std::string& page);
  // The page of a pair's rounds (its members' digests' first 16 hex digits,
  // the first sorting first), made when first asked for since the hill
  // changed: it plays the pair's rounds again.
  std::optional<std::string> PairPage(const std::string& a, const std::string& b);
  std::string ShowJson();
  std::string HistoryJson();
  // Members and size, for the list of hills.
  std::pair<int, int> MembersAndSize();

  // The links of the served pages.
  hill::TSiteLinks Links() const;

  // Runs f on the server's own reading connection, alone.
  template <class F>
  auto WithStore(F&& f) {
    std::lock_guard lock(Mutex);
    return f(*Store);
  }

 private:
  struct TCache {
    std::int64_t Version = -1;
    std::map<std::string, std::string> Pages;
    std::string Show, History;
    int Members = 0, Size = 0;
  };
  // The pages as of now, made again when the hill changed.
  std::shared_ptr<const TCache> Current();

  std::string FilePath, HillName;
  const TServeHooks& Hooks;
  std::mutex Mutex;
  std::unique_ptr<hill::THillStore> Store;
  std::unique_ptr<hill::TStatement> Version;  // PRAGMA data_version, prepared once
  // Read without the lock by requests that find another looking at the
  // file's version (Current).
  std::atomic<std::shared_ptr<const TCache>> Cache;
  bool Rendering = false;  // a request is making the pages again
  std::mutex PairMutex;    // one pair page made at a time
  std::int64_t PairVersion = -1;
  std::map<std::string, std::optional<std::string>> PairPages;  // of PairVersion, by "A-B"
};

}  // namespace tavik::serve
