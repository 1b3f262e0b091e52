// A stand-in for the board's BASIC interpreter behind its console, enough
// for the console window to be shown working: it echoes what it is sent
// (line feeds as carriage return and line feed), keeps numbered program
// lines in RAM, and answers a few commands, each followed by the prompt
// "> ":
//   new          empties the RAM program
//   <n> <text>   stores line n (an empty text removes it)
//   list         lists the RAM program, "<n> <text>" a line
//   listflash    lists the FLASH program
//   saveprogram  copies RAM to FLASH;  loadprogram  copies FLASH to RAM
//   run          says it runs the program
// Byte 0x03 (break) drops the line being typed and prints the prompt, as
// the board does; zero bytes and carriage returns are ignored. Anything else prints "Syntax error".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace emu {

class ConsoleInterpreter {
 public:
  // Takes one byte sent to the console; appends what the interpreter
  // prints to out.
  void receive(uint8_t b, std::vector<uint8_t>& out);
  // The prompt, as the interpreter prints it when it starts.
  static void prompt(std::vector<uint8_t>& out);

  const std::map<uint32_t, std::string>& ram() const { return ram_; }
  const std::map<uint32_t, std::string>& flash() const { return flash_; }

 private:
  void execute(const std::string& line, std::vector<uint8_t>& out);

  static constexpr size_t kLineMax = 255;
  std::string line_;
  std::map<uint32_t, std::string> ram_;
  std::map<uint32_t, std::string> flash_;
};

}  // namespace emu
