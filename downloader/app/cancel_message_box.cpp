// Texts of the keep, delete or resume question.
#include "app/cancel_message_box.h"

#include "app/string_table.h"

namespace downloader {

CancelMessageBox::CancelMessageBox()
    : title_(LoadResourceString(kStrProductTitle)),
      text_(LoadResourceString(kStrCancelQuestion)),
      keep_(LoadResourceString(kStrKeep)),
      delete_(LoadResourceString(kStrDelete)),
      resume_(LoadResourceString(kStrResume)) {}

}  // namespace downloader
