#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/page_text.h"
#include "core/records.h"
#include "hill/store.h"

namespace tavik::hill {

using ::tavik::Html;

// Writes the hill's static site into dir (made if missing): index.html (the
// standings), pairs.html (head to head), history.html, fame.html (everyone
// ever entered), a page per member with its .prg file beside it, and on a
// hill of pairs a page per pair listing its rounds (played again from their
// seeds), each linked to the browser player, whose files (PlayerAssets) and
// programs.js are written beside. The hill's pages are plain HTML with their
// style inside: no script, nothing fetched from elsewhere, readable on a
// phone and on a desktop. Each file is written under a temporary name and
// renamed when whole, and the files an earlier site in dir wrote that this
// one does not are removed (TOutputFolder, its list kSiteList). Returns the
// files written.
std::vector<std::string> WriteSite(const THillStore& store, const std::string& dir);

// Where a page's links go and how it finds its style: a written site's
// files beside each other with the style inside each page, or a served
// site's paths under Base ("/hills/NAME/": "", "pairs", "programs/D") with
// the style in a file served beside them.
struct TSiteLinks {
  bool Served = false;
  std::string Base;
  std::string Stylesheet;  // served: its path; "": the style inside the page
  std::string Head;        // more of the head (already HTML), before the title
  std::vector<std::pair<std::string, std::string>> More;  // further links in the bar: href, text

  // Where the page written as file (index.html, program-D.html) is found.
  std::string Page(const std::string& file) const;
};

// The site's pages as RenderSite makes them, by their file names, in memory:
// what WriteSite writes and a server serves. A served site leaves out the
// pages of pairs, each of which plays its rounds again: a server makes one
// when it is asked for (PairSitePage).
std::vector<std::pair<std::string, std::string>> RenderSite(const THillStore& store, const TSiteLinks& links);

// The page of the pair of members whose digests begin with the 16 hex
// digits a and b (pair-A-B.html, A sorting first); none when they are no
// two members of a hill of pairs.
std::optional<std::string> PairSitePage(const THillStore& store, const TSiteLinks& links, std::string_view a,
                                        std::string_view b);

// A page of the site around body, with the bar of links.
std::string SitePage(const TSiteLinks& links, const std::string& title, const std::string& body);

// The pages' style sheet.
std::string SiteStyle();

// The file name of a member's page.
std::string ProgramPage(const std::string& digest);

// Writes bytes to path whole or not at all (TOutputFile); a failure is a
// THillError naming the file.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tavik::hill
