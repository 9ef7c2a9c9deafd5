#pragma once

#include "commons/network/request/session_notices.h"
#include "commons/widgets/lumo_dialog_box.h"

// The ban notice: title "封禁提醒", the reason, the time and the appeal link to the product web site.
// "确定" and the close cross close the dialog under its tag.
class BanConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    explicit BanConfirmationDialog(BanNotice notice, QWidget* parent = nullptr);
    const BanNotice& notice() const { return notice_; }

  private:
    BanNotice notice_;
};

// The signed-out notice: title "下线通知" and the message for the sign-out type.
class OfflineConfirmationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    explicit OfflineConfirmationDialog(OfflineNotice notice, QWidget* parent = nullptr);
    const OfflineNotice& notice() const { return notice_; }

  private:
    OfflineNotice notice_;
};

namespace session_notices {

// Opens the notice's dialog under its tag through the dialog service, without waiting for it.
void show(const SessionNotice& notice);

}  // namespace session_notices
