#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace test_support {

// Where tests leave pictures of what they showed, for a person to look at: "screenshots/" beside the test.
inline QString screenshotPath(const QString& name) {
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("screenshots"));
    return dir.filePath(QStringLiteral("screenshots/") + name);
}

// Leaves a picture of `widget` as it is shown now.
inline bool keepPicture(QWidget& widget, const QString& name) {
    return widget.grab().toImage().save(screenshotPath(name));
}

}  // namespace test_support
