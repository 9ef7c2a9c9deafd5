#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QTextBrowser>

#include <functional>

class LumoTextButton;
class QStackedLayout;

// Shows HTML from the web as formatted text: nothing it names is loaded (no pictures, no style sheets,
// no files), and its links open in the external browser.
class AgreementTextBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit AgreementTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

  private:
    int resourceRequests_ = 0;
};

// An agreement page fetched from its address and shown as formatted text; the caller's fallback takes the
// page's place when it cannot be loaded.
class LicenseAgreementFromUrlDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("LicenseAgreementFromUrlDialog");
    using FallbackBuilder = std::function<QWidget*()>;

    LicenseAgreementFromUrlDialog(QString url, QString title, FallbackBuilder fallback,
                                  QWidget* parent = nullptr);

    // Opens it under its tag; completes when it closes.
    static QCoro::Task<> show(QString url, QString title, FallbackBuilder fallback);

    enum class Showing { spinner, fallback, page };
    Showing showing() const { return showing_; }
    AgreementTextBrowser* browser() const { return browser_; }
    QWidget* fallback() const { return fallback_; }

  Q_SIGNALS:
    void settled();

  private:
    QCoro::Task<> load(QString url);

    FallbackBuilder fallbackBuilder_;
    QStackedLayout* stack_ = nullptr;
    AgreementTextBrowser* browser_ = nullptr;
    QWidget* fallback_ = nullptr;
    Showing showing_ = Showing::spinner;
};

// Tells the user that a setting was saved.
class SuccessConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("successConfirmationDialog");

    explicit SuccessConfirmationDialog(QString message, QWidget* parent = nullptr);

    // Opens it under its tag: true for "我知道了", false for the close icon.
    static QCoro::Task<bool> show(QString message);

    LumoTextButton* confirmButton() const { return confirm_; }

  private:
    LumoTextButton* confirm_ = nullptr;
};
