#pragma once

#include "commons/json/json_kind.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/record_table.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class LumoTextButton;
class LumoTextField;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QTableView;

// The columns of the login event table, in order: the event row's key and the header.
extern const QList<QPair<QString, QString>> logEventsFieldsMap;

// The filters of the event log; unset ones go out as bare keys.
struct LogEventsFilters {
    std::optional<qint64> loginType;
    std::optional<QString> ipAddr, mac, os, startTime, endTime;
    bool operator==(const LogEventsFilters&) const = default;
};

// The rows of the page the service answered last, and its count of matching events. It is also what the
// pager reads and moves: moving to a row asks the page to fetch the page holding it.
class LogEventsDataSource : public PaginatorController {
    Q_OBJECT
  public:
    static constexpr int pageSize = 10;

    explicit LogEventsDataSource(QObject* parent = nullptr);

    QCoro::Task<> refresh(int pageNum, int pageSize, std::optional<qint64> loginType,
                          std::optional<QString> ipAddr, std::optional<QString> os,
                          std::optional<QString> mac, std::optional<QString> startTime,
                          std::optional<QString> endTime);
    // The count and the rows of the page fetched last, whatever range is asked.
    QPair<int, QList<Json>> getRows(int startIndex, int count) const;

    int total() const { return total_; }
    const QList<Json>& data() const { return data_; }

    // Who fetches a page (with the page's filters) when the pager moves.
    void setPageRequest(std::function<void(int pageNum)> request) { pageRequest_ = std::move(request); }
    // The pager shows this page until the next move.
    void showPage(int pageNum);

    bool isAttached() const override { return true; }
    int rowCount() const override { return total_; }
    int rowsPerPage() const override { return pageSize; }
    int firstRowIndex() const override { return firstRow_; }
    void moveToRow(int rowIndex) override;
    void setRowsPerPage(int) override {}

  Q_SIGNALS:
    void rowsChanged();
    void answered();

  private:
    int total_ = 0;
    QList<Json> data_;
    int firstRow_ = 0;
    std::function<void(int)> pageRequest_;
};

// A login event as its row shows it.
struct LoginEventRow {
    Json loginType;
    QString ipAddr, mac, os, createTime;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.value("loginType", r.loginType);
        io.text("ipAddr", r.ipAddr);
        io.text("mac", r.mac);
        io.text("os", r.os);
        io.text("createTime", r.createTime);
    }
};

class LogEventsTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit LogEventsTableModel(LogEventsDataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What a cell shows for a key of an event row.
    static QString cellText(const QString& key, const Json& row);
    static QString cellText(const QString& key, const LoginEventRow& row);

  private:
    LogEventsDataSource& source_;
    QList<LoginEventRow> rows_;
};

// Picks one day or a range of days; answers the chosen days, first then last.
class DateRangePickerDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("dateRangePicker");

    DateRangePickerDialog(std::optional<QDate> start, std::optional<QDate> end, QWidget* parent = nullptr);

    // Opens over the page; a click outside dismisses it (no result).
    static QCoro::Task<std::optional<QList<QDate>>> pick(std::optional<QDate> start,
                                                         std::optional<QDate> end);

    std::optional<QDate> start() const { return start_; }
    std::optional<QDate> end() const { return end_; }
    QCalendarWidget* calendar() const { return calendar_; }
    void tapDay(const QDate& day);
    void confirm();

  private:
    void paintRange();

    QCalendarWidget* calendar_ = nullptr;
    std::optional<QDate> start_, end_;
};

// The account's login and logout events, filtered and paged by the service.
class LogEventsPage : public QWidget {
    Q_OBJECT
  public:
    explicit LogEventsPage(QWidget* parent = nullptr);

    const LogEventsFilters& filters() const { return filters_; }
    LogEventsDataSource& dataSource() const { return *source_; }
    LogEventsTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    LumoDataTablePager* pager() const { return pager_; }
    QComboBox* typeBox() const { return type_; }
    LumoTextField* ipField() const { return ip_; }
    LumoTextField* macField() const { return mac_; }
    LumoTextField* osField() const { return os_; }
    LumoTextField* rangeField() const { return range_; }
    LumoTextButton* resetButton() const { return reset_; }
    LumoTextButton* searchButton() const { return search_; }
    LumoTextButton* firstPageButton() const { return firstPage_; }
    LumoTextButton* lastPageButton() const { return lastPage_; }
    QWidget* emptyState() const { return empty_; }

    void search();
    void reset();
    // What the picker answered: the first day starts the range, the second ends it.
    void applyPickedRange(const QList<QDate>& days);
    QCoro::Task<> openRangePicker();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fetch(int pageNum);
    void redrawFilters();
    void fitColumns();

    LogEventsFilters filters_;
    LogEventsDataSource* source_ = nullptr;
    LogEventsTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    LumoDataTablePager* pager_ = nullptr;
    QComboBox* type_ = nullptr;
    LumoTextField* ip_ = nullptr;
    LumoTextField* mac_ = nullptr;
    LumoTextField* os_ = nullptr;
    LumoTextField* range_ = nullptr;
    LumoTextButton* reset_ = nullptr;
    LumoTextButton* search_ = nullptr;
    LumoTextButton* firstPage_ = nullptr;
    LumoTextButton* lastPage_ = nullptr;
    QWidget* empty_ = nullptr;
};
