#pragma once

#include <QPixmap>
#include <QWidget>

namespace Ui {
class UninstallingWidget;
}

// Progress screen: runs the removal on a worker thread, shows its progress and then the finish.
class UninstallingWidget : public QWidget {
    Q_OBJECT

  public:
    explicit UninstallingWidget(QWidget* parent = nullptr);
    ~UninstallingWidget() override;

    void setProgress(qint64 done, qint64 total);
    void setKeepPersonalData(bool keep);
    void startUninstall();
    // The removal itself; runs on the worker thread and touches no control.
    void uninstallWork();
    static void delayMs(int ms);

    bool isFinished() const { return finished; }

  Q_SIGNALS:
    void signal_UninstallOk();

  public slots:
    void slots_UninstallOk();
    void on_pushButtonClose_clicked();
    void on_pushButtonFinished_clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void finish();
    // Moves the settings box out of the install tree; false when it is still where it was.
    static bool retainSettingsBox(const QString& source, const QString& retainedDir);

    Ui::UninstallingWidget* ui;
    bool finished = false;
    bool keepPersonalData = false;
    bool finishing = false;
    QPixmap processPicture;
    QPixmap endPicture;
};
