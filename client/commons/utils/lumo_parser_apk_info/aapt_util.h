#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

struct ApkToolTimings {
    int runMs = 30000;  // a packaging tool that takes longer counts as no tool and no package
};

// Output of one run of the packaging tool; `finished` is false when it could not start, crashed or ran
// past its time.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString standardOutput;
    QString errorOutput;
};

namespace AaptUtil {

// The packaging tool's file name beside the executable.
QString toolFileName();

// The tool in `directory` when it is there and answers "version" as the packaging tool; nothing otherwise.
QCoro::Task<std::optional<QString>> getAaptApp(QString directory);

// Runs `program` with `arguments` (never through a shell), without input, within the tool's time limit.
QCoro::Task<ToolRun> run(QString program, QStringList arguments);

}  // namespace AaptUtil
