#pragma once

#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class StateContainer;

// Local files picked by the user onto the cloud disk, one after another, from the cloud-disk page or from
// the cloud-file picker; the two tell the user in their own words.
namespace cloud_file_upload {

enum class From { page, picker };

// The extension a picked file is checked under before it is inspected.
QString extensionBeforeInspection(const QString& name, From from);

// Checks, hashes and hands each file to the upload sequence; one failing file does not stop the others.
QCoro::Task<> uploadFiles(QStringList paths, From from);

}  // namespace cloud_file_upload

// The system's file dialog, plugged in by the cloud disk's screens (tests plug their own choice).
class CloudFilePicks {
  public:
    explicit CloudFilePicks(StateContainer&) {}
    CloudFilePicks(const CloudFilePicks&) = delete;
    CloudFilePicks& operator=(const CloudFilePicks&) = delete;

    // Any file type, several at once; empty when cancelled.
    PlugPoint<QStringList()> pickLocalFiles{QStringLiteral("The local file dialog")};

    // The picked files, uploaded as `from` tells.
    QCoro::Task<> pickAndUpload(cloud_file_upload::From from);
};
