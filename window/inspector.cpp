#include "window/inspector.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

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

TInspector::TInspector(const TGameState& State, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), Game(State) {
  setAttribute(Qt::WA_WindowPropagation);  // the main window's face
  setWindowTitle(TWindowTexts::InspectorTitle());
  // The window itself takes the keys: arrows move to the next cell.
  setFocusPolicy(Qt::StrongFocus);

  lblCell = new QLabel;
  lblFree = new QLabel;
  auto* cellRow = new QHBoxLayout;
  cellRow->addWidget(new QLabel(TWindowTexts::CellField()));
  cellRow->addWidget(lblCell);
  cellRow->addWidget(lblFree, 1);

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
  form->addRow(TWindowTexts::DirField(), lblDir);
  form->addRow(TWindowTexts::IpField(), lblIP);
  form->addRow(TWindowTexts::WaitField(), lblWait);
  form->addRow(TWindowTexts::GenerationField(), lblGeneration);
  auto* registers = new QGridLayout;
  for (int r = 1; r <= 12; ++r) {
    const int row = (r - 1) / 4, column = 2 * ((r - 1) % 4);
    auto* name = new QLabel(QStringLiteral("#%1").arg(r));
    name->setForegroundRole(QPalette::PlaceholderText);
    lblRegs[r - 1] = new QLabel;
    lblRegs[r - 1]->setMinimumWidth(lblRegs[r - 1]->fontMetrics().horizontalAdvance(QStringLiteral("-128")));
    registers->addWidget(name, row, column);
    registers->addWidget(lblRegs[r - 1], row, column + 1);
  }
  form->addRow(TWindowTexts::RegistersField(), registers);

  // The code in a fixed face, so the columns line up; a list to look at,
  // never to choose from, and never in the way of the arrow keys.
  lstCode = new QListWidget;
  lstCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lstCode->setSelectionMode(QAbstractItemView::NoSelection);
  lstCode->setFocusPolicy(Qt::NoFocus);
  lstCode->setUniformItemSizes(true);
  for (int entry = 1; entry <= 100; ++entry) lstCode->addItem(QString());
  form->addRow(new QLabel(TWindowTexts::CodeField()));
  form->addRow(lstCode);

  btnPopulation = new QPushButton(TWindowTexts::PopulationTitle());
  btnPopulation->setFocusPolicy(Qt::NoFocus);
  connect(btnPopulation, &QPushButton::clicked, this, [this] {
    if (OnPopulation) OnPopulation();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(cellRow);
  layout->addWidget(Fields, 1);
  layout->addWidget(btnPopulation, 0, Qt::AlignLeft);
  resize(300, 560);
}

void TInspector::ShowCell(int CellX, int CellY) {
  X = CellX;
  Y = CellY;
  Follow();
}

void TInspector::Follow() {
  // A smaller arena leaves the cell inside it.
  X = std::clamp(X, 1, int{Game.GridSize});
  Y = std::clamp(Y, 1, int{Game.GridSize});
  const TCell& cell = Game.Arena(X, Y);
  const TProgram& program = Game.Arena.Prog(X, Y);

  lblCell->setText(QStringLiteral("%1, %2").arg(X).arg(Y));
  lblFree->setText(cell.Free ? TWindowTexts::FreeCell() : QString());
  Fields->setEnabled(!cell.Free);
  if (cell.Owner == 0) {
    lblProgram->setText(QStringLiteral("-"));  // no machine was ever here
    lblColor->setBackgroundRole(QPalette::Window);
  } else {
    // A machine made by crt carries its program's colour but not its name.
    const TProgram& owner = cell.Owner <= Game.ProgramCount ? Game.Programs[cell.Owner] : program;
    lblProgram->setText(QStringLiteral("%1: %2").arg(QString::number(cell.Owner), ProgramNameText(owner)));
    const QColor color = QColor::fromRgb(ToQRgb(program.Color));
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
  for (int r = 1; r <= 12; ++r) lblRegs[r - 1]->setText(QString::number(int{program.Regs[r]}));
  ShowCode(program, cell.Free ? 0 : cell.IP);
}

// Rewrites the rows only when the code or IP has changed since they were
// written. IP 0 marks no entry: that of a free cell, or one outside the code.
void TInspector::ShowCode(const TProgram& Program, int IP) {
  if (IP == ShownIP && std::memcmp(&ShownCode, &Program.Code, sizeof ShownCode) == 0) return;
  ShownCode = Program.Code;
  ShownIP = IP;
  const int landing = IP >= 1 && IP <= 100 ? JumpTarget(Program.Code[IP], IP) : 0;
  const QPalette& colors = lstCode->palette();
  QFont bold = lstCode->font();
  bold.setBold(true);
  for (int entry = 1; entry <= 100; ++entry) {
    const TInstruction& e = Program.Code[entry];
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
      ShowCell(X - 1, Y);
      break;
    case Qt::Key_Right:
      ShowCell(X + 1, Y);
      break;
    case Qt::Key_Up:
      ShowCell(X, Y - 1);
      break;
    case Qt::Key_Down:
      ShowCell(X, Y + 1);
      break;
    default:
      if (OnGameKey) {
        OnGameKey(Event->key());
      } else {
        QWidget::keyPressEvent(Event);
      }
  }
}

}  // namespace tavik
