// Typed "%s"/"%i" formatting of resource texts and UTF-8-safe cutting.
#include "app/text_format.h"

#include "app/string_table.h"

namespace downloader {

std::string CutUtf8(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the lead byte of the sequence the
  // cut falls into, then drop that sequence when it does not fit whole.
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
  if (lead < end || (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = lead;
  return text.substr(0, end);
}

std::string FormatText(const std::string& format, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char conv = format[i + 1];
    if (conv == '%') {
      out += '%';
      ++i;
    } else if (conv == 's' || conv == 'i') {
      if (next < args.size()) {
        const FormatArg& arg = args[next];
        out += arg.is_text ? arg.text : std::to_string(arg.number);
      }
      ++next;
      ++i;
    } else {
      out += c;
    }
    if (out.size() > 4 * kFormatLimit) break;  // bounded work for long arguments
  }
  return CutUtf8(out, kFormatLimit);
}

std::string FormatResource(int id, const std::vector<FormatArg>& args) {
  return FormatText(LoadResourceString(id), args);
}

}  // namespace downloader
