/* Everything a host program calls in libCRVN2.so: the board functions, the
   motion functions, the cutting-process sequence, the board's USB transport
   and the library's windows. */
#pragma once
#include "crvn2/commands.h"
#include "crvn2/dialogs.h"
#include "crvn2/events.h"
#include "crvn2/motion.h"
#include "crvn2/mpusb.h"
