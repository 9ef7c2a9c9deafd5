/*
 * Form-encodes query parameters: each key and value is turned into UTF-8 and escaped byte by byte,
 * and encode joins the pairs with "&" in list order.
 */
#include "commons/json/query_string.h"

namespace query_string {

QByteArray encodeComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Each byte takes at most three output characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble then low nibble, so "/" becomes "%2F" and the UTF-8 bytes of "é" become
            // "%C3%A9".
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

QByteArray encode(const QueryParams& params) {
    QByteArray out;
    for (const QueryParam& p : params) {
        if (!out.isEmpty()) out += '&';
        out += encodeComponent(p.key);
        // A parameter without value is a bare key; an empty text value still writes "key=".
        if (p.value) {
            out += '=';
            out += encodeComponent(*p.value);
        }
    }
    return out;
}

}  // namespace query_string
