#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "hill/store.h"

namespace tavik::hill {

// What a program's listing says beside an entry (where a jmp lands, what a
// crt copies), as check shows it; "" for nothing.
using TEntryNote = std::function<std::string(const TProgram& code, int entry)>;

// Writes the hill's static site into dir (made if missing): index.html (the
// standings), pairs.html (head to head), history.html and a page per
// member, and on a hill of pairs a page per pair listing its rounds (played
// again from their seeds), each linked to the browser player, whose files
// (PlayerAssets) and programs.js are written beside. The hill's pages are
// plain HTML with their style inside: no script, nothing fetched from
// elsewhere, readable on a phone and on a desktop. Each file is written
// under a temporary name and renamed when whole. Returns the files written.
std::vector<std::string> WriteSite(const THillStore& store, const std::string& dir, const TEntryNote& note);

// Text made safe to stand in HTML, in an element or an attribute.
std::string Html(std::string_view text);

// The file name of a member's page.
std::string ProgramPage(const std::string& digest);

// Writes bytes to path whole or not at all (TOutputFile); a failure is a
// THillError naming the file.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tavik::hill
