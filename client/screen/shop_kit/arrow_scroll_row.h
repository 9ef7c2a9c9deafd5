#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;

// A row of items that scrolls sideways without a scroll bar. An arrow over the left edge shows while
// the row is scrolled away from its start, one over the right edge while more lies to the right; a tap
// on an arrow scrolls by half the visible width.
class ArrowScrollRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int slideMs = 300;

    ArrowScrollRow(int height, int spacing, QWidget* parent = nullptr);

    // Replaces the items; the scroll position is kept as far as the new row allows.
    void setItems(const QList<QWidget*>& items);
    QList<QWidget*> items() const;
    // The items of one kind, in row order.
    template <class W>
    QList<W*> itemsOf() const {
        QList<W*> found;
        for (QWidget* item : items())
            if (auto* typed = qobject_cast<W*>(item)) found << typed;
        return found;
    }

    bool leftArrowShown() const { return showLeft_; }
    bool rightArrowShown() const { return showRight_; }
    QAbstractButton* leftArrow() const { return left_; }
    QAbstractButton* rightArrow() const { return right_; }
    int scrollPosition() const;
    int maxScrollExtent() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void evaluateArrows();
    void placeArrows();
    void slideBy(int delta);

    QScrollArea* area_;
    QWidget* row_;
    QHBoxLayout* layout_;
    QAbstractButton* left_;
    QAbstractButton* right_;
    QPointer<QPropertyAnimation> slide_;
    bool showLeft_ = false;
    bool showRight_ = false;
};
