/*
 * Stands in for the table behind a pager: it reports a fixed row count, records each move and
 * rows-per-page change the pager asks for, and emits changed() after each.
 */
#pragma once

#include "commons/widgets/lumo_data_table_pager.h"

#include <QList>

// A table that only counts: what the pager reads and the moves it asks for.
class FakePaginator : public PaginatorController {
  public:
    FakePaginator(int rows, int rowsPerPage, bool attached = true)
        : rows_(rows), rowsPerPage_(rowsPerPage), attached_(attached) {}

    bool isAttached() const override { return attached_; }
    int rowCount() const override { return rows_; }
    int rowsPerPage() const override { return rowsPerPage_; }
    int firstRowIndex() const override { return first_; }
    void moveToRow(int rowIndex) override {
        moves << rowIndex;
        first_ = rowIndex;
        Q_EMIT changed();
    }
    // Changing the page size also returns to row 0, as the table would.
    void setRowsPerPage(int rowsPerPage) override {
        rowsPerPageChanges << rowsPerPage;
        rowsPerPage_ = rowsPerPage;
        first_ = 0;
        Q_EMIT changed();
    }

    QList<int> moves;
    QList<int> rowsPerPageChanges;

  private:
    int rows_;
    int rowsPerPage_;
    bool attached_;
    // The first shown row; only the two calls above change it.
    int first_ = 0;
};
