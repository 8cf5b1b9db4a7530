/*
 * Lists a directory's program and source files and builds paths to them, keeping each name both as
 * raw bytes, for opening the file, and as decoded text, for display and sorting.
 */
#include "window/program_files.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/name_text.h"

namespace tavik {

namespace {

// Extension must be given in lower case, as only Name is lowered: "A.PRG" matches ".prg". A name
// that is nothing but the extension is refused.
bool EndsIn(const std::string& Name, std::string_view Extension) {
  if (Name.size() <= Extension.size()) return false;
  return std::equal(Extension.begin(), Extension.end(), Name.end() - Extension.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Program files and their sources, which accept assembles as it loads them
// (the evolver writes sources only).
bool ProgramFileName(const std::string& Name) {
  if (Name.empty() || Name.front() == '.') return false;
  return EndsIn(Name, ".prg") || EndsIn(Name, ".tas");
}

}  // namespace

QList<TProgramFile> ProgramFilesIn(const QString& Directory) {
  namespace fs = std::filesystem;
  QList<TProgramFile> files;
  std::error_code error;
  // With an error code instead of exceptions, an unreadable directory gives an empty list.
  fs::directory_iterator it(fs::path(QFile::encodeName(Directory).toStdString()), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().native();
    std::error_code status;
    // The separate status lets one unreadable entry be skipped without ending the loop.
    if (!ProgramFileName(name) || !it->is_regular_file(status)) continue;
    files.push_back({QByteArray::fromStdString(name), QString::fromStdString(DecodeName(name))});
  }
  std::sort(files.begin(), files.end(), [](const TProgramFile& a, const TProgramFile& b) {
    const int order = a.Shown.compare(b.Shown, Qt::CaseInsensitive);
    // Names that differ only in case are ordered by their bytes.
    return order != 0 ? order < 0 : a.Name < b.Name;
  });
  return files;
}

QByteArray FilePathBytes(const QString& Directory, const QByteArray& Name) {
  QByteArray path = QFile::encodeName(Directory);
  // The root already ends in a slash.
  if (!path.endsWith('/')) path += '/';
  return path + Name;
}

}  // namespace tavik
