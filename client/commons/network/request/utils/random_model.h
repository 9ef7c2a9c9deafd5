#pragma once

#include "commons/json/json_kind.h"

#include <QList>
#include <QString>

#include <optional>

// How the random model changes read the first answer they ask for themselves (not through a record).
namespace random_model {

// "获取随机参数失败"
QString failureText();

// The answer's code is 200 (200.0 counts as well).
bool isOk(const Json& answer);

// The usable brandIds of the zebyun model list, in list order, values unchanged: those of each child of each
// element whose `children` is a list, not null and with a non-empty text form. Empty unless the code is 200
// and `data` is a list. Throws JsonKindError when the answer, an element or a child is not a map.
QList<Json> zebBrandIds(const Json& answer);

// The mbId of the random-model answer when the code is 200 and data holds one; nullopt otherwise. Throws
// JsonKindError when the answer, or a non-null data, is not a map.
std::optional<Json> randomMbId(const Json& answer);

}  // namespace random_model
