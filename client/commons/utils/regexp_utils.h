#pragma once

#include <QString>

namespace RegExpUtils {

// Mainland mobile numbers of the carriers' allocated prefixes; the password login accepts only these.
bool chinaPhoneNumber(const QString& text);

}  // namespace RegExpUtils
