// A hill's share of rounds, played again in the window.
#include "window/share_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <set>

#include "core/records.h"
#include "play/digest.h"
#include "play/play_error.h"
#include "play/round_plan.h"
#include "window/program_files.h"

namespace tavik {

namespace {

using play::Json;
using play::TPlayError;

// Returns a reference into Line, which must outlive its use. A Line that is no object contains
// nothing and throws here too.
const Json& Field(const Json& Line, const char* Name) {
  if (!Line.contains(Name)) throw TPlayError(std::string("a share's header without \"") + Name + "\"");
  return Line[Name];
}

// Both bounds are allowed values. A negative number is refused before the conversion to unsigned
// could turn it into a huge one, and a fraction or a float such as 3.0 is refused as well.
std::uint64_t Whole(const Json& Value, const char* Name, std::uint64_t Least, std::uint64_t Most) {
  if (!Value.is_number_unsigned() && !(Value.is_number_integer() && Value.get<std::int64_t>() >= 0))
    throw TPlayError(std::string("\"") + Name + "\" is no whole number");
  const auto value = Value.get<std::uint64_t>();
  if (value < Least || value > Most)
    throw TPlayError(std::string("\"") + Name + "\": " + std::to_string(value) + " is out of range");
  return value;
}

// The program files and sources of the directories, by digest; the first
// directory's file wins. A file that cannot be read or assembled is none.
std::map<std::string, std::string> FilesByDigest(const QStringList& Directories) {
  // Maps each digest to the path of its file, computing the digest of every program file listed,
  // so the cost grows with the directories.
  std::map<std::string, std::string> found;
  for (const QString& directory : Directories) {
    for (const TProgramFile& file : ProgramFilesIn(directory)) {
      const std::string path = FilePathBytes(directory, file.Name).toStdString();
      // Caught file by file, so that one bad file doesn't end the search.
      try {
        // emplace leaves an existing entry alone, which is what lets the earlier directory win.
        found.emplace(play::ProgramDigest(path), path);
      } catch (const std::exception&) {
        // not a program: it names no digest
      }
    }
  }
  return found;
}

}  // namespace

// Looks only for the key; its value is checked in ReadShareHeader. The object test lets a first
// line of any JSON kind be asked about.
bool IsShareHeader(const Json& Header) { return Header.is_object() && Header.contains("tavik_hill_share"); }

TShareRun ReadShareHeader(const Json& Line, const std::string& RecordsPath) {
  if (!IsShareHeader(Line)) throw TPlayError("no share of a hill's challenge (hill add --shard I/N --rounds-out)");
  if (Whole(Field(Line, "tavik_hill_share"), "tavik_hill_share", 0, UINT64_MAX) != 1)
    throw TPlayError("a share of another format");
  TShareRun share;
  play::TRunHeader& h = share.Header;
  h.Seed = Whole(Field(Line, "seed"), "seed", 0, UINT64_MAX);
  // The upper bound given to Whole keeps the cast to int from losing anything; the casts below
  // rely on the same.
  h.Rounds = static_cast<int>(Whole(Field(Line, "rounds"), "rounds", 1, INT32_MAX));
  const Json& melee = Field(Line, "melee");
  if (!melee.is_boolean()) throw TPlayError("\"melee\" is neither true nor false");
  h.Grid = static_cast<int>(Whole(Field(Line, "grid"), "grid", kSmallGrid, kLargeGrid));
  // The range alone would let through sizes in between, such as 30.
  if (h.Grid != kSmallGrid && h.Grid != kLargeGrid) throw TPlayError("\"grid\" is neither 20 nor 40");
  h.CycleLimit = static_cast<std::int32_t>(Whole(Field(Line, "cycle_limit"), "cycle_limit", 1, INT32_MAX));
  const Json& delays = Field(Line, "delays");
  if (!delays.is_object()) throw TPlayError("\"delays\" is no object");
  // Each opcode must have its delay in the header, as none is filled in by default; names that are
  // no opcode are ignored.
  for (const TOpcode op : kAllOpcodes) {
    const std::string name(OpcodeName(op));
    if (!delays.contains(name)) throw TPlayError("\"delays\" without \"" + name + "\"");
    h.Delays[op] = static_cast<std::uint8_t>(Whole(delays[name], name.c_str(), 0, 255));
  }
  const Json& shard = Field(Line, "shard");
  if (!shard.is_array() || shard.size() != 2) throw TPlayError("\"shard\" is no I/N");
  h.Shards = static_cast<int>(Whole(shard[1], "shard", 1, INT32_MAX));
  h.Shard = static_cast<int>(Whole(shard[0], "shard", 1, static_cast<std::uint64_t>(h.Shards)));

  // The run's programs as its rounds number them: each once, in the order
  // of the line-ups, as the hill plans them.
  const Json& lineUps = Field(Line, "line_ups");
  if (!lineUps.is_array() || lineUps.empty()) throw TPlayError("\"line_ups\" is no list of line-ups");
  std::vector<std::string> digests;
  std::set<std::string> seen;
  // Starts false for a melee, and stays true otherwise only while each line-up has exactly two
  // programs.
  bool pairs = !melee.get<bool>();
  for (const Json& lineUp : lineUps) {
    if (!lineUp.is_array() || lineUp.size() < 2) throw TPlayError("a line-up of \"line_ups\" is no list of digests");
    pairs = pairs && lineUp.size() == 2;
    for (const Json& digest : lineUp) {
      if (!digest.is_string()) throw TPlayError("a line-up of \"line_ups\" is no list of digests");
      // Only a digest not seen before is appended: line-ups [a, b] and [a, c] give a, b, c, so
      // slot 3 means c. Another order would make the rounds' slots and winners point at the wrong
      // programs.
      if (seen.insert(digest.get<std::string>()).second) digests.push_back(digest.get<std::string>());
    }
  }
  // Refused before the directories are searched and the lists below are filled.
  if (digests.size() > static_cast<std::size_t>(kMaxPrograms) * 1000) throw TPlayError("\"line_ups\": too many programs");
  h.Pairs = pairs;

  const QString records = QFile::decodeName(QByteArray::fromStdString(RecordsPath));
  // The records' own directory stands first, so its file is taken when both hold one with the same
  // digest.
  const std::map<std::string, std::string> files =
      FilesByDigest({QFileInfo(records).absolutePath(), QDir::currentPath()});
  for (const std::string& digest : digests) {
    const auto file = files.find(digest);
    if (file == files.end())
      throw TPlayError("no program file with the digest " + digest +
                       " beside the records or here (hill export writes the hill's members)");
    // Files, Digests and Names grow together: slot n is index n - 1 in all three. One digest
    // without a file refuses the whole header, so no list is left with a gap.
    h.Files.push_back(file->second);
    h.Digests.push_back(digest);
    // Drops only the last suffix: a file a.b.prg is named a.b.
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file->second))).completeBaseName();
    h.Names.push_back(name.toStdString());
  }
  // Rounds counts for each line-up, so 100 rounds of 3 line-ups make 300 in all. Widened before
  // the multiplication, which could overflow an int.
  const std::uint64_t all = static_cast<std::uint64_t>(h.Rounds) * lineUps.size();
  share.Rounds = play::ShardCount(all, h.Shard, h.Shards);
  return share;
}

}  // namespace tavik
