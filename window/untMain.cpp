#include "window/untMain.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "core/cycle.h"
#include "core/name_text.h"
#include "files/file_error.h"
#include "files/settings_loader.h"
#include "view/scene_pictures.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window/list_row_delegate.h"
#include "window/population_window.h"
#include "window/records_load.h"
#include "window/tool_window.h"

namespace tavik {

namespace {

// The layout was drawn for a window with a 3-pixel border and a 23-pixel
// caption; its outer size places the bottom line and the result box. Desktops
// decorate windows as they please (a bare X server not at all, some with
// 40-pixel title bars), so the picture is laid out for the classic frame.
constexpr int kFrameBorder = 3, kCaptionHeight = 23;
constexpr int kOuterWidth = TfrmMain::kClientWidth + 2 * kFrameBorder;
constexpr int kOuterHeight = TfrmMain::kClientHeight + kCaptionHeight + 2 * kFrameBorder;

constexpr QRgb kSkyBlue = qRgb(166, 202, 240);

// The list controls of the picker share their look: black text on sky blue,
// the base colour of the lists and of the drive list's field.
void StyleList(QWidget* List) {
  QPalette palette = List->palette();
  palette.setColor(QPalette::Base, QColor::fromRgb(kSkyBlue));
  palette.setColor(QPalette::Text, Qt::black);
  List->setPalette(palette);
  List->hide();
}

// A flat list with rows of a fixed height.
void StyleFlatList(QListWidget* List, int RowHeight) {
  StyleList(List);
  List->setFrameStyle(QFrame::Box | QFrame::Plain);
  List->setItemDelegate(new TListRowDelegate(RowHeight, List));
  List->setUniformItemSizes(true);
  // Long names are cut short with an ellipsis, as the lists always did.
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Like the timers the game was written for: enabling a running timer does
// not restart its period.
void EnableTimer(QTimer& Timer, bool Enabled) {
  if (Enabled == Timer.isActive()) return;
  if (Enabled) {
    Timer.start();
  } else {
    Timer.stop();
  }
}

}  // namespace

TfrmMain::TfrmMain(TErrorBox ErrorBox, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      TurnLog(std::make_unique<TTurnLog>()),
      S(std::make_unique<TGameState>()),
      ShowError(std::move(ErrorBox)) {
  setWindowTitle(QStringLiteral("Tavik"));
  setFixedSize(kClientWidth, kClientHeight);
  // Every paint covers the whole client area from the back buffer, so the
  // background is never erased first and nothing flickers.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  QFont font = SceneFont();
  setFont(font);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QRect(0, 0, kOuterWidth, kOuterHeight).center());
  }
  TScenePictures pictures = TScenePictures::Load();
  CreateControls(pictures);
  FormCreate(std::move(pictures));
}

// The windows that watch the game read it: they go before it does.
TfrmMain::~TfrmMain() {
  if (Inspector) Inspector->OnHidden = nullptr;  // nothing left to redraw
  delete Inspector;
  delete PopulationWindow;
  delete HelpWindow;
}

void TfrmMain::StandardErrorBox(QWidget* Parent, const QString& Message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Tavik"), Message, QMessageBox::Ok, Parent);
  box.button(QMessageBox::Ok)->setText(TWindowTexts::OkButton());  // in the language shown
  box.exec();
}

// The desktop's own application for the file, started without a shell: the
// path travels as a file URL, whatever blanks, quotes or dashes it holds.
// The URL is built from the path's bytes, so a name that is no UTF-8 (a
// Windows-1251 one, say) still names its own file.
bool TfrmMain::DesktopEditor(const QByteArray& Path) {
  return QDesktopServices::openUrl(
      QUrl::fromEncoded("file://" + Path.toPercentEncoding("/"), QUrl::StrictMode));
}

void TfrmMain::CreateControls(const TScenePictures& Pictures) {
  // Every control is found by its name, as a test or an accessibility tool
  // finds it (findChild), not through the window's members.
  cboGameType = new QComboBox(this);
  cboGameType->setObjectName(QStringLiteral("cboGameType"));
  cboGameType->addItems({TWindowTexts::SmallArena(), TWindowTexts::LargeArena()});
  cboGameType->setGeometry(208, 445, 89, 21);
  // The game's keys reach the window also while the list has the keyboard.
  cboGameType->installEventFilter(this);
  // Only a choice of the player's runs the handler, never one made from code.
  connect(cboGameType, &QComboBox::activated, this, [this] { Guard([this] { cboGameTypeChange(); }); });

  dirList = new QListWidget(this);
  dirList->setObjectName(QStringLiteral("dirList"));
  dirList->setGeometry(112, 80, 137, 201);
  StyleFlatList(dirList, 16);
  connect(dirList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    Guard([this, item] { SetPickerDirectory(item->data(Qt::UserRole).toString()); });
  });

  // A drive is chosen, never typed. Its field is a read-only edit, which
  // shows the lists' colour (a plain drop-down list paints a shaded button
  // face instead), and a click on it opens the list as on any drop-down.
  drvBox = new QComboBox(this);
  drvBox->setObjectName(QStringLiteral("drvBox"));
  drvBox->setGeometry(112, 48, 137, 19);
  drvBox->setEditable(true);
  drvBox->setInsertPolicy(QComboBox::NoInsert);
  drvBox->lineEdit()->setReadOnly(true);
  drvBox->lineEdit()->setCursor(Qt::ArrowCursor);
  drvBox->lineEdit()->installEventFilter(this);
  StyleList(drvBox);
  connect(drvBox, &QComboBox::activated, this, [this] { Guard([this] { drvBoxChange(); }); });

  fileBox = new QListWidget(this);
  fileBox->setObjectName(QStringLiteral("fileBox"));
  fileBox->setGeometry(264, 48, 137, 233);
  StyleFlatList(fileBox, 13);
  // A double click anywhere in the list adds the selected file, also on the
  // empty space below the names; and a press there leaves the selection as
  // it is. Both are taken before the list sees them.
  fileBox->viewport()->installEventFilter(this);

  lstProgs = new QListWidget(this);
  lstProgs->setObjectName(QStringLiteral("lstProgs"));
  lstProgs->setGeometry(464, 48, 137, 233);
  StyleFlatList(lstProgs, 13);

  auto pictureButton = [this](const QImage& picture, QPoint at, void (TfrmMain::*click)(), const char* name) {
    auto* button = new TPictureButton(picture, this);
    button->setObjectName(QString::fromLatin1(name));
    button->move(at);
    button->hide();
    button->OnClick = [this, click] { Guard([this, click] { (this->*click)(); }); };
    return button;
  };
  imgBtnAdd = pictureButton(Pictures.BtnAdd, {416, 56}, &TfrmMain::imgBtnAddClick, "imgBtnAdd");
  imgBtnDel = pictureButton(Pictures.BtnDel, {416, 96}, &TfrmMain::imgBtnDelClick, "imgBtnDel");
  imgBtnEdit = pictureButton(Pictures.BtnEdit, {416, 136}, &TfrmMain::imgBtnEditClick, "imgBtnEdit");
  imgBtnOk = pictureButton(Pictures.BtnOk, {416, 176}, &TfrmMain::imgBtnOkClick, "imgBtnOk");
  imgBtnDelAll = pictureButton(Pictures.BtnDelAll, {416, 216}, &TfrmMain::imgBtnDelAllClick, "imgBtnDelAll");
  imgBtnAdd->setToolTip(TWindowTexts::AddTip());
  imgBtnDel->setToolTip(TWindowTexts::DelTip());
  imgBtnEdit->setToolTip(TWindowTexts::EditTip());
  imgBtnOk->setToolTip(TWindowTexts::OkTip());
  imgBtnDelAll->setToolTip(TWindowTexts::DelAllTip());

  connect(&FolderWatcher, &QFileSystemWatcher::directoryChanged, this,
          [this] { Guard([this] { RefreshPicker(); }); });

  // The timers and the picker's watcher are the window's children by name,
  // as its controls are, so a tool outside the window finds them the same way.
  tmrMain.setObjectName(QStringLiteral("tmrMain"));
  tmrTime.setObjectName(QStringLiteral("tmrTime"));
  FolderWatcher.setObjectName(QStringLiteral("FolderWatcher"));
  tmrMain.setInterval(200);
  tmrTime.setInterval(1000);
  connect(&tmrMain, &QTimer::timeout, this, [this] { Guard([this] { tmrMainTimer(); }); });
  connect(&tmrTime, &QTimer::timeout, this, [this] { Guard([this] { tmrTimeTimer(); }); });
}

void TfrmMain::FormCreate(TScenePictures Pictures) {
  // Flags, counts, an empty arena, the palette, the large arena, delays 0.
  ApplyStartupDefaults(*S);
  W = TSession{};
  SelectLook(W, S->GridSize);
  BufferWidth = kOuterWidth;
  BufferHeight = kOuterHeight;
  BackBuffer = QImage(BufferWidth, BufferHeight, QImage::Format_RGB32);
  BackBuffer.fill(Qt::black);
  cboGameType->setCurrentIndex(1);
  OpenButtonRect = {16, 432, 48, 464};
  ClearButtonRect = {64, 432, 96, 464};
  StartButtonRect = {112, 432, 144, 464};
  TournamentButtonRect = {160, 432, 192, 464};
  Speed1ButtonRect = {160, 432, 192, 464};
  Speed2ButtonRect = {208, 432, 240, 464};
  PauseButtonRect = {256, 432, 288, 464};

  const TSceneLayout layout{OpenButtonRect,  ClearButtonRect,      StartButtonRect,
                            TournamentButtonRect, Speed1ButtonRect, Speed2ButtonRect,
                            PauseButtonRect, imgBtnAdd->pos(),     imgBtnDel->pos(),
                            imgBtnEdit->pos(), imgBtnOk->pos(),    imgBtnDelAll->pos(),
                            BufferWidth,     BufferHeight};
  Renderer = std::make_unique<TSceneRenderer>(BackBuffer, std::move(Pictures), layout);

  // The picker starts where the game was started from, and on that volume.
  SetPickerDirectory(QDir::currentPath());

  Guard([this] { LoadSettings(*S); });

  for (QWidget* control : std::initializer_list<QWidget*>{cboGameType, drvBox, dirList, fileBox, lstProgs, imgBtnAdd,
                                                          imgBtnDel, imgBtnEdit, imgBtnOk, imgBtnDelAll})
    Zoomer.Track(control);
  SetZoom(TZoom::ForScreen(this));
}

void TfrmMain::Guard(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const TFileError& error) {
    // A path that is no UTF-8 is shown with its odd bytes as \xHH, as
    // tavik-cli shows it, not as replacement characters.
    ShowError(this, QStringLiteral("%1\n%2").arg(TWindowTexts::SystemMessage(QString::fromLocal8Bit(error.what())),
                                                 QString::fromStdString(EscapeNonUtf8(error.Path()))));
  } catch (const std::exception& error) {
    ShowError(this, TWindowTexts::SystemMessage(QString::fromLocal8Bit(error.what())));
  }
}

// The cell the inspector shows is ringed while the inspector is open.
void TfrmMain::RenderScene() {
  Renderer->Draw(*S, W, Height(), Inspector ? Inspector->Marked() : std::nullopt);
}

// The whole picture is built in the back buffer, then copied at once. The
// inspector finds its machine first, so the ring is drawn where it is now.
void TfrmMain::DrawScene() {
  if (Inspector && Inspector->isVisible()) Inspector->Follow(TurnLogValid ? TurnLog.get() : nullptr);
  RenderScene();
  CopyingBuffer = true;
  repaint();
  CopyingBuffer = false;
  UpdateTitle();
}

void TfrmMain::UpdateTitle() {
  QString title = QStringLiteral("Tavik");
  if (W.Running && LastSeed) {
    if (W.ResultShown) {
      title = TWindowTexts::TitleOver(S->CycleCount, *LastSeed);
    } else if (tmrMain.isActive()) {
      title = TWindowTexts::TitleRunning(S->CycleCount, *LastSeed);
    } else {
      title = TWindowTexts::TitlePaused(S->CycleCount, *LastSeed);
    }
  } else if (TournamentCycles && LastSeed) {
    title = TWindowTexts::TitleTournament(*TournamentCycles, *LastSeed);
  } else if (ReplaySeed) {
    title = TWindowTexts::TitleNextSeed(*ReplaySeed);
  }
  if (windowTitle() != title) setWindowTitle(title);
}

// At a zoom, each pixel of the picture is a square of pixels: scaled
// without smoothing.
void TfrmMain::paintEvent(QPaintEvent*) {
  if (!CopyingBuffer) RenderScene();
  QPainter painter(this);
  painter.scale(Zoom(), Zoom());
  painter.drawImage(0, 0, BackBuffer);
}

void TfrmMain::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Zoomer.ToPicture(Event->position().toPoint());
  Guard([&] {
    // A press that dismisses a result box does nothing else.
    if (!W.ResultShown) ArenaMouseDown(at.x(), at.y());
    FormMouseDown(Event->button(), at.x(), at.y());
  });
}

void TfrmMain::keyPressEvent(QKeyEvent* Event) {
  bool used = false;
  Guard([&] { used = FormKeyDown(Event->key(), Event->modifiers()); });
  if (!used) QWidget::keyPressEvent(Event);
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  // The arena-size list keeps its arrows; the game's keys are the game's.
  if (Watched == cboGameType && type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return false;
    bool used = false;
    Guard([&] { used = FormKeyDown(key->key(), key->modifiers()); });
    return used;
  }
  if (fileBox && Watched == fileBox->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    if (type == QEvent::MouseButtonDblClick) Guard([this] { fileBoxDblClick(); });
    // Below the names the list would take the press as a choice of nothing.
    const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
    return fileBox->itemAt(at) == nullptr;
  }
  // A click on the drive list's field opens the list. It opens as the
  // button comes up: opened at the press, the list would take that release
  // as a choice and close at once.
  if (drvBox && Watched == drvBox->lineEdit() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
       type == QEvent::MouseButtonDblClick)) {
    if (type == QEvent::MouseButtonRelease) drvBox->showPopup();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Each cycle notes what every machine did, for the inspector; the game is
// the same, turn for turn, as without the notes.
void TfrmMain::tmrMainTimer() {
  if (FastestSpeed) {
    RunFastestFrame();
    return;
  }
  if (Inspector && Inspector->isVisible()) Inspector->BeforeStep();
  StepCycle();
  // A recorded round that ended in a draw at its run's limit ends so here.
  if (MatchCycleLimit && S->CycleCount >= *MatchCycleLimit && !W.ResultShown && !W.ResultAcknowledged) {
    S->IsDraw = 1;
    S->Winner = 0;
    W.ResultShown = 1;
    SetCycleTimer(false);
    DrawScene();
  }
  Population.Record(*S);
  if (PopulationWindow && PopulationWindow->isVisible()) PopulationWindow->update();
}

void TfrmMain::StepCycle() {
  TurnLogValid = true;  // filled before the cycle's redraw asks for it
  const TCycleOutcome outcome = StepCycleLogged(*S, *TurnLog);
  if (outcome.Won() && !W.ResultAcknowledged) {
    S->Winner = outcome.Winner;
    W.ResultShown = 1;
    SetCycleTimer(false);  // the seconds go on while the result shows
  }
  DrawScene();
}

void TfrmMain::tmrTimeTimer() { ++W.ElapsedSeconds; }

void TfrmMain::SetCycleTimer(bool Enabled) { EnableTimer(tmrMain, Enabled); }

bool TfrmMain::CycleTimerEnabled() const { return tmrMain.isActive(); }

void TfrmMain::SetSecondsTimer(bool Enabled) { EnableTimer(tmrTime, Enabled); }

void TfrmMain::SetArenaSizeListVisible(bool Visible) {
  cboGameType->setVisible(Visible);
  // A hidden list would keep the keyboard and swallow the match's keys; with
  // no other control shown during a match, the window takes them.
  if (!Visible && focusWidget() == cboGameType) setFocus();
}

std::uint64_t TfrmMain::MatchSeed() {
  if (ReplaySeed) {
    LastSeed = *ReplaySeed;
    ReplaySeed.reset();
    MatchCycleLimit = ReplayCycleLimit;
  } else {
    LastSeed = FixedSeed ? *FixedSeed : ClockSeed();
    MatchCycleLimit.reset();
  }
  ReplayCycleLimit.reset();
  return *LastSeed;
}

}  // namespace tavik
