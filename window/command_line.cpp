/*
 * Turns the arguments into a seed, a round of recorded play or a list of program paths. The
 * constructor declares the options and the help text; Read parses against that declaration, checks
 * each value and fills the public fields, stopping at the first fault with its reason in Problem.
 * Nothing is opened here: paths are passed on as bytes, and whether a file exists or a round is in
 * it is left to the code that uses them.
 */
#include "window/command_line.h"

#include <QFile>
#include <QRegularExpression>

#include "core/game_state.h"

namespace tavik {

// The options must be declared before Read runs, since the parser reports an undeclared one as an
// error. An option given a value name, such as S, N or C, requires a value, so a bare --seed at
// the end of the line fails in the parse itself.
TCommandLine::TCommandLine() {
  Parser.setApplicationDescription(QStringLiteral(
      "Tavik, a programming game: machines that run programs written in a\n"
      "ten-instruction language fight on an arena.\n\n"
      "To watch a round that `tavik-cli match --rounds-out FILE` recorded, give\n"
      "its \"seed\" and, in the order of its \"slots\", the programs of the run,\n"
      "then press start: the round plays out as it was recorded.\n"
      "Or give only the file, `--records FILE [--round N]`: round N, or one\n"
      "chosen from the list (a file of more than 1000 rounds asks for its\n"
      "number), starts once the file is read with the run's programs (found\n"
      "as the run named them, or beside the file), its arena and its delays.\n"
      "The share of a hill's challenge that `tavik-cli hill add --shard I/N\n"
      "--rounds-out FILE` wrote is opened the same way; its programs are found\n"
      "by their digests among the program files beside it or here (`hill\n"
      "export` writes a hill's members).\n\n"
      "Keys (F1 in the window lists them too):\n"
      "  O open the picker      S start a match     T tournament    C clear\n"
      "  1, 2, 3 slow, fast, fastest  Space pause   Right or . one cycle, paused\n"
      "  J run to cycle N (the cycles between not shown)\n"
      "  G population window    F1 help             Escape close the picker or a window\n"
      "  Ctrl+plus, Ctrl+minus  zoom 1x to 4x       Ctrl+0 back to 1x\n"
      "  In the picker: Enter add, Delete remove, F4 edit, Ctrl+Enter accept,\n"
      "  Ctrl+Delete clear all. A click on a machine opens the inspector."));
  Parser.addHelpOption();
  Parser.addVersionOption();
  Parser.addOption({QStringLiteral("seed"),
                    QStringLiteral("Seed of the first match started (a whole number from 0 to "
                                   "18446744073709551615); later matches are seeded from the clock."),
                    QStringLiteral("S")});
  Parser.addOption({QStringLiteral("records"),
                    QStringLiteral("Round records that `tavik-cli match --rounds-out` or `hill add --shard I/N "
                                   "--rounds-out` wrote: a round of them "
                                   "is played again, with the run's programs, arena, delays and the round's "
                                   "seed; without --round, the rounds are listed to choose from (more than 1000: "
                                   "the number is asked for)."),
                    QStringLiteral("FILE")});
  Parser.addOption({QStringLiteral("round"), QStringLiteral("The round of --records to play (from 1)."),
                    QStringLiteral("N")});
  Parser.addOption({QStringLiteral("cycle"),
                    QStringLiteral("The cycle of the round of --records to open it at, paused (the cycles "
                                   "before are run without being shown)."),
                    QStringLiteral("C")});
  Parser.addPositionalArgument(
      QStringLiteral("FILE.prg"),
      QStringLiteral("Programs to choose and load at once, in this order, as the picker's accept "
                     "does (up to 30). A source (FILE.tas) is assembled as it loads."),
      QStringLiteral("[FILE.prg|FILE.tas ...]"));
}

// Fields are filled as the checks go, so after false some may already hold values from this call
// and only Error() is of use.
bool TCommandLine::Read(const QStringList& Arguments, const QList<QByteArray>& RawArguments) {
  Seed.reset();
  Files.clear();
  // parse, unlike QCommandLineParser::process, neither prints nor exits: errors come back to the
  // caller, and --help and --version are only recorded, for HelpAsked and VersionAsked to report.
  if (!Parser.parse(Arguments)) {
    Problem = Parser.errorText();
    return false;
  }
  if (Parser.isSet(QStringLiteral("seed"))) {
    // Plain decimal, as the command-line tool writes seeds.
    const QString text = Parser.value(QStringLiteral("seed"));
    // toULongLong alone would also take a leading plus sign or spaces around the number.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = digits.match(text).hasMatch();
    // The pattern sets no upper bound; the conversion does. 18446744073709551616, one past the
    // maximum, clears ok and is refused below.
    const qulonglong value = ok ? text.toULongLong(&ok) : 0;
    if (!ok) {
      Problem = QStringLiteral("--seed: not a whole number from 0 to 18446744073709551615: %1").arg(text);
      return false;
    }
    Seed = value;
  }
  Records.reset();
  Round.reset();
  // Set before --round and --cycle are looked at, because both are refused when Records is empty.
  if (Parser.isSet(QStringLiteral("records"))) Records = QFile::encodeName(Parser.value(QStringLiteral("records")));
  if (Parser.isSet(QStringLiteral("round"))) {
    bool ok = false;
    const qulonglong round = Parser.value(QStringLiteral("round")).toULongLong(&ok);
    // Rounds count from 1, so 0 is refused along with text that is no number.
    if (!ok || round == 0 || !Records) {
      Problem = Records ? QStringLiteral("--round: not a round number: %1").arg(Parser.value(QStringLiteral("round")))
                        : QStringLiteral("--round goes with --records");
      return false;
    }
    Round = round;
  }
  Cycle.reset();
  if (Parser.isSet(QStringLiteral("cycle"))) {
    bool ok = false;
    const int cycle = Parser.value(QStringLiteral("cycle")).toInt(&ok);
    // Cycle 0 is accepted, unlike round 0. A value beyond int, such as 2147483648, fails the
    // conversion. --round is not required here.
    if (!ok || cycle < 0 || !Records) {
      Problem = Records ? QStringLiteral("--cycle: not a cycle number: %1").arg(Parser.value(QStringLiteral("cycle")))
                        : QStringLiteral("--cycle goes with --records");
      return false;
    }
    Cycle = cycle;
  }
  const QStringList paths = Parser.positionalArguments();
  if (paths.size() > kMaxPrograms) {
    Problem = QStringLiteral("at most %1 programs, not %2").arg(kMaxPrograms).arg(paths.size());
    return false;
  }
  // Each path as the system gave it: the raw argument that reads as it, in
  // order. A name that is no text in the locale reads back otherwise.
  qsizetype next = 1;
  // Positional arguments keep their order, so the search resumes after the last match: with tavik
  // --seed 5 a.prg b.prg, a.prg is found at 3, next becomes 4, and b.prg is found there. A path
  // given twice thus takes two separate raw arguments.
  for (const QString& path : paths) {
    // Stands when no raw argument matches, as when RawArguments is empty.
    QByteArray bytes = QFile::encodeName(path);
    for (qsizetype i = next; i < RawArguments.size(); ++i) {
      if (QString::fromLocal8Bit(RawArguments[i]) == path) {
        bytes = RawArguments[i];
        next = i + 1;
        break;
      }
    }
    Files << bytes;
  }
  return true;
}

}  // namespace tavik
