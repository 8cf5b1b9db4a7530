#include "serve/served_hill.h"

#include "serve/hill_interface.h"
#include "serve/pages.h"

namespace tavik::serve {

TServedHill::TServedHill(std::string path, std::string name, const TServeHooks& hooks)
    : FilePath(std::move(path)), HillName(std::move(name)), Hooks(hooks),
      Store(std::make_unique<hill::THillStore>(FilePath, hill::THillStore::TAccess::Read)) {}

hill::TSiteLinks TServedHill::Links() const {
  hill::TSiteLinks links;
  links.Served = true;
  links.Base = Base();
  links.Stylesheet = "/site.css";
  links.More = {{Base() + "programs", "Hall of fame"}, {Base() + "submit", "Submit"}, {"/", "All hills"}};
  return links;
}

const TServedHill::TCache& TServedHill::Current() {
  hill::TStatement version = Store->Prepare("PRAGMA data_version");
  version.Step();
  const std::int64_t now = version.Int(0);
  if (Cache && Cache->Version == now) return *Cache;
  auto cache = std::make_shared<TCache>();
  cache->Version = now;
  const hill::TSiteLinks links = Links();
  for (auto& [file, html] : hill::RenderSite(*Store, Hooks.Note, links)) {
    std::string path = links.Page(file).substr(links.Base.size());
    cache->Pages.emplace(std::move(path), std::move(html));
  }
  Store->BeginRead();
  try {
    cache->Pages.emplace("programs", FamePage(links, HallOfFame(*Store)));
    cache->Members = static_cast<int>(Store->Members().size());
    cache->Size = Store->Rules().Size;
    Store->Commit();
  } catch (...) {
    Store->Rollback();
    throw;
  }
  cache->Show = Hooks.ShowJson(FilePath);
  cache->History = Hooks.HistoryJson(FilePath);
  Cache = std::move(cache);
  return *Cache;
}

std::optional<std::string> TServedHill::Page(const std::string& page) {
  std::lock_guard lock(Mutex);
  const TCache& cache = Current();
  const auto found = cache.Pages.find(page);
  if (found == cache.Pages.end()) return std::nullopt;
  return found->second;
}

std::string TServedHill::ShowJson() {
  std::lock_guard lock(Mutex);
  return Current().Show;
}

std::string TServedHill::HistoryJson() {
  std::lock_guard lock(Mutex);
  return Current().History;
}

std::pair<int, int> TServedHill::MembersAndSize() {
  std::lock_guard lock(Mutex);
  const TCache& cache = Current();
  return {cache.Members, cache.Size};
}

}  // namespace tavik::serve
