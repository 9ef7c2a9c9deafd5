#pragma once

#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"
#include "screen/proxy_lines/proxy_line_row.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class AgentDetailDialog;
class AgentInfoSource;
class StateContainer;

// What the rows of the proxy-line table show and what their links do. The table that shows the
// app-wide proxy-line source builds its cells here and hands its row actions here.
class AgentInfoRows : public QObject {
    Q_OBJECT
  public:
    static inline const QString remarkAction = QStringLiteral("remark");
    static inline const QString bindAction = QStringLiteral("bind");
    static inline const QString unbindAction = QStringLiteral("unbind");
    static inline const QString removeAction = QStringLiteral("remove");
    // The bound-phone count's link runs the column key.
    static inline const QString detailAction = QStringLiteral("cloudNum");

    AgentInfoRows(StateContainer& container, AgentInfoSource* source, QObject* parent = nullptr);

    static RecordCell cellOf(const ProxyLineRow& line, const TableColumnConfig& column, const Json& row);
    // Starts the action of a row's link.
    void trigger(const Json& row, const QString& action);
    QCoro::Task<> run(Json row, QString action);

    // The binding details this table opened last, while they are open.
    AgentDetailDialog* detailDialog() const;

    QCoro::Task<> _showRemarkDialog(QString id, QString remark);
    QCoro::Task<> _showBindDialog(QString id);
    QCoro::Task<> _showUnbindDialog(Json row);
    QCoro::Task<> _showRemoveDialog(QString id);
    QCoro::Task<> _showDetailDialog(QString id);

  private:
    StateContainer& container_;
    QPointer<AgentInfoSource> source_;
    QPointer<AgentDetailDialog> detail_;
};
