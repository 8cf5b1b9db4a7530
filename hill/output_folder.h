#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavik::hill {

// A folder the tool fills with files of one kind (a hill's export, its
// site) and that remembers what it wrote there: a hidden list in the folder
// names each file with the SHA-256 of the bytes written. A later run into
// the folder removes what an earlier one wrote and does not write again (the
// file of a member that has left), and only while the file still holds what
// was written: a file the user made, edited, or put a link in place of, is
// never removed, and neither is anything the list does not name.
//
// A file of an earlier run stays only if this run writes it again: a page
// that is to outlive its member (a hall of fame's page of a former member,
// which says so plainly) is written by every run that keeps it.
//
// Every file goes through TOutputFile (a temporary name in the folder,
// renamed over the entry: a link there is replaced, never written through),
// and every entry is checked before the first is written, so a FIFO or a
// directory in the way stops the run with nothing written. Failures throw
// THillError naming the file.
class TOutputFolder {
 public:
  // dir is made if missing. listName is the list of this kind of output
  // (".tavik-site"), so that two kinds can share a folder without removing
  // each other's files. inputs are the run's own inputs (the hill), never
  // written or removed whatever a list says.
  TOutputFolder(std::string dir, std::string listName, std::vector<std::string> inputs);

  // A file to write: name is a plain name in the folder (no '/', not
  // hidden). Nothing is written before Commit().
  void Add(const std::string& name, std::string bytes);

  // Writes every file added, removes what an earlier run wrote that was not
  // added this time, and lists what is written. Returns the names removed.
  std::vector<std::string> Commit();

 private:
  std::string PathOf(const std::string& name) const { return Dir + "/" + name; }
  std::multimap<std::string, std::string> ReadList() const;  // name -> digest
  void WriteList(const std::multimap<std::string, std::string>& list) const;

  std::string Dir, ListName;
  std::vector<std::string> Inputs;
  std::map<std::string, std::string> Files;  // name -> bytes
};

// The hidden lists of what hill site and hill export wrote in their folders.
inline constexpr const char* kSiteList = ".tavik-site";
inline constexpr const char* kExportList = ".tavik-export";

// Whether name may be a file of an output folder: one plain, visible name.
bool IsPlainFileName(const std::string& name);

}  // namespace tavik::hill
