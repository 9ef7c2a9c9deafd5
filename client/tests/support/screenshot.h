#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace test_support {

// Where tests leave pictures of what they showed, for a person to look at: "screenshots/" beside the test.
inline QString screenshotPath(const QString& name) {
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("screenshots"));
    return dir.filePath(QStringLiteral("screenshots/") + name);
}

}  // namespace test_support
