#include "style_sheet.h"

#include <QFile>
#include <QWidget>

void applyStyleSheetResource(QWidget* widget, const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray content = file.readAll();
    // The style sheets are plain ASCII; anything after a stray zero byte is not part of them.
    const int end = content.indexOf('\0');
    widget->setStyleSheet(QString::fromLatin1(end < 0 ? content : content.left(end)));
    file.close();
}
