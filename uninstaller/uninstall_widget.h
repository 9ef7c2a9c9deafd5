/*
 * Declares the first screen. progressScreen returns null until an Uninstall click passes the
 * running-client check.
 */
#pragma once

#include <QPixmap>
#include <QWidget>

namespace Ui {
class UninstallWidget;
}
class UninstallingWidget;

// First screen: confirm the removal, optionally keeping the personal data.
class UninstallWidget : public QWidget {
    Q_OBJECT

  public:
    explicit UninstallWidget(QWidget* parent = nullptr);
    ~UninstallWidget() override;

    UninstallingWidget* progressScreen() const { return uninstallingWidget; }

  public slots:
    void on_pushButtonClose_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonUninstall_clicked();
    void on_checkBoxSave_stateChanged(int state);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Ui::UninstallWidget* ui;
    // Set once and then kept; the object is a Qt child of this screen.
    UninstallingWidget* uninstallingWidget = nullptr;
    QPixmap background;
};
