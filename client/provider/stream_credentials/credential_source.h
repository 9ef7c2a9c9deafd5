#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "provider/stream_entry.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// Where the stream credentials of one provider line come from and how a load hands them on: the
// request for its phones, the answers in the envelope's data, and the host's side of the load.
// zijieyun requests nothing: its phones connect without credentials.
namespace stream_credentials {

// Answers by the key the line answers with: the phone id, or the cloud id on aliyun.
using Answers = QHash<QString, StreamEntry>;

// When a load tells the host the control selection again.
enum class SelectionHandOver { never, beforePublish, afterPreviews };

// How a load hands its preview records to the host.
enum class PreviewHandOver {
    atOnce,
    // In small slices with a pause between them, when there are more than one slice holds.
    pacedSlices,
    // The phones on screen first, in large slices.
    visibleFirst,
};

struct CredentialSource {
    // Builds the request for these phones and calls the line's endpoint; none where nothing is fetched.
    QCoro::Task<ApiResponse<BaseResponse>> (*request)(QStringList ids, int forceRefresh) = nullptr;
    // The answers in the data of an envelope that succeeded.
    Answers (*answers)(const Json& data) = nullptr;
    // A refused request shows "拉取云机连接信息失败" and ends the load rather than failing it.
    bool noticeOnFailure = false;
    // The answer may say that one of its phones is being swapped meanwhile.
    bool mayAskForRecheck = false;
    // A load that went stale during the request ends before the answer is looked at.
    bool endsWhenStale = false;
    // The host knows the line's previews by cloud id: a phone fetched anew leaves the host's preview
    // on its own while its answer is merged, instead of with the others by id before the request.
    bool previewsByCloudId = false;
    // A phone this load asked for and got no usable credentials for is reconnected on its own, while
    // it has been reconnected at most this many times.
    std::optional<int> automaticReconnects;
    SelectionHandOver selectionHandOver = SelectionHandOver::never;
    PreviewHandOver previewHandOver = PreviewHandOver::atOnce;
};

const CredentialSource& sourceFor(SupplierLine line);

// The answer's `list` when its data is a map; anything else counts as no items.
Json listOf(const Json& data);
// The service marks an answer with `status` true when one of its phones is being swapped meanwhile.
bool asksForRecheck(const Json& data);
// The data of a credential answer's envelope.
Json dataOf(const BaseResponse& envelope);
// The text a failed credential load shows.
QString failureText(std::exception_ptr failure);
// Parsed credential maps as entries.
Answers answersOf(const QHash<QString, QVariantMap>& credentials);
// aliyun answers by cloud id: {instanceId, ticket}. Also the answer of the aliyun refresh.
Answers aliyunAnswers(const Json& data);

namespace sources {
extern const CredentialSource baiduyun;
extern const CredentialSource huaweiyun;
extern const CredentialSource aliyun;
extern const CredentialSource zebyun;
extern const CredentialSource zijieyun;
}  // namespace sources

}  // namespace stream_credentials
