/*
 * Finds a directory's program files by the raw bytes of their names, and joins such a name to its
 * directory without decoding it.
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

bool ProgramFileName(const std::string& Name) {
  constexpr std::string_view kExtension = ".prg";
  if (Name.empty() || Name.front() == '.' || Name.size() <= kExtension.size()) return false;
  // Only Name's letters are lowered, so kExtension must stay in lower case. The length check above
  // keeps the step back from the end inside Name.
  return std::equal(kExtension.begin(), kExtension.end(), Name.end() - kExtension.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

QList<TProgramFile> ProgramFilesIn(const QString& Directory) {
  namespace fs = std::filesystem;
  QList<TProgramFile> files;
  std::error_code error;
  fs::directory_iterator it(fs::path(QFile::encodeName(Directory).toStdString()), error);
  // A failed step sets error instead of throwing, and the files found so far are kept.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().native();
    std::error_code status;
    // With its own error code, a dangling link is skipped without ending the loop.
    if (!ProgramFileName(name) || !it->is_regular_file(status)) continue;
    files.push_back({QByteArray::fromStdString(name), QString::fromStdString(DecodeName(name))});
  }
  std::sort(files.begin(), files.end(), [](const TProgramFile& a, const TProgramFile& b) {
    const int order = a.Shown.compare(b.Shown, Qt::CaseInsensitive);
    // "A.prg" and "a.prg" tie without case; their bytes then fix the order.
    return order != 0 ? order < 0 : a.Name < b.Name;
  });
  return files;
}

QByteArray FilePathBytes(const QString& Directory, const QByteArray& Name) {
  QByteArray path = QFile::encodeName(Directory);
  if (!path.endsWith('/')) path += '/';
  return path + Name;
}

}  // namespace tavik
