#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// Relative share of a column that has no fixed width.
enum class TableColumnSize { small, medium, large };

// One column of a record table: the row field it shows (also the key it sorts by when its header is
// pressed), its header text, and how it is laid out.
struct TableColumnConfig {
    QString key;
    QString name;
    std::optional<qreal> width{};  // absent: the column shares the remaining width
    TableColumnSize size = TableColumnSize::medium;
    Qt::Alignment alignment = Qt::AlignCenter;
    // A heading tap sorts the loaded rows by this column.
    bool sortable = true;

    bool sharesRemainingWidth() const { return !width.has_value(); }
};

// The title and page of one tab of a tabbed dialog.
struct TabPage {
    QString title;
    QPointer<QWidget> page;
};
