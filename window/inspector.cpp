#include "window/inspector.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "core/cycle.h"
#include "core/instruction_facts.h"
#include "core/name_text.h"
#include "view/canvas.h"
#include "view/texts.h"

namespace tavik {

namespace {

// Which operands an entry shows: those its instruction takes, and both for
// an entry that is no instruction, since nothing tells which were written.
int OperandsShown(TOpcode Op) { return Op == TOpcode::None ? 2 : OperandsOf(Op).Count(); }

QString Operand(std::int8_t Value, std::uint8_t IsReg) {
  return IsReg ? QStringLiteral("#%1").arg(int{Value}) : QString::number(int{Value});
}

// Where a literal jmp at Entry lands, wrapping in 8 bits as IP does; 0 for
// any other entry.
int JumpTarget(const TInstruction& E, int Entry) {
  if (E.Op.Opcode() != TOpcode::jmp || E.AIsReg) return 0;
  return tavik::JumpTarget(Entry, E.A);
}

// The cell one step from (X, Y) in direction Dir; nullopt past the edge.
std::optional<QPoint> FrontOf(int X, int Y, int Dir, int GridSize) {
  static constexpr int dx[] = {0, -1, 0, 1, 0}, dy[] = {0, 0, -1, 0, 1};
  if (Dir < 1 || Dir > 4) return std::nullopt;
  const QPoint at(X + dx[Dir], Y + dy[Dir]);
  if (at.x() < 1 || at.y() < 1 || at.x() > GridSize || at.y() > GridSize) return std::nullopt;
  return at;
}

// Highlights a register's value, or gives it back the window's colours.
void MarkChanged(QLabel* Label, bool Changed) {
  Label->setAutoFillBackground(Changed);
  Label->setBackgroundRole(Changed ? QPalette::Highlight : QPalette::Window);
  Label->setForegroundRole(Changed ? QPalette::HighlightedText : QPalette::WindowText);
}

}  // namespace

QString InstructionText(const TInstruction& Entry) {
  if (Entry.Op.Empty()) return {};
  const std::string_view op = Entry.Op.View();
  QString text = QString::fromStdString(DecodeName(op));
  const int operands = OperandsShown(Entry.Op.Opcode());
  if (operands >= 1) text += u' ' + Operand(Entry.A, Entry.AIsReg);
  if (operands == 2) text += u',' + Operand(Entry.B, Entry.BIsReg);
  return text;
}

TInspector::TInspector(const TGameState& State, const TSession& Shown, QWidget* Parent)
    : TToolWindow(Parent), Game(State), Session(Shown) {
  setWindowTitle(TWindowTexts::InspectorTitle());

  lblCell = new QLabel;
  lblFree = new QLabel;
  auto* cellRow = new QHBoxLayout;
  cellRow->addWidget(new QLabel(TWindowTexts::CellField()));
  cellRow->addWidget(lblCell);
  cellRow->addWidget(lblFree, 1);

  // Said when the machine followed is destroyed, with a way to its cell.
  // Their room is kept while they are hidden, so the window keeps its
  // height when its machine dies: two lines of news, and the button.
  lblLost = new QLabel;
  lblLost->setWordWrap(true);
  lblLost->setMinimumHeight(2 * lblLost->fontMetrics().lineSpacing());
  lblLost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnShowCell = new QPushButton(TWindowTexts::ShowItsCell());
  btnShowCell->setFocusPolicy(Qt::NoFocus);
  for (QWidget* news : {static_cast<QWidget*>(lblLost), static_cast<QWidget*>(btnShowCell)}) {
    QSizePolicy policy = news->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    news->setSizePolicy(policy);
    news->hide();
  }
  connect(btnShowCell, &QPushButton::clicked, this, [this] { MoveTo(X, Y); });

  Fields = new QWidget;
  auto* form = new QFormLayout(Fields);
  form->setContentsMargins(0, 0, 0, 0);
  lblColor = new QLabel;
  lblColor->setFixedSize(12, 12);
  lblColor->setAutoFillBackground(true);
  lblProgram = new QLabel;
  auto* programRow = new QHBoxLayout;
  programRow->addWidget(lblColor);
  programRow->addWidget(lblProgram, 1);
  form->addRow(TWindowTexts::ProgramField(), programRow);
  lblDir = new QLabel;
  lblIP = new QLabel;
  lblWait = new QLabel;
  lblGeneration = new QLabel;
  lblDid = new QLabel;
  lblFront = new QLabel;
  form->addRow(TWindowTexts::DirField(), lblDir);
  form->addRow(TWindowTexts::IpField(), lblIP);
  form->addRow(TWindowTexts::WaitField(), lblWait);
  form->addRow(TWindowTexts::GenerationField(), lblGeneration);
  form->addRow(TWindowTexts::DidField(), lblDid);
  form->addRow(TWindowTexts::FrontField(), lblFront);
  auto* registers = new QGridLayout;
  for (int r = 1; r <= 12; ++r) {
    const int row = (r - 1) / 4, column = 2 * ((r - 1) % 4);
    auto* name = new QLabel(QStringLiteral("#%1").arg(r));
    name->setForegroundRole(QPalette::PlaceholderText);
    lblRegs[r - 1] = new QLabel;
    lblRegs[r - 1]->setMinimumWidth(lblRegs[r - 1]->fontMetrics().horizontalAdvance(QStringLiteral("-128")) + 4);
    lblRegs[r - 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    registers->addWidget(name, row, column);
    registers->addWidget(lblRegs[r - 1], row, column + 1);
  }
  // Each value beside its name, however wide the window: the room to
  // spare goes past the last column.
  registers->setColumnStretch(8, 1);
  // Under their label, across the window, which keeps the window narrow.
  form->addRow(new QLabel(TWindowTexts::RegistersField()));
  form->addRow(registers);

  // The code in a fixed face, so the columns line up; a list to look at,
  // never to choose from, and never in the way of the arrow keys. Wide
  // enough for the longest entry, and tall enough for a loop or two.
  lstCode = new QListWidget;
  lstCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lstCode->setSelectionMode(QAbstractItemView::NoSelection);
  lstCode->setFocusPolicy(Qt::NoFocus);
  lstCode->setUniformItemSizes(true);
  lstCode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int entry = 1; entry <= 100; ++entry) lstCode->addItem(QString());
  const QFontMetrics code(lstCode->font());
  lstCode->setMinimumWidth(code.horizontalAdvance(QStringLiteral(">100  crt -128,-128  \u2192 255")) +
                           lstCode->verticalScrollBar()->sizeHint().width() + 2 * lstCode->frameWidth() + 8);
  lstCode->setMinimumHeight(8 * code.height());
  lstCode->setFixedHeight(14 * (code.height() + 2) + 2 * lstCode->frameWidth());
  form->addRow(new QLabel(TWindowTexts::CodeField()));
  form->addRow(lstCode);

  btnPopulation = new QPushButton(TWindowTexts::PopulationTitle());
  btnPopulation->setFocusPolicy(Qt::NoFocus);
  connect(btnPopulation, &QPushButton::clicked, this, [this] {
    if (OnPopulation) OnPopulation();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(cellRow);
  layout->addWidget(lblLost);
  layout->addWidget(btnShowCell, 0, Qt::AlignLeft);
  layout->addWidget(Fields, 1);
  layout->addWidget(btnPopulation, 0, Qt::AlignLeft);
}

void TInspector::ShowCell(int CellX, int CellY) {
  X = std::clamp(CellX, 1, int{Game.GridSize});
  Y = std::clamp(CellY, 1, int{Game.GridSize});
  Followed.reset();
  Destroyed = false;
  RegsBefore.reset();
  Follow();
}

// The player's own moves: the ring moves with them, also while paused.
void TInspector::MoveTo(int CellX, int CellY) {
  ShowCell(CellX, CellY);
  if (OnMoved) OnMoved();
}

void TInspector::BeforeStep() {
  if (Followed) {
    RegsBefore = Game.Arena.Regs(X, Y);
  } else {
    RegsBefore.reset();
  }
}

std::optional<QPoint> TInspector::Marked() const {
  if (!isVisible()) return std::nullopt;
  return QPoint(X, Y);
}

void TInspector::Follow(const TTurnLog* Log) {
  // Without a match (cleared, or a tournament over) no machine is left to
  // follow, and none was destroyed: the cell is shown as it is.
  if (!Session.Running) {
    Followed.reset();
    Destroyed = false;
    RegsBefore.reset();
    ShowFields(nullptr);
    return;
  }
  if (Destroyed) return;  // the last state stays, as it was when it went
  // A smaller arena leaves the cell inside it.
  X = std::clamp(X, 1, int{Game.GridSize});
  Y = std::clamp(Y, 1, int{Game.GridSize});
  if (Followed) {
    // A machine moves at most one cell a cycle, and only straight ahead.
    auto holds = [this](QPoint at) {
      const TCell& c = Game.Arena(at.x(), at.y());
      return !c.Free && c.Machine == *Followed;
    };
    if (!holds({X, Y})) {
      const std::optional<QPoint> ahead = FrontOf(X, Y, FollowedDir, Game.GridSize);
      if (ahead && holds(*ahead)) {
        X = ahead->x();
        Y = ahead->y();
      } else {
        Lose(Log);
        return;
      }
    }
  } else if (!Game.Arena(X, Y).Free && Session.Running) {
    Followed = Game.Arena(X, Y).Machine;  // a machine has come to the cell shown
    RegsBefore.reset();
  }
  ShowFields(Log);
}

void TInspector::Lose(const TTurnLog* Log) {
  // It died where it stood, or one step on, having moved there first in
  // this cycle: a freed cell keeps the number of the machine that left it
  // until another machine comes.
  QPoint died(X, Y);
  const std::optional<QPoint> ahead = FrontOf(X, Y, FollowedDir, Game.GridSize);
  if (ahead && Log) {
    const TTurnLog::TEntry& there = Log->At(ahead->x(), ahead->y());
    if (Game.Arena(ahead->x(), ahead->y()).Machine == *Followed && there.Did == TTurnLog::EDid::Executed &&
        there.Op == TOpcode::mov)
      died = *ahead;
  }
  X = died.x();
  Y = died.y();
  // The killer faces the cell and executed kll in this cycle.
  int killer = 0;
  if (Log) {
    for (int dir = 1; dir <= 4 && killer == 0; ++dir) {
      const std::optional<QPoint> from = FrontOf(X, Y, dir, Game.GridSize);
      if (!from) continue;
      const TTurnLog::TEntry& did = Log->At(from->x(), from->y());
      const TCell& c = Game.Arena(from->x(), from->y());
      if (did.Did == TTurnLog::EDid::Executed && did.Op == TOpcode::kll && c.Dir == OppositeDir(dir)) killer = c.Owner;
    }
  }
  // Its last state, as the cell still holds it, dimmed under the news.
  Followed.reset();
  RegsBefore.reset();
  Destroyed = true;
  ShowFields(Log);
  lblLost->setText(killer > 0 && killer <= Game.ProgramCount
                       ? TWindowTexts::DestroyedBy(Game.CycleCount, ProgramText(killer, Game.Programs[killer].Name))
                       : TWindowTexts::Destroyed(Game.CycleCount));
  lblLost->show();
  btnShowCell->show();
  Fields->setEnabled(false);
}

QString TInspector::ProgramText(int Slot, const TName& Name) const {
  return QStringLiteral("%1: %2").arg(QString::number(Slot), ProgramNameText(Name));
}

void TInspector::ShowFields(const TTurnLog* Log) {
  const TCell& cell = Game.Arena(X, Y);
  const TRegs& regs = Game.Arena.Regs(X, Y);
  lblLost->hide();
  btnShowCell->hide();
  if (Followed) FollowedDir = cell.Dir;

  lblCell->setText(QStringLiteral("%1, %2").arg(X).arg(Y));
  lblFree->setText(cell.Free ? TWindowTexts::FreeCell() : QString());
  Fields->setEnabled(!cell.Free);
  // A free cell holds no machine: what the last one there left behind is
  // no one's program, direction, registers or code. A machine destroyed
  // keeps its last state under the news instead.
  if (cell.Free && !Destroyed) {
    ShowNoMachine();
    return;
  }
  if (cell.Owner == 0) {
    lblProgram->setText(QStringLiteral("-"));  // no machine was ever here
    lblColor->setBackgroundRole(QPalette::Window);
  } else {
    // A machine made by crt carries its program's colour but not its name.
    lblProgram->setText(ProgramText(cell.Owner, cell.Owner <= Game.ProgramCount ? Game.Programs[cell.Owner].Name
                                                                                   : Game.Arena.Name(X, Y)));
    const QColor color = QColor::fromRgb(ToQRgb(Game.Arena.Color(X, Y)));
    if (lblColor->palette().color(QPalette::Base) != color) {
      QPalette palette = lblColor->palette();
      palette.setColor(QPalette::Base, color);
      lblColor->setPalette(palette);
    }
    lblColor->setBackgroundRole(QPalette::Base);
  }
  const QString dirName = TWindowTexts::DirName(cell.Dir);
  lblDir->setText(dirName.isEmpty() ? QString::number(cell.Dir)
                                    : QStringLiteral("%1 (%2)").arg(QString::number(cell.Dir), dirName));
  lblIP->setText(QString::number(cell.IP));
  lblWait->setText(QString::number(cell.Wait));
  lblGeneration->setText(QString::number(cell.Generation));
  // What the machine did; a free cell has no machine to have done anything.
  const bool machine = !cell.Free || Destroyed;
  lblDid->setText(Log && machine ? TWindowTexts::DidText(DidName(Log->At(X, Y))) : QStringLiteral("-"));
  if (const std::optional<QPoint> ahead = FrontOf(X, Y, cell.Dir, Game.GridSize)) {
    const TCell& there = Game.Arena(ahead->x(), ahead->y());
    const QString what = there.Free ? TWindowTexts::FreeCell()
                                    : ProgramText(there.Owner, there.Owner <= Game.ProgramCount
                                                                   ? Game.Programs[there.Owner].Name
                                                                   : Game.Arena.Name(ahead->x(), ahead->y()));
    lblFront->setText(QStringLiteral("%1, %2: %3").arg(ahead->x()).arg(ahead->y()).arg(what));
  } else {
    lblFront->setText(TWindowTexts::ArenaEdge());
  }
  for (int r = 1; r <= 12; ++r) {
    lblRegs[r - 1]->setText(QString::number(int{regs[r]}));
    MarkChanged(lblRegs[r - 1], Followed && RegsBefore && (*RegsBefore)[r] != regs[r]);
  }
  ShowCode(Game.Arena.Code(X, Y), cell.Free ? 0 : cell.IP);
}

void TInspector::ShowNoMachine() {
  const QString none = QStringLiteral("-");
  lblProgram->setText(none);
  lblColor->setBackgroundRole(QPalette::Window);
  for (QLabel* label : {lblDir, lblIP, lblWait, lblGeneration, lblDid, lblFront}) label->setText(none);
  for (QLabel* reg : lblRegs) {
    reg->setText(none);
    MarkChanged(reg, false);
  }
  static const TCode kNoCode{};
  ShowCode(kNoCode, 0);
}

// Rewrites the rows only when the code or IP has changed since they were
// written. IP 0 marks no entry: that of a free cell, or one outside the code.
void TInspector::ShowCode(const TCode& Code, int IP) {
  if (IP == ShownIP && std::memcmp(&ShownCode, &Code, sizeof ShownCode) == 0) return;
  ShownCode = Code;
  ShownIP = IP;
  const int landing = IP >= 1 && IP <= 100 ? JumpTarget(Code[IP], IP) : 0;
  const QPalette& colors = lstCode->palette();
  QFont bold = lstCode->font();
  bold.setBold(true);
  for (int entry = 1; entry <= 100; ++entry) {
    const TInstruction& e = Code[entry];
    QListWidgetItem* item = lstCode->item(entry - 1);
    // ">" at IP, "*" where the jmp at IP lands.
    const QChar mark = entry == IP ? u'>' : entry == landing ? u'*' : u' ';
    QString text = QStringLiteral("%1%2  %3").arg(mark).arg(entry, 3).arg(InstructionText(e));
    if (const int target = JumpTarget(e, entry)) text += QStringLiteral("  \u2192 %1").arg(target);
    item->setText(text);
    item->setFont(entry == landing ? bold : lstCode->font());
    // The list's own colours otherwise, which it dims with the rest of a
    // free cell.
    if (entry == IP) {
      item->setBackground(colors.brush(QPalette::Highlight));
      item->setForeground(colors.brush(QPalette::HighlightedText));
    } else {
      item->setData(Qt::BackgroundRole, QVariant());
      if (e.Op.Empty()) {
        item->setForeground(colors.brush(QPalette::Disabled, QPalette::Text));
      } else {
        item->setData(Qt::ForegroundRole, QVariant());
      }
    }
  }
  if (IP >= 1 && IP <= 100) lstCode->scrollToItem(lstCode->item(IP - 1));
}

void TInspector::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Left:
      MoveTo(X - 1, Y);
      break;
    case Qt::Key_Right:
      MoveTo(X + 1, Y);
      break;
    case Qt::Key_Up:
      MoveTo(X, Y - 1);
      break;
    case Qt::Key_Down:
      MoveTo(X, Y + 1);
      break;
    default:
      TToolWindow::keyPressEvent(Event);
  }
}

}  // namespace tavik
