// The keys and the tooltips: every command of the toolbar and the picker has
// a key, and says so under the pointer; F1 lists them all.
#include <QEvent>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "view/texts.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window/untMain.h"

namespace tavik {

namespace {

// The midpoint in whole pixels: Left 10 and Right 21 give 15. FormKeyDown passes it to
// FormMouseDown, so a key goes through the same hit tests as a press of the mouse.
QPoint Centre(const TButtonRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

}  // namespace

// Returns true when the key is taken, even if it had nothing to do. The order matters: keys that
// work in any state come first, then the open picker's, then the toolbar's, then those of a
// running match.
bool TfrmMain::FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  const bool control = Modifiers & Qt::ControlModifier;
  switch (Key) {
    case Qt::Key_F1:
      ShowHelp();
      return true;
    case Qt::Key_G:
      if (PopulationWindow && PopulationWindow->isVisible()) {
        PopulationWindow->hide();
      } else {
        ShowPopulation();
      }
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the plus key's own, unshifted
      if (!control) break;
      SetZoom(Zoom() + 1);
      return true;
    case Qt::Key_Minus:
      if (!control) break;
      SetZoom(Zoom() - 1);
      return true;
    case Qt::Key_0:
      if (!control) break;
      SetZoom(1);
      return true;
    case Qt::Key_Escape:
      // One press closes one layer: with the picker open only the picker goes, and the tool
      // windows stay until the next Escape.
      if (W.PickerShown) {
        TogglePicker();
      } else {
        // The casts give the list one element type, which the loop needs; either pointer may still
        // be null.
        for (QWidget* window : {static_cast<QWidget*>(Inspector), static_cast<QWidget*>(PopulationWindow)}) {
          if (window) window->hide();
        }
      }
      return true;
    default:
      break;
  }
  // Keys the picker does not take fall through to the toolbar, so O also closes the picker.
  if (W.PickerShown) {
    switch (Key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (control) {
          imgBtnOkClick();
        } else if (fileBox->hasFocus()) {
          imgBtnAddClick();
        }
        return true;
      case Qt::Key_Delete:
        if (control) {
          imgBtnDelAllClick();
        } else if (lstProgs->hasFocus()) {
          imgBtnDelClick();
        }
        return true;
      case Qt::Key_F4:
        imgBtnEditClick();
        return true;
      default:
        break;
    }
  }
  // Without this return a toolbar key would become a press in FormMouseDown, which would dismiss
  // the result.
  if (W.ResultShown) return false;  // a press of the mouse dismisses it
  // The toolbar's keys press the button that is shown.
  const TButtonRect* button = nullptr;
  switch (Key) {
    case Qt::Key_O: button = &OpenButtonRect; break;
    case Qt::Key_C: button = &ClearButtonRect; break;
    case Qt::Key_S: button = &StartButtonRect; break;
    // The tournament and speed-1 buttons share a square, so Running must choose here too: T
    // pressed during a match would otherwise land on speed 1 and set the interval to 200.
    case Qt::Key_T: button = W.Running ? nullptr : &TournamentButtonRect; break;
    case Qt::Key_1: button = W.Running ? &Speed1ButtonRect : nullptr; break;
    case Qt::Key_2: button = W.Running ? &Speed2ButtonRect : nullptr; break;
    default: break;
  }
  if (button) {
    const QPoint at = Centre(*button);
    // FormMouseDown ignores which button was pressed, so NoButton will do. It still checks the
    // state itself: O during a match changes nothing.
    FormMouseDown(Qt::NoButton, at.x(), at.y());
    return true;
  }
  if (!W.Running) return false;
  switch (Key) {
    case Qt::Key_Space:
      TogglePause();
      return true;
    case Qt::Key_Right:
    case Qt::Key_Period:
      if (!tmrMain.isActive()) StepOnce();  // paused
      return true;
    case Qt::Key_3:
      SetFastest();
      return true;
    case Qt::Key_J:
      AskAndRunToCycle();
      return true;
    default:
      return false;
  }
}

QString TfrmMain::ToolTipAt(QPoint At) const {
  // While the result is shown a press only dismisses it, so no button has a tip.
  if (W.ResultShown) return {};
  const int x = At.x(), y = At.y();
  if (OpenButtonRect.Contains(x, y)) return W.Running ? TWindowTexts::OpenTipRunning() : TWindowTexts::OpenTip();
  if (ClearButtonRect.Contains(x, y)) return TWindowTexts::ClearTip();
  if (StartButtonRect.Contains(x, y)) return TWindowTexts::StartTip();
  if (W.Running) {
    if (Speed1ButtonRect.Contains(x, y)) return TWindowTexts::Speed1Tip();
    if (Speed2ButtonRect.Contains(x, y)) return TWindowTexts::Speed2Tip();
    if (PauseButtonRect.Contains(x, y)) return TWindowTexts::PauseTip();
  } else if (TournamentButtonRect.Contains(x, y)) {
    return TWindowTexts::TournamentTip();
  }
  return {};
}

// The toolbar's buttons are pictures in the window's own picture, so the
// window answers for them.
bool TfrmMain::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(Event);
    // The event's position is in window pixels, the button rectangles in those of the unzoomed
    // picture.
    const QString tip = ToolTipAt(Zoomer.ToPicture(help->pos()));
    if (tip.isEmpty()) {
      // Takes away a tip left from a button the pointer was on before.
      QToolTip::hideText();
      Event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(Event);
}

// The window is built on the first call and kept; later calls only raise it or show it again.
void TfrmMain::ShowHelp() {
  if (!HelpWindow) {
    HelpWindow = new TToolWindow(this);
    HelpWindow->setWindowTitle(TWindowTexts::HelpTitle());
    HelpWindow->OnGameKey = [this](int Key) { Guard([this, Key] { FormKeyDown(Key); }); };
    auto* grid = new QGridLayout(HelpWindow);
    int row = 0;
    // Each line is split at its first tab: the key goes in bold on the left, all the rest on the
    // right.
    for (const QString& line : TWindowTexts::HelpLines()) {
      auto* key = new QLabel(line.section(u'\t', 0, 0));
      QFont bold = key->font();
      bold.setBold(true);
      key->setFont(bold);
      grid->addWidget(key, row, 0, Qt::AlignTop);
      grid->addWidget(new QLabel(line.section(u'\t', 1)), row, 1, Qt::AlignTop);
      ++row;
    }
  }
  if (HelpWindow->isVisible()) {
    HelpWindow->raise();
  } else {
    ShowTool(HelpWindow, {ESide::Left, ESide::Below, ESide::Right, ESide::Above});
  }
}

}  // namespace tavik
