// Query parameters of a request: the escaping of names and values, the
// "&name=value" pairs a request collects, and the full URL that a worker
// hands to its session (the base URL, then "?" and the pairs, so a query
// with parameters starts with "?&").
#pragma once

#include "wshttp/ws_string.h"

// Every byte that is an ASCII letter or digit is kept; every other byte
// (blank, "-", ".", "_", "~" and 0x80..0xFF included) becomes "%" and two
// upper-case hexadecimal digits. A multibyte character gives one escape per
// byte; there is no "+" for the blank.
WsString WsUrlEscape(const WsString& text);

// Appends "&", the escaped name, "=" and the escaped value to parameters.
void WsAppendUrlParameter(WsString& parameters, const WsString& name, const WsString& value);

// url unchanged when parameters is empty; otherwise url + "?" + parameters.
WsString WsBuildRequestUrl(const WsString& url, const WsString& parameters);
