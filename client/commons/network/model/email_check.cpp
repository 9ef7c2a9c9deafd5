/*
 * Binds the single unbindCode key through the text-only reader textIfText.
 */
#include "commons/network/model/email_check.h"

template <class Self, class Io>
void EmailCheckData::fields(Self& r, Io& io) {
    io.textIfText("unbindCode", r.unbindCode);
}

TLR_RECORD_IO_CONVERTING_JSON(EmailCheckData)
