// The program picker: a volume, a directory and its program files on the
// left, the chosen programs on the right, and five picture buttons between.
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

#include "files/program_loader.h"
#include "window/indent_delegate.h"
#include "window/untMain.h"

namespace tavik {

void TfrmMain::TogglePicker() {
  QWidget* lists[] = {dirList, drvBox, fileBox, lstProgs};
  QWidget* buttons[] = {imgBtnAdd, imgBtnDel, imgBtnEdit, imgBtnOk, imgBtnDelAll};
  if (!S->PickerShown) {
    S->PickerShown = 1;
    DrawScene();
    for (QWidget* w : lists) w->show();
    for (QWidget* w : buttons) w->show();
  } else {
    for (QWidget* w : lists) w->hide();
    S->PickerShown = 0;
    DrawScene();
    for (QWidget* w : buttons) w->hide();
  }
}

// The mounted file systems, the root first.
void TfrmMain::FillDriveList() {
  drvBox->clear();
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) roots << volume.rootPath();
  }
  roots.removeDuplicates();
  std::stable_sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
    return (a == QDir::rootPath()) > (b == QDir::rootPath());
  });
  if (roots.isEmpty()) roots << QDir::rootPath();
  drvBox->addItems(roots);
}

void TfrmMain::drvBoxChange() {
  const QString root = drvBox->currentText();
  if (!root.isEmpty()) SetPickerDirectory(root);
}

// The directory list shows the way down from the volume's root to the
// current directory, then the directories inside it; activating any entry
// goes there.
void TfrmMain::SetPickerDirectory(const QString& Path) {
  const QDir dir(Path);
  if (!dir.exists()) return;
  CurrentDirectory = dir.absolutePath();

  // The volume the directory lies on is the one the drive list shows.
  const QString root = QStorageInfo(CurrentDirectory).rootPath();
  if (const int at = drvBox->findText(root); at >= 0) drvBox->setCurrentIndex(at);

  dirList->clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QStringList way;
  for (QDir up(CurrentDirectory);; ) {
    way.prepend(up.absolutePath());
    if (up.isRoot() || up.absolutePath() == root || !up.cdUp()) break;
  }
  int depth = 0;
  for (const QString& step : way) {
    const QString name = depth == 0 ? step : QFileInfo(step).fileName();
    auto* item = new QListWidgetItem(open, name, dirList);
    item->setData(Qt::UserRole, step);
    item->setData(TIndentDelegate::DepthRole, depth);
    ++depth;
  }
  dirList->setCurrentRow(dirList->count() - 1);
  const QFileInfoList inside =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& sub : inside) {
    auto* item = new QListWidgetItem(closed, sub.fileName(), dirList);
    item->setData(Qt::UserRole, sub.absoluteFilePath());
    item->setData(TIndentDelegate::DepthRole, depth);
  }
  dirListChange();
}

// The file list shows the directory's program files.
void TfrmMain::dirListChange() {
  fileBox->clear();
  const QDir dir(CurrentDirectory);
  fileBox->addItems(
      dir.entryList({QStringLiteral("*.prg")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

QString TfrmMain::SelectedFilePath() const {
  const QListWidgetItem* item = fileBox->currentItem();
  if (!item || !item->isSelected()) return {};
  return QDir(CurrentDirectory).filePath(item->text());
}

void TfrmMain::imgBtnAddClick() {
  if (S->PathCount >= kMaxPrograms) return;
  const QString path = SelectedFilePath();
  if (path.isEmpty()) return;  // no file selected: nothing to add
  lstProgs->addItem(QFileInfo(path).fileName());
  ++S->PathCount;
  S->ProgramPaths[S->PathCount] = QFile::encodeName(path).toStdString();
}

void TfrmMain::fileBoxDblClick() { imgBtnAddClick(); }

void TfrmMain::imgBtnDelClick() {
  const QListWidgetItem* item = lstProgs->currentItem();
  if (!item || !item->isSelected()) return;
  const int i = lstProgs->row(item) + 1;
  delete lstProgs->takeItem(i - 1);
  lstProgs->clearSelection();  // one entry per click: the next one is not chosen for removal
  for (int j = i + 1; j <= S->PathCount; ++j) S->ProgramPaths[j - 1] = S->ProgramPaths[j];
  --S->PathCount;
}

// By the list that has the keyboard focus; the picture buttons never take it.
void TfrmMain::imgBtnEditClick() {
  if (fileBox->hasFocus()) {
    if (const QString path = SelectedFilePath(); !path.isEmpty()) OpenInEditor(path);
    return;
  }
  if (lstProgs->hasFocus()) {
    const QListWidgetItem* item = lstProgs->currentItem();
    if (!item || !item->isSelected()) return;
    OpenInEditor(QFile::decodeName(S->ProgramPaths[lstProgs->row(item) + 1].c_str()));
  }
}

// Loads every chosen file in order; program n gets colour n. A file that
// cannot be read stops the loading with an error box and the panel stays.
void TfrmMain::imgBtnOkClick() {
  S->ProgramCount = 0;
  for (int n = 1; n <= S->PathCount; ++n) LoadProgram(*S, S->ProgramPaths[n]);
  TogglePicker();
}

void TfrmMain::imgBtnDelAllClick() { ResetGame(); }

}  // namespace tavik
