#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// Downloads of files copied on phones into `downloads` beside the executable. Nothing downloaded is opened
// or run.
namespace clipboard_download {

// The address to fetch: http or https with a host, characters a URI may not hold percent-encoded.
std::optional<QUrl> addressOf(const QString& fileUrl);
// Whether `name` can be stored as it is: a base name only, no separators or colons, not ".", "..", nor a
// name the system reserves for a device (CON, NUL, COM1, ...).
bool isSafeFileName(const QString& name);
// `name` in `folder`, or "name (1).ext", "name (2).ext" ... when taken.
QString freePath(const QString& folder, const QString& name);

// Fetches the file with up to 5 retries, a progress ring of its own while it runs, and a toast at the end.
QCoro::Task<> download(QString fileUrl, QString fileName);

}  // namespace clipboard_download
