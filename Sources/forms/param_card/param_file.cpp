// Export and import of the parameter files through the profile INI layer.
#include "forms/param_card/param_file.h"

#include <cctype>
#include <utility>
#include <vector>

#include "forms/board_api.h"
#include "forms/runtime/forms_ui.h"
#include "forms/support/profile_ini.h"

namespace crvn::forms {
namespace {

// Hides the progress bar however the operation ends.
class VisibleWhileAlive {
 public:
  // The constructor shows the bar and the destructor hides it, so every return after the guard is
  // built, early or not, leaves the bar hidden; copying is deleted so that one guard hides it
  // once.
  explicit VisibleWhileAlive(ParamFileProgress& progress) : progress_(progress) { progress_.SetVisible(true); }
  ~VisibleWhileAlive() { progress_.SetVisible(false); }
  VisibleWhileAlive(const VisibleWhileAlive&) = delete;
  VisibleWhileAlive& operator=(const VisibleWhileAlive&) = delete;

 private:
  ParamFileProgress& progress_;
};

// Joins with ", ": {3, 17, 250} gives "3, 17, 250", and an empty list gives "".
std::string NumberList(const std::vector<int>& numbers) {
  std::string out;
  for (int n : numbers) {
    if (!out.empty()) out += ", ";
    out += std::to_string(n);
  }
  return out;
}

// Why a parameter file that exists was not read.
std::string UnreadText(ProfileSnapshot::State state, const std::string& path) {
  // Shifting by 20 gives the limit in whole mebibytes, rounded down.
  if (state == ProfileSnapshot::State::kTooLarge) {
    return "Fichier de paramètres refusé : " + path + " dépasse " + std::to_string(ProfileIni::kMaxFileBytes >> 20) +
           " Mio : il n'a pas été utilisé.";
  }
  return "Impossible de lire le fichier de paramètres " + path + ".";
}

std::string WriteErrorText(const std::string& path) {
  return "Impossible d'écrire le fichier de paramètres " + path + ".";
}

}  // namespace

std::string ParamFileKey(int number) { return "PRM_" + std::to_string(number); }

// Worked cases: "-$10" gives −16; "$FFFFFFFF", hexadecimal without a sign, gives the bit pattern
// −1; "4294967295" in decimal exceeds 0x7FFFFFFF and gives nullopt; "", "0x", "12 " with a
// trailing blank, and "1.5" all give nullopt.
std::optional<int32_t> ParseParamFileValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = std::tolower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    // Checking after every digit keeps magnitude at or below 0xFFFFFFFF before the next multiply,
    // so magnitude × 16 + 15 stays within int64.
    if (magnitude > 0xFFFFFFFFLL) return std::nullopt;
  }
  // A hexadecimal text may spell the 32-bit pattern of a negative value.
  if (base == 16 && !negative) return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  // The negative bound is one larger, so "-2147483648" is accepted.
  if (magnitude > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) return std::nullopt;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool BoardPresent() {
  int32_t status = 0;
  return board().GetBoardStatus(1, &status) != 0;
}

// The bar's maximum is reset before the presence test, but the bar is only shown after it; all 400
// reads happen before the file is opened, so a refused file still costs the reads.
ParamFileResult ExportParameters(const std::string& path, ParamFileProgress& progress) {
  ParamFileResult result;
  if (path.empty()) return result;
  progress.Reset(kParamFileCount);
  if (!BoardPresent()) {
    result.message = "La carte ne répond pas : les paramètres n'ont pas été exportés vers " + path + ".";
    return result;
  }
  VisibleWhileAlive shown(progress);
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<int> unread;
  for (int d = 0; d < kParamFileCount; ++d) {
    int32_t value = 0;
    if (board().ReadParameter(d, &value) == 1) {
      values.emplace_back(ParamFileKey(d), std::to_string(value));
    } else {
      unread.push_back(d);
    }
    progress.Step();
  }
  ProfileIni ini(path);
  const ProfileSnapshot::State state = ini.Snapshot().state();
  // A FIFO or a device is no file to keep parameters in: refused unopened.
  if (state == ProfileSnapshot::State::kNotRegular) {
    result.message = WriteErrorText(path);
    return result;
  }
  if (state == ProfileSnapshot::State::kTooLarge || state == ProfileSnapshot::State::kUnreadable) {
    result.message = UnreadText(state, path);
    return result;
  }
  // With no readable value there is nothing to write, and that counts as success; deleting stale
  // keys stops at the first failure.
  bool written = values.empty() || ini.WriteStrings(kParamFileSection, values);
  // A key left from an earlier export would stand for a value not read now.
  for (int d : unread) {
    if (!written) break;
    if (ini.ValueExists(kParamFileSection, ParamFileKey(d))) written = ini.DeleteKey(kParamFileSection, ParamFileKey(d));
  }
  if (!written) {
    result.message = WriteErrorText(path);
    return result;
  }
  // ran is set even when some reads failed; the values that were read stay written, and the
  // message names the rest.
  result.ran = true;
  if (!unread.empty()) {
    result.message = "Lecture impossible des paramètres " + NumberList(unread) +
                     " : ils ne figurent pas dans le fichier " + path + ".";
  }
  return result;
}

ParamFileResult ImportParameters(const std::string& path, ParamFileProgress& progress) {
  ParamFileResult result;
  // Here the presence test comes before the empty-path check, the reverse of ExportParameters, so
  // an empty path with no board still gets a message.
  if (!BoardPresent()) {
    result.message = "La carte ne répond pas : les paramètres n'ont pas été importés.";
    return result;
  }
  if (path.empty()) return result;
  // One read of the file; every key is then looked up in memory.
  const ProfileSnapshot file = ProfileIni(path).Snapshot();
  if (file.state() != ProfileSnapshot::State::kRead) {
    result.message = UnreadText(file.state(), path);
    return result;
  }
  // A file without the section is not refused: the message is set and the loop still runs, but
  // every lookup yields "", which parses to nullopt, so nothing is written and ran ends true.
  if (!file.SectionExists(kParamFileSection)) {
    result.message = std::string("Le fichier ") + path + " ne contient pas la section [" + kParamFileSection +
                     "] : aucun paramètre n'a été importé.";
  }
  progress.Reset(kParamFileCount);
  VisibleWhileAlive shown(progress);
  for (int d = 0; d < kParamFileCount; ++d) {
    // Returning here leaves ran false; the guard still hides the bar.
    if (UnloadBegun()) return result;  // cut short by the unload, as a cancel would: nothing ran
    int32_t current = 0;
    const bool known = board().ReadParameter(d, &current) == 1;
    const std::string text = file.ReadString(kParamFileSection, ParamFileKey(d), "");
    const std::optional<int32_t> wanted = ParseParamFileValue(text);
    // A failed board read makes the file's value be written whatever the board holds; a missing or
    // unparsable key writes nothing.
    if (wanted && (!known || *wanted != current)) board().WriteParameter(d, *wanted, 1, 1000);
    progress.Step();
  }
  result.ran = true;
  return result;
}

}  // namespace crvn::forms
