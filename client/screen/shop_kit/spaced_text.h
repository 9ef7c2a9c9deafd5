#pragma once

#include <QColor>
#include <QWidget>

class QTextLayout;

// Plain text (never markup: it comes from the service) wrapped at the widget's width with a line height
// of `lineHeight` times the font size; in single-line mode one line, clipped at the right edge.
class SpacedText : public QWidget {
    Q_OBJECT
  public:
    SpacedText(const QString& text, int px, QColor colour, qreal lineHeight, QWidget* parent = nullptr);

    void setSingleLine(bool single);
    QString text() const { return text_; }
    // The number of lines drawn at the present width.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int layoutLines(QTextLayout& layout, int width) const;
    qreal lineStep() const;

    QString text_;
    QColor colour_;
    qreal lineHeight_;
    bool single_ = false;
};
