#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The stand-in's control window of one phone: shows the newest frame of the phone's preview and
// reports its closing.
class ControlFormWindow : public QWidget {
    Q_OBJECT
  public:
    ControlFormWindow(QString deviceId, QString cloudId, const QString& name,
                      std::function<void(QString)> onClosed);

    const QString& deviceId() const { return deviceId_; }
    const QString& cloudId() const { return cloudId_; }
    void showFrame(const QImage& frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QString deviceId_;
    QString cloudId_;
    QImage frame_;
    std::function<void(QString)> onClosed_;
};
