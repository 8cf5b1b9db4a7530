// The program picker: a volume, a directory and its program files on the
// left, the chosen programs on the right, and five picture buttons between.
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QStyle>

#include "core/name_text.h"
#include "view/texts.h"
#include "files/program_loader.h"
#include "files/source_assembler.h"
#include "window/drives.h"
#include "window/list_row_delegate.h"
#include "window/program_files.h"
#include "window/untMain.h"

namespace tavik {

void TfrmMain::TogglePicker() {
  QWidget* lists[] = {dirList, drvBox, fileBox, lstProgs};
  QWidget* buttons[] = {imgBtnAdd, imgBtnDel, imgBtnEdit, imgBtnOk, imgBtnDelAll};
  if (!W.PickerShown) {
    // The folder may have changed since the panel was last open (a file
    // edited, saved under a new name, deleted).
    RefreshPicker();
    W.PickerShown = 1;
    DrawScene();
    for (QWidget* w : lists) w->show();
    for (QWidget* w : buttons) w->show();
  } else {
    for (QWidget* w : lists) w->hide();
    W.PickerShown = 0;
    DrawScene();
    for (QWidget* w : buttons) w->hide();
  }
}

// The drives a player would name, and the one the lists are on.
void TfrmMain::FillDriveList() {
  const QStringList drives = DriveList(MountedVolumes(), QDir::homePath(), CurrentDirectory);
  QStringList shown;
  for (int i = 0; i < drvBox->count(); ++i) shown << drvBox->itemText(i);
  if (shown != drives) {
    drvBox->clear();
    drvBox->addItems(drives);
  }
  drvBox->setCurrentIndex(drvBox->findText(DriveOf(drives, CurrentDirectory)));
}

void TfrmMain::drvBoxChange() {
  const QString root = drvBox->currentText();
  if (!root.isEmpty()) SetPickerDirectory(root);
}

// The directory list shows the way down from the drive to the current
// directory, then the directories inside it; activating any entry goes
// there.
void TfrmMain::SetPickerDirectory(const QString& Path) {
  const QDir dir(Path);
  if (!dir.exists()) return;
  CurrentDirectory = dir.absolutePath();
  if (!FolderWatcher.directories().isEmpty()) FolderWatcher.removePaths(FolderWatcher.directories());
  FolderWatcher.addPath(CurrentDirectory);
  FillDriveList();
  FillDirList(CurrentDirectory);
  dirListChange();
}

void TfrmMain::RefreshPicker() {
  // A directory that is gone leaves the lists in the nearest one above it.
  QString existing = CurrentDirectory;
  while (!QFileInfo(existing).isDir() && existing != QDir::rootPath()) {
    existing = QFileInfo(existing).path();
  }
  if (existing != CurrentDirectory) {
    SetPickerDirectory(existing);
    return;
  }
  const QListWidgetItem* dirItem = dirList->currentItem();
  const QString dirSelected = dirItem ? dirItem->data(Qt::UserRole).toString() : QString();
  const QListWidgetItem* fileItem = fileBox->currentItem();
  const QByteArray fileSelected =
      fileItem && fileItem->isSelected() ? fileItem->data(Qt::UserRole).toByteArray() : QByteArray();
  FillDriveList();
  FillDirList(dirSelected);
  FillFileList(fileSelected);
  // A watch lost on the way (the directory replaced, the system's limit
  // reached) is taken up again.
  if (!FolderWatcher.directories().contains(CurrentDirectory)) FolderWatcher.addPath(CurrentDirectory);
}

void TfrmMain::FillDirList(const QString& Selected) {
  const int scroll = dirList->verticalScrollBar()->value();
  dirList->clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QString drive = drvBox->currentText();
  QStringList way;
  for (QDir up(CurrentDirectory);;) {
    way.prepend(up.absolutePath());
    if (up.isRoot() || up.absolutePath() == drive || !up.cdUp()) break;
  }
  int depth = 0;
  auto add = [this](const QIcon& icon, const QString& name, const QString& path, int itemDepth) {
    auto* item = new QListWidgetItem(icon, name, dirList);
    item->setData(Qt::UserRole, path);
    item->setData(TListRowDelegate::DepthRole, itemDepth);
    return item;
  };
  for (const QString& step : way) {
    add(open, depth == 0 ? step : QFileInfo(step).fileName(), step, depth);
    ++depth;
  }
  dirList->setCurrentRow(dirList->count() - 1);
  const QFileInfoList inside = QDir(CurrentDirectory)
                                   .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& sub : inside) {
    QListWidgetItem* item = add(closed, sub.fileName(), sub.absoluteFilePath(), depth);
    if (sub.absoluteFilePath() == Selected) dirList->setCurrentItem(item);
  }
  dirList->verticalScrollBar()->setValue(scroll);
}

// The file list follows the directory, with nothing selected.
void TfrmMain::dirListChange() {
  FillFileList({});
  fileBox->scrollToTop();
}

// The file list shows the directory's program files, each item carrying the
// bytes of its name.
void TfrmMain::FillFileList(const QByteArray& Selected) {
  const int scroll = fileBox->verticalScrollBar()->value();
  fileBox->clear();
  for (const TProgramFile& file : ProgramFilesIn(CurrentDirectory)) {
    auto* item = new QListWidgetItem(file.Shown, fileBox);
    item->setData(Qt::UserRole, file.Name);
    if (!Selected.isEmpty() && file.Name == Selected) fileBox->setCurrentItem(item);
  }
  fileBox->verticalScrollBar()->setValue(scroll);
}

QByteArray TfrmMain::SelectedFilePath() const {
  const QListWidgetItem* item = fileBox->currentItem();
  if (!item || !item->isSelected()) return {};
  return FilePathBytes(CurrentDirectory, item->data(Qt::UserRole).toByteArray());
}

void TfrmMain::imgBtnAddClick() {
  const QByteArray path = SelectedFilePath();
  if (path.isEmpty()) return;  // no file selected: nothing to add
  AddChosen(fileBox->currentItem()->text(), path);
}

void TfrmMain::AddChosen(const QString& Shown, const QByteArray& Path) {
  if (W.PathCount >= kMaxPrograms) return;
  lstProgs->addItem(Shown);
  lstProgs->scrollToItem(lstProgs->item(lstProgs->count() - 1));  // the new entry in sight
  ++W.PathCount;
  W.ProgramPaths[W.PathCount] = Path.toStdString();
}

void TfrmMain::fileBoxDblClick() { imgBtnAddClick(); }

void TfrmMain::imgBtnDelClick() {
  const QListWidgetItem* item = lstProgs->currentItem();
  if (!item || !item->isSelected()) return;
  const int i = lstProgs->row(item) + 1;
  delete lstProgs->takeItem(i - 1);
  lstProgs->clearSelection();  // one entry per click: the next one is not chosen for removal
  for (int j = i + 1; j <= W.PathCount; ++j) W.ProgramPaths[j - 1] = W.ProgramPaths[j];
  --W.PathCount;
}

// A desktop with no application for program files says nothing by itself.
void TfrmMain::Edit(const QByteArray& Path) {
  if (!OpenInEditor(Path)) ShowError(this, TWindowTexts::NoEditor(QString::fromStdString(EscapeNonUtf8(Path.toStdString()))));
}

// By the list that has the keyboard focus; the picture buttons never take it.
void TfrmMain::imgBtnEditClick() {
  if (fileBox->hasFocus()) {
    if (const QByteArray path = SelectedFilePath(); !path.isEmpty()) Edit(path);
    return;
  }
  if (lstProgs->hasFocus()) {
    const QListWidgetItem* item = lstProgs->currentItem();
    if (!item || !item->isSelected()) return;
    Edit(QByteArray::fromStdString(W.ProgramPaths[lstProgs->row(item) + 1]));
  }
}

// Loads every chosen file in order; program n gets colour n, and shows no
// generation until it has played. A file that cannot be read stops the
// loading with an error box and the panel stays.
void TfrmMain::imgBtnOkClick() {
  S->ProgramCount = 0;
  for (int n = 1; n <= W.PathCount; ++n) {
    // A source is assembled as it loads, as from the command line.
    if (IsSourcePath(W.ProgramPaths[n])) LoadSource(*S, W.ProgramPaths[n]);
    else LoadProgram(*S, W.ProgramPaths[n]);
    S->Programs[n].MaxGeneration = 0;
  }
  TogglePicker();
}

void TfrmMain::imgBtnDelAllClick() { ResetGame(); }

// As a player would: the picker opens, the files are added in order, and
// accept loads them. A file that cannot be read shows its error box and
// leaves the panel open, as accept does. Relative paths are taken from the
// directory the game was started in, so the editor can open them too.
void TfrmMain::ChooseAndLoad(const QList<QByteArray>& Paths) {
  if (Paths.isEmpty()) return;
  if (!W.PickerShown) TogglePicker();
  for (const QByteArray& path : Paths) {
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    AddChosen(QString::fromStdString(DecodeName(name.toStdString())),
              path.startsWith('/') ? path : FilePathBytes(QDir::currentPath(), path));
  }
  Guard([this] { imgBtnOkClick(); });
}

}  // namespace tavik
