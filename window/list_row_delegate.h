#pragma once

#include <QStyledItemDelegate>

namespace tavik {

// Draws a list item indented by the depth it carries, so the directory list
// reads as the way down from the root while its texts stay plain names (and
// typing a name still finds it).
class TIndentDelegate : public QStyledItemDelegate {
 public:
  static constexpr int DepthRole = Qt::UserRole + 1;
  static constexpr int StepPixels = 8;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    QStyleOptionViewItem shifted(Option);
    shifted.rect.setLeft(shifted.rect.left() + StepPixels * Index.data(DepthRole).toInt());
    QStyledItemDelegate::paint(Painter, shifted, Index);
  }
};

}  // namespace tavik
