#pragma once

#include <QDialog>
#include <QPoint>

namespace Ui {
class PromptDialog;
}

// The uninstaller's message box: one line of text, "确定" and a close button; modal, frameless, draggable.
class PromptDialog : public QDialog {
    Q_OBJECT

  public:
    static PromptDialog* instance();
    explicit PromptDialog(QWidget* parent = nullptr);
    ~PromptDialog() override;

    // Shows the text and returns once the dialog is closed.
    void showMessage(const QString& text);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private slots:
    void on_pushBt_Close_clicked();
    void on_pushButtonOk_clicked();

  public slots:
    void slot_desktopRatioChanged(qreal w, qreal h);

  private:
    void applyDesignValues();

    Ui::PromptDialog* ui;
    bool dragging = false;
    QPoint dragOffset;
};
