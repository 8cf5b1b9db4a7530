/*
 * Embeds the browser player's files in the executable and hands them out as a table, by name, or
 * as files in a folder. Each TAVIK_EMBED line defines a begin and an end symbol, from which
 * PlayerAssets makes its views. Lookup and writing both walk that table, so a new file needs an
 * embed line and a table entry.
 */
#include "hill/player_assets.h"

#include <array>

#include "hill/site.h"

// The files are put into the program as they are by the assembler's
// .incbin, which costs nothing at build time whatever their size (the
// module is half a megabyte). TAVIK_WEB_DIR and TAVIK_PLAYER_MODULE are
// given by hill/CMakeLists.txt.
#define TAVIK_EMBED(symbol, path)                                                           \
  asm(".pushsection .rodata\n.global " #symbol "_begin\n" #symbol "_begin:\n.incbin \"" path \
      "\"\n.global " #symbol "_end\n" #symbol "_end:\n.byte 0\n.popsection\n");              \
  extern "C" const char symbol##_begin[];                                                   \
  extern "C" const char symbol##_end[]

// The folder macro has to expand to a string literal, since it is joined with the file name and
// the assembler text at compile time.
TAVIK_EMBED(tavik_watch_html, TAVIK_WEB_DIR "/watch.html");
TAVIK_EMBED(tavik_play_html, TAVIK_WEB_DIR "/play.html");
TAVIK_EMBED(tavik_player_css, TAVIK_WEB_DIR "/player.css");
TAVIK_EMBED(tavik_fragment_js, TAVIK_WEB_DIR "/fragment.js");
TAVIK_EMBED(tavik_pace_js, TAVIK_WEB_DIR "/pace.js");
TAVIK_EMBED(tavik_standings_js, TAVIK_WEB_DIR "/standings.js");
TAVIK_EMBED(tavik_arena_js, TAVIK_WEB_DIR "/arena.js");
TAVIK_EMBED(tavik_engine_js, TAVIK_WEB_DIR "/engine.js");
TAVIK_EMBED(tavik_watch_js, TAVIK_WEB_DIR "/watch.js");
TAVIK_EMBED(tavik_programs_list_js, TAVIK_WEB_DIR "/programs_list.js");
TAVIK_EMBED(tavik_records_js, TAVIK_WEB_DIR "/records.js");
TAVIK_EMBED(tavik_play_js, TAVIK_WEB_DIR "/play.js");
TAVIK_EMBED(tavik_player_module_js, TAVIK_PLAYER_MODULE);

namespace tavik::hill {

namespace {

std::string_view Between(const char* begin, const char* end) {
  // The end label stands before the added zero byte, so the view covers the file's bytes alone.
  return {begin, static_cast<std::size_t>(end - begin)};
}

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kCss = "text/css; charset=utf-8";
constexpr std::string_view kJs = "text/javascript; charset=utf-8";

}  // namespace

std::span<const TPlayerAsset> PlayerAssets() {
#define TAVIK_ASSET(name, type, symbol) TPlayerAsset{name, type, Between(symbol##_begin, symbol##_end)}
  // Built once, on the first call. The count is part of the type: a further entry without raising
  // 13 does not compile, while a count too high leaves an entry with an empty name.
  static const std::array<TPlayerAsset, 13> assets{
      TAVIK_ASSET("watch.html", kHtml, tavik_watch_html),
      TAVIK_ASSET("play.html", kHtml, tavik_play_html),
      TAVIK_ASSET("player.css", kCss, tavik_player_css),
      TAVIK_ASSET("fragment.js", kJs, tavik_fragment_js),
      TAVIK_ASSET("pace.js", kJs, tavik_pace_js),
      TAVIK_ASSET("standings.js", kJs, tavik_standings_js),
      TAVIK_ASSET("arena.js", kJs, tavik_arena_js),
      TAVIK_ASSET("engine.js", kJs, tavik_engine_js),
      TAVIK_ASSET("watch.js", kJs, tavik_watch_js),
      TAVIK_ASSET("programs_list.js", kJs, tavik_programs_list_js),
      TAVIK_ASSET("records.js", kJs, tavik_records_js),
      TAVIK_ASSET("play.js", kJs, tavik_play_js),
      TAVIK_ASSET("tavik-player.js", kJs, tavik_player_module_js),
  };
#undef TAVIK_ASSET
  return assets;
}

// The name must match exactly. The pointer leads into the static table, so it stays valid and the
// caller does not free it.
const TPlayerAsset* FindPlayerAsset(std::string_view name) {
  for (const TPlayerAsset& asset : PlayerAssets())
    if (asset.Name == name) return &asset;
  return nullptr;
}

std::vector<std::string> WritePlayerAssets(const std::string& dir) {
  std::vector<std::string> written;
  for (const TPlayerAsset& asset : PlayerAssets()) {
    // A failure here ends the loop and leaves the files written before it in place.
    WriteWholeFile(dir + "/" + std::string(asset.Name), std::string(asset.Bytes));
    written.emplace_back(asset.Name);
  }
  return written;
}

}  // namespace tavik::hill
