// The keyword, hint and template tables of the BASIC editor.
#include "forms/basic/basic_language.h"

#include <cctype>

namespace crvn::forms::basic {

namespace {

// Name bytes for the hint lookup are those std::isalnum accepts, plus the underscore; any other
// byte ends the name that HintFor takes.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Sizes are compared first, so a mere prefix never matches: "dfd" equals "DFD" but not "DFDBit".
// Only single bytes are folded, through std::tolower.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Built once, on the first call, as a function-local static and shared by reference; the views
// point into string literals, so they stay valid for the whole run. The entries must stay lower
// case, because the tokeniser lowers only the line's bytes before comparing.
const std::vector<std::string_view>& BasicKeywords() {
  static const std::vector<std::string_view> k = {
      "alias",    "all",       "and",      "as",      "attach",      "auto",      "call",     "case",
      "cfunction", "clear",    "dec",      "declare", "default",     "dfd",       "dfm",      "dim",
      "do",       "double",    "each",     "else",    "elseif",      "end",       "endif",    "error",
      "exit",     "explicit",  "export",   "external", "false",      "finally",   "for",      "for next",
      "funcaddr", "function",  "giant",    "goaddr",  "gosub",       "goto",      "if",       "iff",
      "ift",      "ifz",       "import",   "in",      "in(",         "inall",     "inc",      "internal",
      "is",       "librarys",  "loop",     "mod",     "module",      "new",       "next",     "not",
      "nothing",  "off",       "on",       "option",  "or",          "outall",    "outall(",  "print",
      "program",  "protected", "public",   "quit",    "read",        "redim",     "return",   "sbyte",
      "select",   "setinputint", "sfunction", "shared", "single",    "slong",     "sshort",   "static",
      "step",     "stop",      "string",   "sub",     "subaddr",     "swap",      "then",     "to",
      "true",     "try",       "type",     "typeof",  "ubyte",       "ulong",     "union",    "until",
      "ushort",   "version",   "void",     "when",    "while",       "write",     "xlong",    "xor",
  };
  return k;
}

// Unlike the templates, the hints separate parameters with ";"; HintFor matches only the part of
// each hint before its "(".
const std::vector<std::string_view>& ParameterHints() {
  static const std::vector<std::string_view> h = {
      "ShowMessage(string Msg)",
      "MessageDlg(string Msg; TMsgDlgType DlgType; TMsgDlgButtons Buttons; LongInt: HelpCtx)",
      "DFMBit(DFM_Number; Value)",
      "DFDBit(DFD_Number; Value)",
      "Max(Value1; Value2)",
      "Min(Value1; Value2)",
      "DFD(InputNumber)",
      "DFM(InputNumber)",
      "In(InputNumber)",
      "AIn(ChanelNumber 1 to 4)",
      "AInV(ChanelNumber 1 to 4)",
      "UserMem(MemoryNumbre 0 to 9)",
      "GetPos(Axe_number)",
      "GetPrm(Parameter_number)",
      "GetEEData8(Data_number 0 to 1023)",
      "GetEEData16(Data_number 0 to 511)",
      "GetEEData32(Data_number 0 to 255)",
      "GetEEDataFloat(Data_number 0 to 255)",
  };
  return h;
}

std::string_view HintFor(std::string_view text) {
  // Walks back from the end over name bytes to find where the trailing name starts: for "x = max"
  // (size 7), start stops at 4 because text[3] is a blank, giving "max".
  size_t start = text.size();
  while (start > 0 && is_name_char(text[start - 1])) --start;
  const std::string_view name = text.substr(start);
  // Text that is empty, or that ends in a blank or a symbol, has no name and gets no hint.
  if (name.empty()) return {};
  for (std::string_view hint : ParameterHints()) {
    // The first hint in table order whose name matches wins; with no "(" in a hint, find gives
    // npos and substr compares the whole hint.
    if (same_text_ignoring_case(hint.substr(0, hint.find('(')), name)) return hint;
  }
  return {};
}

// The order here is the order the completion list shows. Call forms with placeholders are mixed
// with statement forms whose arguments follow a blank, and "OUT Numéro, Valeur" holds UTF-8 bytes
// above 0x7F.
const std::vector<std::string_view>& CompletionTemplates() {
  static const std::vector<std::string_view> t = {
      "AIn(Chanel)",
      "AInV(Chanel)",
      "DFD(Input)",
      "DFDBit(NoDFD,Value)",
      "DFM(Input)",
      "DFMBit(NoDFM,Value)",
      "GetCnt1",
      "GetCnt2",
      "GetEEData8(Data_number)",
      "GetEEData16(Data_number)",
      "GetEEData32(Data_number)",
      "GetEEDataFloat(Data_number)",
      "GetEncoder",
      "GetPos(Axe_number)",
      "GetPrm(Parameter_number)",
      "GetInAll",
      "GetOut(Output)",
      "GetOutAll",
      "GetMBBit(NoBit)",
      "GetMBRegister(NoRegister)",
      "GetUserMem(Data_number)",
      "GetUserMemF(Data_number)",
      "In(Input)",
      "IsMBReceived",
      "IsMBPrmChanged",
      "IsEEDataChanged",
      "Max(Value1,Value2)",
      "Min(Value1,Value2)",
      "MoveAxe NoAxe,Accel,Speed,Decel,Target",
      "MoveInterp AxesBit,Accel,Vitesse,Decel,Targets",
      "OUT Numéro, Valeur",
      "OUTALL Valeur",
      "Pause ppp",
      "Probe",
      "SetAna Canal,Valeur",
      "SetAnaV Canal,Tension",
      "SetCnt CompteurNo,Valeur",
      "SetEEData8 Adresse,Valeur",
      "SetEEData16 Adresse,Valeur",
      "SetEEData32 Adresse,Valeur",
      "SetEEDataFloat Adresse,Valeur",
      "SetInputInt InterruptNo,Type,InNo,Label",
      "SetMBBit Adresse,Valeur",
      "SetMBReg Adresse,Valeur",
      "SetPos AxeNo,Valeur",
      "SetPrm Numero,Valeur",
      "SetTick InterruptNo,Periode,Label",
      "SetUserMem MemNo,Valeur",
      "SetUserMemF MemNo,Valeur",
      "Status1",
      "Status2",
      "Status3",
      "Status4",
      "StsBit(Bit_number)",
      "StopAxe AxeBit",
      "Tick",
      "Timer",
      "Unlock",
      "UserMem(MemoryNumbre)",
  };
  return t;
}

}  // namespace crvn::forms::basic
