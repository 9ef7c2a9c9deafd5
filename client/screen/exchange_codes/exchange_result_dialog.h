#pragma once

#include "commons/json/json_kind.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class LumoTextButton;
class MemoryRecordSource;
class QLabel;
class QPushButton;
class RecordTableView;
class StateContainer;

// How a batch renewal by exchange codes went, code by code: the counts of successful and failed codes,
// the list with the reasons, and a way to copy every failed code at once. Opening it also resets the
// renewal picker and reloads the phones.
class ExchangeResultDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("exchangeResultDialog");

    ExchangeResultDialog(StateContainer& container, QString batchOrdersNo, QWidget* parent = nullptr);

    // Opens the dialog under its tag and returns at once.
    static void show(StateContainer& container, QString batchOrdersNo);

    int successCount() const { return _successCount; }
    int failCount() const { return _failCount; }
    // The details have been asked for and the answer handled (whatever it was).
    bool isLoaded() const { return loaded_; }
    const QList<Json>& rows() const { return rows_; }
    RecordTableView* table() const { return table_; }
    QPushButton* copyButton() const { return copy_; }
    LumoTextButton* closeButton() const { return close_; }
    QLabel* successLabel() const { return success_; }
    QLabel* failLabel() const { return fail_; }

    // The failed codes (every row not marked successful), in row order.
    QStringList failedCodes() const;

  Q_SIGNALS:
    void loaded();

  private:
    QCoro::Task<> _exchangedDetails();
    void _copyFailed();
    void _showCounts();

    StateContainer& container_;
    QString batchOrdersNo_;
    int _successCount = 0;
    int _failCount = 0;
    QList<Json> rows_;
    bool loaded_ = false;
    MemoryRecordSource* source_ = nullptr;
    RecordTableView* table_ = nullptr;
    QLabel* success_ = nullptr;
    QLabel* fail_ = nullptr;
    QPushButton* copy_ = nullptr;
    LumoTextButton* close_ = nullptr;
};
