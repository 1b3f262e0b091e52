// libCRVN2.so exports its contracted names and nothing else of ours: every
// defined dynamic symbol is an _MPUSB or _CRVN_ function, a window-pointer
// variable, or a name the linker itself adds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs nm on the library through popen and collects the third field of each line. Stderr is
// discarded, so a missing file or tool gives an empty set rather than an error, and the caller's
// ASSERT_FALSE catches that.
std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
  std::set<std::string> names;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof(line), p) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Lines with fewer than three fields are skipped. A version suffix after '@' is cut off, so
    // "name@@X" and "name" count as the same export.
    if (fields >> address >> type >> name) names.insert(name.substr(0, name.find('@')));
  }
  ::pclose(p);
  return names;
}

// Because rfind starts at position 0, it can only match there, so this is true exactly when s
// begins with prefix.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(ExportedSymbols, OnlyTheContractedNames) {
  const char* root = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(root, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const std::set<std::string> names = defined_dynamic_symbols(std::string(root) + "/Sources/libCRVN2.so");
  ASSERT_FALSE(names.empty()) << "nm listed nothing";

  const std::set<std::string> windows = {"_FormParamCard", "_FormUserEEPROM", "_FormUserMBbits", "_BasicDlg",
                                         "_THCStatusDlg"};
  const std::set<std::string> linker = {"_init", "_fini", "__bss_start", "_edata", "_end"};
  // Forward check: every defined name must be ours (an _MPUSB or _CRVN_ prefix, or a window
  // pointer) or one the linker adds. Each stray name fails with its own message.
  for (const auto& name : names) {
    const bool ours = starts_with(name, "_MPUSB") || starts_with(name, "_CRVN_") || windows.count(name) != 0;
    EXPECT_TRUE(ours || linker.count(name) != 0) << "unexpected export: " << name;
  }
  // Reverse check: each contracted function must be present. The set holds each name at most once,
  // so count is 0 or 1.
  for (const char* f : {"_MPUSBGetDeviceCount", "_MPUSBOpen", "_MPUSBGetDeviceDescriptor",
                        "_MPUSBGetConfigurationDescriptor", "_MPUSBGetStringDescriptor", "_MPUSBSetConfiguration",
                        "_MPUSBRead", "_MPUSBWrite", "_MPUSBReadInt", "_MPUSBClose", "_CRVN_SetVerboseMode",
                        "_CRVN_BasicControlDlg", "_CRVN_ParametersDlg", "_CRVN_UserEEPROMDlg", "_CRVN_UserMBBitDlg",
                        "_CRVN_PlasmaSettingDlg"}) {
    EXPECT_EQ(names.count(f), 1u) << "missing export: " << f;
  }
  for (const auto& w : windows) EXPECT_EQ(names.count(w), 1u) << "missing window pointer: " << w;
}

// The windows' views are a module of their own: the library itself needs
// no Qt library.
TEST(ExportedSymbols, TheLibraryNeedsNoQt) {
  const char* root = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(root, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  // readelf -d prints the dynamic section, where each (NEEDED) line names one shared library the
  // loader must find.
  const std::string command = "readelf -d '" + std::string(root) + "/Sources/libCRVN2.so' 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[1024];
  int needed = 0;
  while (std::fgets(line, sizeof(line), p) != nullptr) {
    const std::string l = line;
    if (l.find("(NEEDED)") == std::string::npos) continue;
    ++needed;
    EXPECT_EQ(l.find("Qt"), std::string::npos) << l;
  }
  ::pclose(p);
  // At least one NEEDED line is required, so empty output from a wrong path or a missing readelf
  // does not pass by default.
  EXPECT_GT(needed, 0);
}

}  // namespace
