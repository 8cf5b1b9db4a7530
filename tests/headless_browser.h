#pragma once

// Pages the tool writes, looked at in a real browser run headless: the DOM
// once it has rendered them, and small ways to pick pieces out of it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"

namespace tavik::testing {

inline constexpr const char* kChromium = "/usr/bin/chromium";

inline bool HaveBrowser() { return access(kChromium, X_OK) == 0; }

// The DOM of the page at path once the browser has rendered it. Each run
// needs a profile folder of its own: a browser still closing would take
// over the next run's.
inline std::string RenderedDom(const std::string& page, const std::string& dir, const std::string& profile) {
  const TCliRun run = RunProgram(
      {kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
       "--disable-background-networking", "--disable-component-update", "--disable-sync",
       "--user-data-dir=" + profile, "--dump-dom", "file://" + page},
      dir, std::nullopt, {}, 120);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("</html>"), std::string::npos) << page << ": " << run.Err;
  return run.Out;
}

// The text of an element's inner HTML: tags dropped, entities of the pages
// turned back into characters.
inline std::string TextOf(std::string html) {
  for (std::size_t open = html.find('<'); open != std::string::npos; open = html.find('<', open))
    html.erase(open, html.find('>', open) + 1 - open);
  for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&ndash;", "\u2013"}, {"&amp;", "&"}})
    for (std::size_t at = html.find(entity); at != std::string::npos; at = html.find(entity, at + ch.size()))
      html.replace(at, entity.size(), ch);
  return html;
}

// The insides of every piece of text that runs from open (up to the first
// '>' after it, when open ends a tag's name) to close.
inline std::vector<std::string> Pieces(const std::string& text, const std::string& open, const std::string& close,
                                       bool tag = false) {
  std::vector<std::string> pieces;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    std::size_t start = at + open.size();
    if (tag) start = text.find('>', start) + 1;
    const std::size_t end = text.find(close, start);
    if (end == std::string::npos) break;
    pieces.push_back(text.substr(start, end - start));
    at = end + close.size();
  }
  return pieces;
}

}  // namespace tavik::testing
