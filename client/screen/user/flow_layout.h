/*
 * Declares a QLayout that flows its items left to right and wraps them into rows. It reports
 * height-for-width so the parent can give it the height a given width needs, and its size hint is
 * its minimum size.
 */
#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, left to right, starting a new row where the width runs out.
class FlowLayout : public QLayout {
  public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    // No expansion in either direction: the layout claims only what its items' hints need.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures without placing: a zero-height rectangle at the origin, so the returned value is
    // the full height for that width.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool place) const;

    // Items owned by the layout until taken; the destructor deletes any that remain.
    QList<QLayoutItem*> items_;
    int horizontal_;
    int vertical_;
};
