// Local date and time texts for the log time stamps.
#pragma once

#include <ctime>

#include "wshttp/ws_string.h"

// The current local time as "HH:MM:SS" (24-hour clock); empty when it cannot
// be formatted.
WsString GetTimeString();
// The current local date as "MM/DD/YY"; empty when it cannot be formatted.
WsString GetDateString();

// The same texts for a given moment (the two above use time(nullptr)).
WsString FormatLocalTime(std::time_t when);
WsString FormatLocalDate(std::time_t when);
