#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class StateContainer;

// One row of the account switcher: the add-account row (an empty account) or a remembered account.
class SwitchUserRow : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 66;

    explicit SwitchUserRow(QString account, QWidget* parent = nullptr);
    const QString& account() const { return account_; }
    bool isAddRow() const { return account_.isEmpty(); }
    QSize sizeHint() const override { return {0, rowHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString account_;
};

// The account switcher: the add-account row, then the remembered logins but the newest, whose stored
// tokens sign them in without a password. It closes by the add-account row, a successful switch, its
// close cross or Esc; a click beside it does nothing.
class SwitchUserDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("switchUserDialog");
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 200;

    explicit SwitchUserDialog(StateContainer& container, QWidget* parent = nullptr);

    // Opens the switcher under its tag; nobody waits for it.
    static void open(StateContainer& container);

    QList<SwitchUserRow*> rows() const;
    // Signs the remembered account in with its stored token; true when it is signed in at the end.
    QCoro::Task<bool> switchTo(QString account);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void _buildRows();

    StateContainer& container_;
    QVBoxLayout* list_ = nullptr;
    bool busy_ = false;
};
