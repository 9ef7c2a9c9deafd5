#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class LumoTextButton;
class PayTypeTile;
class QGridLayout;
class StateContainer;

// The pay-type choice of an expiry renewal: the service's pay types when it offers any, else the
// built-in ones; "下一步" ends the dialog with the chosen code.
class ExpirationPayTypeDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* tag = "expirationPayTypeDialog";
    static constexpr int width = 520;
    static constexpr int height = 260;

    ExpirationPayTypeDialog(StateContainer& container, int initialCode, QWidget* parent = nullptr);

    int chosenCode() const { return chosen_; }
    QList<PayTypeTile*> tiles() const { return tiles_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* nextButton() const { return next_; }

  private:
    void rebuild();
    void choose(int code);

    StateContainer& container_;
    int chosen_;
    QGridLayout* grid_ = nullptr;
    QList<PayTypeTile*> tiles_;
    QList<int> codes_;  // the code each tile chooses
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* next_ = nullptr;
};

namespace expiration_pay_type {

// Opens the dialog with `initialCode` chosen; a tap beside it does not close it. Completes with the
// chosen code, or none when the user cancels or closes it.
QCoro::Task<std::optional<int>> choose(StateContainer& container, int initialCode);

}  // namespace expiration_pay_type
