#pragma once

#include "screen/commons/operation_dialog.h"

#include <QPointer>
#include <QStringList>

class RestartEventDataSource;

// Deletes one schedule (mode 1, by its id) or the ticked schedules (any other mode). Whether or not the
// service took it, the list is fetched again and the dialog closes.
class RestartClockDeleteConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("restartClockDeleteConfirmationDialog");

    RestartClockDeleteConfirmationDialog(StateContainer& container, int mode, QString id,
                                         RestartEventDataSource* source, QWidget* parent = nullptr);
    // Opens it over the list; a click outside closes it.
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, int mode, QString id,
                                                     RestartEventDataSource* source);

    // Asks the service to delete the schedules under the loading overlay; a failure is a toast.
    static QCoro::Task<> _clearDeviceRestartRecord(QStringList ids);

    QCoro::Task<> _confirm();

  private:
    int mode_;
    QString id_;
    QPointer<RestartEventDataSource> source_;
};
