#pragma once

// The command-line tool as the window tests' oracle: it plays on the same
// core with no window at all, so what the window shows of a match can be
// held against what the tool prints of the same seed.

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <cstdint>

namespace tavik::testing {

// tavik-cli of the same build tree.
inline QString CliPath() { return QStringLiteral(TAVIK_CLI_PATH); }

// Runs the tool in Directory (which holds no tavik.ini, like the window's
// under test) and returns what it printed; empty, with a warning, when it
// could not run or failed.
inline QByteArray RunCli(const QStringList& Args, const QString& Directory) {
  if (!QFileInfo(CliPath()).isExecutable()) {
    qWarning("no tavik-cli at %s: build it with the tests", qPrintable(CliPath()));
    return {};
  }
  QProcess tool;
  tool.setWorkingDirectory(Directory);
  tool.start(CliPath(), Args);
  if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    qWarning("tavik-cli %s: %s", qPrintable(Args.join(u' ')), tool.readAllStandardError().constData());
    return {};
  }
  return tool.readAllStandardOutput();
}

// The arguments that put the programs into slots 1, 2, ... as trace does.
inline QStringList ProgramArgs(const QStringList& Programs) {
  QStringList args;
  for (const QString& p : Programs) args << QStringLiteral("--program") << p;
  return args;
}

// The state trace prints after each of the first Cycles cycles of the
// programs with Seed: entry n - 1 is the state after cycle n.
inline QList<QJsonObject> TraceEveryCycle(std::uint64_t Seed, int Cycles, const QStringList& Programs,
                                          const QString& Directory) {
  const QByteArray out = RunCli(QStringList{"trace", "--json", "--seed", QString::number(Seed), "--cycles",
                                            QString::number(Cycles), "--every", "1"} +
                                    ProgramArgs(Programs),
                                Directory);
  QList<QJsonObject> states;
  for (const QByteArray& line : out.split('\n')) {
    if (!line.isEmpty()) states << QJsonDocument::fromJson(line).object();
  }
  return states;
}

// The state after Cycles cycles.
inline QJsonObject TraceAt(std::uint64_t Seed, int Cycles, const QStringList& Programs,
                           const QString& Directory) {
  const QByteArray out = RunCli(QStringList{"trace", "--json", "--seed", QString::number(Seed), "--cycles",
                                            QString::number(Cycles)} +
                                    ProgramArgs(Programs),
                                Directory);
  return QJsonDocument::fromJson(out).object();
}

// A machine as trace --json prints it, keyed by its cell.
inline QHash<QPoint, QJsonObject> MachinesByCell(const QJsonObject& State) {
  QHash<QPoint, QJsonObject> machines;
  for (const QJsonValue& m : State["machines"].toArray()) {
    const QJsonObject machine = m.toObject();
    machines.insert(QPoint(machine["x"].toInt(), machine["y"].toInt()), machine);
  }
  return machines;
}

}  // namespace tavik::testing
