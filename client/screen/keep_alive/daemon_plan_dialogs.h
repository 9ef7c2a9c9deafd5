#pragma once

#include "provider/daemon_plan_notifier.h"
#include "screen/commons/operation_dialog.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>

#include <optional>

class NormalLumoTextField;

// A small link of the keep-alive screens: an icon and a text in one colour.
class DaemonIconLink : public QAbstractButton {
    Q_OBJECT
  public:
    DaemonIconLink(const QString& icon, const QString& text, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    QColor color_;
};

// Adds an app to the plan being edited, or edits one of its rows. A tap outside closes it.
class DaemonPlanConfigApp : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("daemonPlanConfigApp");

    // In add mode the package and app names are ignored.
    DaemonPlanConfigApp(StateContainer& container, bool add, QString packageName = {}, QString appName = {},
                        QWidget* parent = nullptr);
    // True after "确认".
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, bool add,
                                                     QString packageName = {}, QString appName = {});

    NormalLumoTextField* appNameField() const { return appNameField_; }
    NormalLumoTextField* packageNameField() const { return packageNameField_; }

  private:
    void _refresh();
    void _confirm();

    bool add_;
    QString oldPackageName_;
    QString packageName_;
    QString appName_;
    std::optional<bool> packageNameValid_;
    std::optional<bool> appNameValid_;
    NormalLumoTextField* appNameField_ = nullptr;
    NormalLumoTextField* packageNameField_ = nullptr;
};

// Asks before a kind, an app or a whole plan is removed.
class DaemonPlanRemove : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("daemonPlanRemove");

    static QString textOf(DaemonPlanRemoveType type);

    DaemonPlanRemove(StateContainer& container, DaemonPlanRemoveType type, QString customText = {},
                     QWidget* parent = nullptr);
    // True after "确认"; none after "取消" or the close cross.
    static QCoro::Task<bool> ask(StateContainer& container, DaemonPlanRemoveType type,
                                 QString customText = {});
};

// What the two kinds of a plan are good for.
class DaemonPlanInstructionsDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("daemonPlanInstructionsDialog");
    static inline const QString keepAliveNote = QStringLiteral(
        "1、应用保活：确保目标应用在后台持续运行，避免被系统自动清理或进程终止；比如：游戏应用-角色需 24 "
        "小时在线完成日常任务（如刷副本、挂经验、领奖励），保活作用可避免云手机系统因 "
        "“后台进程优先级低”“内存不足” "
        "等原因杀死游戏进程，确保挂机任务不中断。");
    static inline const QString restartNote = QStringLiteral(
        "2、定时重启：多数应用长期后台运行时，会因缓存堆积、内存碎片增加、进程资源泄漏等问题，导致响应变慢、"
        "操作卡顿，"
        "定时重启可强制释放应用占用的冗余资源（内存、缓存）。");

    explicit DaemonPlanInstructionsDialog(QWidget* parent = nullptr);
    // Not awaited.
    static void open();
};
