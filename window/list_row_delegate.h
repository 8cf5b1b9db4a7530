#pragma once

#include <QStyledItemDelegate>

namespace tavik {

// Draws a list's rows at the fixed height the window was laid out with,
// whatever the style and the font would make of them, each indented by the
// depth it carries. The directory list reads so as the way down from the
// root while its texts stay plain names (and typing a name still finds it).
class TListRowDelegate : public QStyledItemDelegate {
 public:
  static constexpr int DepthRole = Qt::UserRole + 1;
  static constexpr int StepPixels = 8;

  TListRowDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), RowHeight(Height) {}

  // The window's zoom, which scales the rows and their indents.
  int Scale = 1;

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const int indent = StepPixels * Scale * Index.data(DepthRole).toInt();
    return {indent + QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight * Scale};
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    QStyleOptionViewItem shifted(Option);
    shifted.rect.setLeft(shifted.rect.left() + StepPixels * Scale * Index.data(DepthRole).toInt());
    QStyledItemDelegate::paint(Painter, shifted, Index);
  }

 private:
  int RowHeight;
};

}  // namespace tavik
