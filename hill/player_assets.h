#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::hill {

// One file of the browser player: watch.html, play.html, their style and
// scripts, and tavik-player.js, the game built to WebAssembly. A site
// writes them beside its pages; a server serves them under the same names.
struct TPlayerAsset {
  std::string_view Name;  // a plain file name, no folder
  std::string_view Type;  // its media type, for a server
  std::string_view Bytes;
};

// Every file of the player, built into the program.
std::span<const TPlayerAsset> PlayerAssets();

// The one named name, or nullptr.
const TPlayerAsset* FindPlayerAsset(std::string_view name);

// Writes every file of the player into dir (which exists), each whole or
// not at all; returns their names. A failure is a THillError naming the file.
std::vector<std::string> WritePlayerAssets(const std::string& dir);

}  // namespace tavik::hill
