#pragma once

#include "commons/methods.h"
#include "screen/commons/operation_dialog.h"

#include <QStringList>

#include <optional>

class NumericLumoTextField;

// Adds whole hours to one grant the user made. Closes with true once the service took them.
class AddAuthTimeConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("AddAuthTimeConfirmationDialog");
    static inline const QString bubbleText = QStringLiteral(
        "追加授权的时长不能多于云手机可授权剩余的时长，否则追加时长会默认为最大可授权剩余时长。");

    // A duration that does not read (none) shows as an empty value.
    AddAuthTimeConfirmationDialog(StateContainer& container, QString authId,
                                  std::optional<methods::Duration> authDuration,
                                  std::optional<methods::Duration> authEndDuration,
                                  std::optional<methods::Duration> addableDuration,
                                  QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, QString authId,
                                                     std::optional<methods::Duration> authDuration,
                                                     std::optional<methods::Duration> authEndDuration,
                                                     std::optional<methods::Duration> addableDuration);

    qint64 hours() const { return hours_; }
    NumericLumoTextField* hoursField() const { return field_; }
    // The value shown beside each of the first three labels.
    QStringList values() const { return values_; }
    QCoro::Task<> _confirm();

  private:
    QString authId_;
    qint64 hours_ = 0;
    NumericLumoTextField* field_ = nullptr;
    QStringList values_;
};

// Ends grants: the user's own grants are cancelled (authType 0), received ones returned (authType 1);
// mode 0 the listed ones, 1 a batch of listed ones, 2 all of the direction. Closes with true once the
// service ended them and the phone lists were reloaded.
class ClearAuthTimeConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("ClearAuthTimeConfirmationDialog");

    struct Wording {
        QString title;
        QString text;
    };
    static Wording wordingOf(int authType, int mode, qsizetype idCount);

    ClearAuthTimeConfirmationDialog(StateContainer& container, int authType, int mode, QStringList authIds,
                                    QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, int authType, int mode,
                                                     QStringList authIds);

    QCoro::Task<> _confirm();

  private:
    int authType_;
    int mode_;
    QStringList authIds_;
};
