#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavik {

// A program file of a directory: its name as the disk holds it, and as the
// picker shows it.
struct TProgramFile {
  QByteArray Name;  // the bytes of the name, which open the file
  QString Shown;    // valid UTF-8 as it is, other names read as Windows-1251
};

// The program files of Directory: every file (or link to one) whose name
// ends in ".prg" or ".tas" (a source), in any case, except hidden ones,
// sorted by the shown name
// without regard to case. Names that are not UTF-8, such as a Windows-1251
// name copied from an old disk, are listed too: Qt's own directory listing
// leaves them out, so the directory is read by name bytes. An unreadable
// directory has no files.
QList<TProgramFile> ProgramFilesIn(const QString& Directory);

// The path of the file Name in Directory, as bytes, with one separator
// between them.
QByteArray FilePathBytes(const QString& Directory, const QByteArray& Name);

}  // namespace tavik
