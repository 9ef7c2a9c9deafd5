#include "commons/async/off_thread.h"

#include <QThread>

#include <algorithm>

QThreadPool& answerPool() {
    // Never destroyed: at exit the process must not wait for an answer nobody will read.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setObjectName(QStringLiteral("answers"));
        created->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
}
