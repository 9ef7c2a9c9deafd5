#pragma once

#include "commons/state/plug_point.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class StateContainer;

// The pages of the account dialog that are chosen by type.
enum class AccountFunctionType { phoneLogin, register_, updatePassword };

// What the second-verification page is made from: the refused login's answer and the typed password.
struct SecondVerifyOrder {
    std::optional<qint64> isCheckEmail;
    QString mobile;
    std::optional<QString> email;
    QString password;
    bool operator==(const SecondVerifyOrder&) const = default;
};

// The account pages that other areas provide; the frame shows them in its right half.
class AccountPages {
  public:
    explicit AccountPages(StateContainer&) {}
    AccountPages(const AccountPages&) = delete;
    AccountPages& operator=(const AccountPages&) = delete;

    PlugPoint<QWidget*()> registerPage{QStringLiteral("The registration page")};
    PlugPoint<QWidget*(SecondVerifyOrder)> secondVerifyPage{QStringLiteral("The second-verification page")};
};

// The right-half frame every account page is drawn in; `onClose` runs on its close cross.
LumoDialogBox::Options accountPageFrame(std::function<void()> onClose);

// The two-pane frame of the account pages: the picture on the left, one page on the right.
class AccountCorrelationDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr int frameWidth = 880;
    static constexpr int frameHeight = 500;
    static constexpr int pageWidth = 440;
    static constexpr qreal radius = 20;

    // Takes over the page.
    explicit AccountCorrelationDialog(QWidget* page, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    QSize sizeHint() const override { return {frameWidth, frameHeight}; }

    static QString tagOf(AccountFunctionType type);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* page_;
};

namespace account_dialogs {

// The login page under "loginDialog"; nobody waits for it.
void openLogin(StateContainer& container);
// Makes the login page what the container's openers open, for as long as the handle lives.
[[nodiscard]] Registration plugLoginDialog(StateContainer& container);
// The frame with the page of that type under its tag; false (with a warning) when the page is not
// built into this client.
bool open(StateContainer& container, AccountFunctionType type);
// The frame with the second-verification page under "verificationDialog"; false when it is not built in.
bool openSecondVerify(StateContainer& container, SecondVerifyOrder order);

}  // namespace account_dialogs
