#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavik {

// The game's command line: tavik [--seed S] [FILE.prg ...]. The files are
// chosen and loaded as the picker's accept loads them (a source, FILE.tas,
// assembled as it loads); the first match
// started then plays with seed S, so a round that tavik-cli match recorded
// can be watched again: same programs in the same slots, same seed.
class TCommandLine {
 public:
  TCommandLine();

  // Reads the arguments, the program's name first. RawArguments are the
  // same as the system handed them over, whose bytes name the files even
  // when they are no text in the player's locale (they may be left empty).
  // False, with Error() saying why, when the line cannot be used.
  bool Read(const QStringList& Arguments, const QList<QByteArray>& RawArguments = {});
  QString Error() const { return Problem; }

  bool HelpAsked() const { return Parser.isSet(QStringLiteral("help")); }
  bool VersionAsked() const { return Parser.isSet(QStringLiteral("version")); }
  // Prints the help or the version and ends the program.
  [[noreturn]] void ShowHelp() { Parser.showHelp(0); }
  [[noreturn]] void ShowVersion() { Parser.showVersion(); }

  std::optional<std::uint64_t> Seed;
  // --records FILE [--round N]: a round of a run's records to watch again.
  std::optional<QByteArray> Records;
  std::optional<std::uint64_t> Round;
  std::optional<std::int32_t> Cycle;  // --cycle, with --records
  QList<QByteArray> Files;  // the bytes of each path, in the order given

 private:
  QCommandLineParser Parser;
  QString Problem;
};

}  // namespace tavik
