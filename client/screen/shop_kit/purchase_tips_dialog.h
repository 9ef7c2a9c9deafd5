#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class LumoTextButton;
class QLabel;

// Tells the user that an order's goods are out of stock, with the service's message and a way to
// the online customer service.
class PurchaseTipsDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("purchaseTipsDialog");
    static constexpr QSize panelSize{300, 302};

    explicit PurchaseTipsDialog(const QString& message, QWidget* parent = nullptr);

    // Completes once the dialog has closed; callers may leave it running.
    static QCoro::Task<> show(QString message);

    QString shownMessage() const;
    LumoTextButton* dismissButton() const { return dismiss_; }
    LumoTextButton* serviceButton() const { return service_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* message_;
    LumoTextButton* dismiss_;
    LumoTextButton* service_;
};
