// A write followed by the read of its reply on two open transport handles,
// for the command layer's transaction: the checks, time-outs, results and
// last errors of _MPUSBWrite followed by _MPUSBRead, in one call to the
// back-end where it offers one (see UsbDriver::write_then_read).
#pragma once
#include <cstdint>

#include "core/usb/usb_driver.h"
#include "crvn2/mpusb.h"

namespace crvn::usb {

// Writes size bytes on write_handle within write_ms and, when every byte
// went out, reads one message of at most reply_size bytes on read_handle
// within read_ms; *got is the count read (0 unless kDone).
ExchangeResult write_then_read(MPUSB_HANDLE write_handle, const uint8_t* data, uint32_t size, uint32_t write_ms,
                               MPUSB_HANDLE read_handle, uint8_t* reply, uint32_t reply_size, uint32_t* got,
                               uint32_t read_ms);

}  // namespace crvn::usb
