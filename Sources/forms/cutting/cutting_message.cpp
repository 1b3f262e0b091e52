// Message boxes of the cutting dialogs and material tables.
#include "forms/cutting/cutting_message.h"

#include "forms/support/cp1252.h"
#include "platform/ui_port.h"

namespace crvn::forms {

int32_t ShowCuttingMessage(const CuttingMessage& message) {
  return platform::ui().message_box(Utf8ToCp1252(message.text), Utf8ToCp1252(message.caption), message.flags);
}

}  // namespace crvn::forms
