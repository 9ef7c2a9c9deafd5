#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

#include <vector>

// A QR code of a text's UTF-8 bytes, drawn as squares scaled to the widget (a quiet zone of two modules).
class QrCodeView : public QWidget {
    Q_OBJECT
  public:
    explicit QrCodeView(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Modules per side; 0 when the text could not be encoded.
    int moduleCount() const { return width_; }
    bool isDark(int x, int y) const { return modules_.at(std::size_t(y * width_ + x)); }
    // A placeholder code is drawn pale.
    void setDarkColour(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    int width_ = 0;
    std::vector<bool> modules_;
    QColor dark_;
};
