#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariant>

#include <optional>

class LumoTextButton;
class NormalLumoTextField;
class QLabel;

// Sets the remark of one proxy line. Closes with true once saved, false on "取消" or the cross.
class AgentServiceRemarkDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("agentServiceRemarkDialog");

    AgentServiceRemarkDialog(QString id, QString remark, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(QString id, QString remark);

    NormalLumoTextField* remarkField() const { return field_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }

    void _cancel();
    QCoro::Task<> _confirm();

  private:
    QString id_;
    NormalLumoTextField* field_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};

// The look the delete and unbind confirmations share: no title bar and no cross, an information icon
// beside the heading, the message, and "取消" and "确认" at the bottom right. "取消" closes with false;
// "确认" closes with true once the service took the request.
class AgentServicesConfirmation : public LumoDialogBox {
    Q_OBJECT
  public:
    struct Wording {
        QString tag;
        QString heading;
        QString message;
        QString loadingText;
    };

    QLabel* headingLabel() const { return heading_; }
    QLabel* messageLabel() const { return message_; }
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }

    QCoro::Task<> _confirm();

  protected:
    AgentServicesConfirmation(Wording wording, QWidget* parent);
    virtual QCoro::Task<ApiResponse<BaseResponse>> request() const = 0;

  private:
    Wording wording_;
    QLabel* heading_ = nullptr;
    QLabel* message_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};

// Deletes proxy lines, with every binding they have.
class AgentServicesRemoveConfirmationDialog : public AgentServicesConfirmation {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("agentServicesRemoveConfirmationDialog");

    explicit AgentServicesRemoveConfirmationDialog(QStringList proxyIds, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(QStringList proxyIds);

  protected:
    QCoro::Task<ApiResponse<BaseResponse>> request() const override;

  private:
    QStringList proxyIds_;
};

// Ends bindings: of the given phones when there are any, otherwise of the given proxy lines.
class AgentServicesUnbindConfirmationDialog : public AgentServicesConfirmation {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("agentServicesUnbindConfirmationDialog");

    AgentServicesUnbindConfirmationDialog(QStringList proxyIds, QStringList phoneIds,
                                          QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(QStringList proxyIds, QStringList phoneIds);

  protected:
    QCoro::Task<ApiResponse<BaseResponse>> request() const override;

  private:
    QStringList proxyIds_;
    QStringList phoneIds_;
};
