#include "serve/served_hill.h"

#include "serve/pages.h"

namespace tavik::serve {

TServedHill::TServedHill(std::string path, std::string name, const TServeHooks& hooks)
    : FilePath(std::move(path)), HillName(std::move(name)), Hooks(hooks),
      Store(std::make_unique<hill::THillStore>(FilePath, hill::THillStore::TAccess::Read)),
      Version(std::make_unique<hill::TStatement>(Store->Db(), FilePath, "PRAGMA data_version")) {}

hill::TSiteLinks TServedHill::Links() const {
  hill::TSiteLinks links;
  links.Served = true;
  links.Base = Base();
  links.Stylesheet = "/site.css";
  links.More = {{Base() + "submit", "Submit"}, {"/", "All hills"}};
  return links;
}

std::shared_ptr<const TServedHill::TCache> TServedHill::Current() {
  std::int64_t now = 0;
  {
    std::unique_lock lock(Mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
      // Another request is reading the file's version this very moment:
      // the pages it finds are as current as these would be, and a busy
      // server's requests do not queue for one lock.
      if (auto cache = Cache.load()) return cache;
      lock.lock();
    }
    Version->Step();
    now = Version->Int(0);
    Version->Reset();
    // The pages stay those of the version before while another request
    // makes them again: no request waits for a page being made, but the
    // first.
    if (auto cache = Cache.load(); cache && (cache->Version == now || Rendering)) return cache;
    Rendering = true;
  }
  struct TDone {
    TServedHill& Hill;
    ~TDone() {
      std::lock_guard lock(Hill.Mutex);
      Hill.Rendering = false;
    }
  } done{*this};
  auto cache = std::make_shared<TCache>();
  cache->Version = now;
  const hill::TSiteLinks links = Links();
  // A connection of its own, so that the shared one stays free meanwhile.
  const hill::THillStore store(FilePath, hill::THillStore::TAccess::Read);
  for (auto& [file, html] : hill::RenderSite(store, links)) {
    std::string path = links.Page(file).substr(links.Base.size());
    cache->Pages.emplace(std::move(path), std::move(html));
  }
  store.BeginRead();
  try {
    cache->Members = static_cast<int>(store.Members().size());
    cache->Size = store.Rules().Size;
    store.Commit();
  } catch (...) {
    store.Rollback();
    throw;
  }
  cache->Show = Hooks.ShowJson(FilePath);
  cache->History = Hooks.HistoryJson(FilePath);
  std::lock_guard lock(Mutex);
  Cache.store(cache);
  return cache;
}

std::optional<std::string> TServedHill::Page(const std::string& page) {
  const auto cache = Current();
  const auto found = cache->Pages.find(page);
  if (found == cache->Pages.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> TServedHill::PairPage(const std::string& a, const std::string& b) {
  const std::int64_t version = Current()->Version;
  std::lock_guard lock(PairMutex);
  if (version != PairVersion) {
    PairPages.clear();
    PairVersion = version;
  }
  const std::string key = a + "-" + b;
  if (const auto found = PairPages.find(key); found != PairPages.end()) return found->second;
  const hill::THillStore store(FilePath, hill::THillStore::TAccess::Read);
  return PairPages[key] = hill::PairSitePage(store, Links(), a, b);
}

std::string TServedHill::ShowJson() { return Current()->Show; }

std::string TServedHill::HistoryJson() { return Current()->History; }

std::pair<int, int> TServedHill::MembersAndSize() {
  const auto cache = Current();
  return {cache->Members, cache->Size};
}

}  // namespace tavik::serve
