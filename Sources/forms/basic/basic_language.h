// What the editor knows of the board's BASIC: the keyword list of the
// syntax colouring, the parameter hints shown when "(" follows a known
// name, and the auto-completion templates in the order the list shows them.
// Texts are UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms::basic {

// The 104 keywords, lower case; matched without regard to case. A few hold
// a blank or end in "(" ("for next", "in(", "outall(").
const std::vector<std::string_view>& BasicKeywords();

// The 18 parameter hints ("Max(Value1; Value2)").
const std::vector<std::string_view>& ParameterHints();
// The hint of the name that ends text just before a "(" (compared without
// regard to case), or empty. "x = max" gives "Max(Value1; Value2)".
std::string_view HintFor(std::string_view text_before_paren);

// The 59 auto-completion templates, in list order.
const std::vector<std::string_view>& CompletionTemplates();

}  // namespace crvn::forms::basic
