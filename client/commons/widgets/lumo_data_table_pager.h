#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class NumericLumoTextField;

// What a paged table tells its pager and lets it do. Table models implement it and emit changed() whenever
// the row count, the rows per page or the first visible row change.
class PaginatorController : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual bool isAttached() const = 0;
    virtual int rowCount() const = 0;
    virtual int rowsPerPage() const = 0;
    virtual int firstRowIndex() const = 0;
    virtual void moveToRow(int rowIndex) = 0;
    virtual void setRowsPerPage(int rowsPerPage) = 0;

  Q_SIGNALS:
    void changed();
};

struct DataTablePagerTimings {
    int navigateToPageMs = 500;
};

namespace data_table_pager {

// A page size of 0 or less counts as 1.
int pageCount(int rowCount, int pageSize);
int currentPage(int firstRowIndex, int rowsPerPage, int pageCount);
// Places of the paginator: previous and next included, 3 to 9.
int pageButtonCount(int pageCount);
int pageButtonsWidth(int buttonCount);
// The page numbers (0-based) shown in the number places; -1 stands for an ellipsis.
QList<int> visiblePages(int pageCount, int currentPage, int numberPlaces);

}  // namespace data_table_pager

// The row of page buttons between the rows-per-page choice and the go-to-page box.
class LumoNumberPaginator : public QWidget {
    Q_OBJECT
  public:
    explicit LumoNumberPaginator(QWidget* parent = nullptr);
    void setPages(int pageCount, int currentPage);
    int currentPage() const { return current_; }
    int pageCount() const { return pageCount_; }
    // Moves the current page as a press would and reports it.
    void navigateToPage(int page);
    QList<int> visiblePages() const;
    QRect placeRect(int place) const;

  Q_SIGNALS:
    void pageChanged(int page);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int places() const;
    int pageCount_ = 1;
    int current_ = 0;
};

class LumoDataTablePager : public QWidget {
    Q_OBJECT
  public:
    LumoDataTablePager(PaginatorController* controller, QList<int> pageSizes, QWidget* hint = nullptr,
                       QWidget* parent = nullptr);

    int pageSize() const { return pageSize_; }
    int pageCount() const;
    int currentPage() const;
    int pageButtonCount() const;
    int pageNumber() const { return pageNumber_; }

    QLabel* countLabel() const { return count_; }
    QComboBox* pageSizeBox() const { return sizes_; }
    LumoNumberPaginator* paginator() const { return paginator_; }
    NumericLumoTextField* pageBox() const { return pageBox_; }

  private:
    void onControllerChanged();
    void onPageSizeChosen(int index);
    void onPaginatorPageChanged(int page);
    void onPageBoxEdited(const QString& text);
    void redraw();

    QPointer<PaginatorController> controller_;
    QList<int> pageSizes_;
    int pageSize_ = 1;
    int pageNumber_ = 0;
    QWidget* content_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* sizes_ = nullptr;
    LumoNumberPaginator* paginator_ = nullptr;
    NumericLumoTextField* pageBox_ = nullptr;
};
