#pragma once

#include "commons/widgets/lumo_fitted_text.h"

#include <QWidget>

#include <optional>

class LumoRotatingSvg;

enum class NoticeType { success, failure, warning, alert, error };

// The content of the loading overlay: the turning icon and, when the text is not blank, the text
// below it, on the dark rounded box of the overlays.
class LumoLoadingWidget : public QWidget {
    Q_OBJECT
  public:
    explicit LumoLoadingWidget(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    const LumoFittedText& shownText() const { return fitted_; }

    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();

    QString text_;
    LumoFittedText fitted_;
    LumoRotatingSvg* icon_;
    QSize size_;
};

// A toast: an optional success or failure icon drawn in white above an optional text.
class LumoToastWidget : public QWidget {
    Q_OBJECT
  public:
    LumoToastWidget(const QString& text, std::optional<bool> success, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Empty when the toast has no icon.
    QString iconResource() const { return icon_; }
    const LumoFittedText& shownText() const { return fitted_; }

    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QString icon_;
    LumoFittedText fitted_;
    QSize size_;
};

// A notice: the type's icon and up to two lines of text in one row, on the dark box with a glow in
// the type's colour. The widget includes the margin around the box.
class LumoNotifyWidget : public QWidget {
    Q_OBJECT
  public:
    LumoNotifyWidget(const QString& text, NoticeType type, QWidget* parent = nullptr);

    void setContent(const QString& text, NoticeType type);
    QString text() const { return text_; }
    NoticeType type() const { return type_; }
    QString iconResource() const;
    QColor glowColor() const;
    const LumoFittedText& shownText() const { return fitted_; }

    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void relayout();

    QString text_;
    NoticeType type_;
    LumoFittedText fitted_;
    QSize size_;
};

// The download progress: a ring filled to the fraction with the percentage in its centre.
class LumoProgressIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit LumoProgressIndicator(double fraction, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    // The percentage with two decimals: 0.5 gives "50.00%".
    QString text() const;
    static QString percentText(double fraction);

    QSize sizeHint() const override { return {120, 120}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_ = 0;
};
