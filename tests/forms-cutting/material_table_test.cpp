// The material table: its file byte for byte, loads of damaged files, the
// check cells, the row-leaving check, row moves, failed saves and the
// combo entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cutting_test_support.h"
#include "forms/cutting/material_table.h"
#include "forms/cutting/material_table_file.h"

namespace crvn::forms {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::Utf16Le;
using testing::WriteBytes;

// A plasma file whose lines are given in UTF-8, as this window writes it.
std::string Utf16File(const std::vector<std::string>& lines) {
  // Starts with the UTF-16LE byte order mark and ends each line with CR LF, the framing that the
  // expected and damaged files below are also built on.
  std::string out = "\xFF\xFE";
  for (const std::string& line : lines) out += Utf16Le(line + "\r\n");
  return out;
}

// Rebuilds the expected file: the size line "14,99" (columns, then rows counting header row 0),
// one "cw column,width" line per column, the headers of columns 1 to 13 in row 0, then for rows 1
// to 98 the row number in column 0 and "N" in check columns 6, 7, 9, 11 and 12; empty cells get no
// line.
TEST(MaterialTableFile, UntouchedTableIsWrittenByteForByte) {
  std::vector<std::string> lines = {"14,99"};
  const int widths[] = {30, 157, 78, 77, 55, 55, 53, 69, 66, 67, 59, 37, 37, 92};
  for (int c = 0; c < 14; ++c) lines.push_back("cw " + std::to_string(c) + "," + std::to_string(widths[c]));
  // A header's line break is a tab in the file, while the decoded grid holds it as "\r", as the
  // "Hauteur\ramorçage" check further down shows.
  const char* headers[] = {"Nom", "Hauteur\tamorçage", "Temps\tamorçage", "Hauteur\tcoupe", "Vitesse\tCoupe",
                           "Palpage\tunique", "Utilisation\tTHC", "Tension\td'arc", "Retour\ttorche OK", "Intensité",
                           "Opt1", "Opt2", "Opt3"};
  for (int c = 1; c < 14; ++c) lines.push_back(std::to_string(c) + ",0," + headers[c - 1]);
  for (int r = 1; r <= 98; ++r) {
    const std::string row = std::to_string(r);
    lines.push_back("0," + row + "," + row);
    for (int c : {6, 7, 9, 11, 12}) lines.push_back(std::to_string(c) + "," + row + ",N");
  }
  const std::string bytes = EncodeMaterialTable(EmptyMaterialTable(MaterialKind::kPlasma));
  EXPECT_EQ(bytes, Utf16File(lines));
  // The BOM, "ç" as E7 00 and the header's line break as a tab.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.find(std::string("r\0\t\0a\0m\0o\0r\0\xE7\0", 14)), std::string::npos);
}

// A cell line is "column,row,text", so a name with commas only comes back whole if everything
// after the second comma is kept as text; the en dash needs the UTF-16 file.
TEST(MaterialTableFile, SaveAndLoadKeepNamesWithCommasAndUnicode) {
  TempDir dir;
  MaterialTableData table = EmptyMaterialTable(MaterialKind::kOxyFuel);
  table.cell(kColName, 4) = "Acier, 10 mm – S235";
  table.cell(kColCutSpeed, 4) = "12,5";
  table.cell(kColThcActive, 4) = "Y";
  table.widths[1] = 200;
  std::string error;
  ASSERT_TRUE(SaveMaterialTable(table, dir.file("MaterialDataOxy.txt"), &error)) << error;
  MaterialTableData back;
  ASSERT_EQ(LoadMaterialTable(MaterialKind::kOxyFuel, dir.file("MaterialDataOxy.txt"), &back, &error),
            MaterialFileLoad::kRead);
  EXPECT_EQ(back.cells, table.cells);
  EXPECT_EQ(back.widths[1], 200);
}

// Each case must decode into the design's 14 by 99 table whatever its size line says. Row 99 lies
// past the last material row 98 and column 20 past column 13, so both are dropped. "1.5", "6x" and
// negative coordinates are skipped, as are truncated lines, which leaves only row 5's name.
TEST(MaterialTableFile, DamagedFilesOpenAsUsableTables) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string name_row_5;
  };
  const Case cases[] = {
      {"size line only", {"14,99"}, ""},
      {"zero size", {"0,0", "1,5,Inox"}, "Inox"},
      {"bad size line", {"abc", "1,5,Inox"}, "Inox"},
      {"huge size", {"2000000000,2000000000", "1,5,Inox", "1,150,Loin", "20,5,Loin"}, "Inox"},
      {"bigger size, cells beyond the table", {"20,150", "1,5,Inox", "1,99,Loin", "14,5,Loin"}, "Inox"},
      {"not integers", {"14,99", "1,5,Inox", "1.5,6,X", "1,6x,X", "-1,5,X", "1,-5,X", "cw 1,abc"}, "Inox"},
      {"cut lines", {"14,99", "1,5,Inox", "1", "1,", ",,"}, "Inox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "\xFF\xFE";
    for (const std::string& line : c.lines) file += Utf16Le(line + "\r\n");
    const MaterialTableData t = DecodeMaterialTable(MaterialKind::kPlasma, file);
    EXPECT_EQ(t.cell(kColName, 5), c.name_row_5);
    for (int r = 6; r <= 98; ++r) EXPECT_EQ(t.cell(kColName, r), "") << r;
    EXPECT_EQ(t.cell(kColNumber, 98), "98");
    EXPECT_EQ(t.cell(kColThcActive, 98), "N");
    EXPECT_EQ(t.cell(2, 0), "Hauteur\ramorçage");
    // No case has a usable width line, "cw 1,abc" included, so every case falls back to the design
    // widths.
    EXPECT_EQ(t.widths, kMaterialDesignWidths);
    // What was dropped is not written again.
    EXPECT_EQ(EncodeMaterialTable(t).find(Utf16Le("Loin")), std::string::npos);
  }
}

// Without a BOM the bytes are read as CP1252, and both a lone LF and a lone CR end a line; the
// lines "0,3,77", "0,0,x" and "1,0,Autre" change nothing.
TEST(MaterialTableFile, AnsiFileWithoutBomAndOtherLineEndsLoad) {
  // CP1252 "é" is E9; LF and CR line ends.
  const std::string file = "14,99\n1,3,T\xF4le \xE9paisse\r2,3,3\n0,3,77\n0,0,x\n1,0,Autre";
  const MaterialTableData t = DecodeMaterialTable(MaterialKind::kPlasma, file);
  EXPECT_EQ(t.cell(kColName, 3), "Tôle épaisse");
  EXPECT_EQ(t.cell(kColPierce, 3), "3");
  // Headers and numbers come from the design, not from the file.
  EXPECT_EQ(t.cell(kColNumber, 3), "3");
  EXPECT_EQ(t.cell(kColNumber, 0), "");
  EXPECT_EQ(t.cell(kColName, 0), "Nom");
}

// Only the exact text "Y" survives an encode and decode round trip in a check column; "y", "1",
// empty, "Yes" and " Y" come back as "N". The cut speed column keeps any text it is given.
TEST(MaterialTable, CheckCellsHoldOnlyYOrN) {
  const std::pair<const char*, const char*> cases[] = {{"Y", "Y"}, {"N", "N"}, {"y", "N"}, {"1", "N"},
                                                       {"", "N"},  {"Yes", "N"}, {" Y", "N"}};
  for (const auto& [read, kept] : cases) {
    MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
    for (int c : {6, 7, 9, 11, 12}) t.cell(c, 20) = read;
    t.cell(kColCutSpeed, 20) = read;  // a number column is left alone
    const MaterialTableData back = DecodeMaterialTable(MaterialKind::kPlasma, EncodeMaterialTable(t));
    for (int c : {6, 7, 9, 11, 12}) EXPECT_EQ(back.cell(c, 20), kept) << "'" << read << "' column " << c;
    EXPECT_EQ(back.cell(kColCutSpeed, 20), read);
  }
}

// CheckRowLeaving checks a named row's columns 2 to 5 in order, then column 8 if column 7 is "Y".
// A single blank counts as a value: with column 4 set to " ", the check fails at column 5.
TEST(MaterialTable, RowLeavingNamesTheFirstMissingValue) {
  struct Case {
    std::vector<std::pair<int, const char*>> cells;
    int column;  // 0: the row may be left
    const char* text;
  };
  const Case cases[] = {
      {{{2, "9"}, {3, "9"}, {4, "9"}, {5, "9"}}, 0, nullptr},  // no name: never checked
      {{{1, "Acier"}}, 2, "Hauteur d'amorçage obligatoire"},
      {{{1, "Acier"}, {2, "3"}}, 3, "Temps d'amorçage obligatoire"},
      {{{1, "Acier"}, {2, "3"}, {3, "0,5"}}, 4, "Hauteur de coupe obligatoire"},
      {{{1, "Acier"}, {2, "3"}, {3, "0,5"}, {4, " "}}, 5, "Vitesse de coupe obligatoire"},
      {{{1, "Acier"}, {2, "3"}, {3, "0,5"}, {4, "1"}, {5, "20"}, {7, "Y"}}, 8,
       "Tension d'arc obligatoire si THC actif"},
      {{{1, "Acier"}, {2, "3"}, {3, "0,5"}, {4, "1"}, {5, "20"}, {7, "N"}}, 0, nullptr},
      {{{1, "Acier"}, {2, "3"}, {3, "0,5"}, {4, "1"}, {5, "20"}, {7, "Y"}, {8, "120"}}, 0, nullptr},
      // The first failure wins: a missing pierce height before a missing voltage.
      {{{1, "Acier"}, {3, "0,5"}, {4, "1"}, {5, "20"}, {7, "Y"}}, 2, "Hauteur d'amorçage obligatoire"},
  };
  for (const Case& c : cases) {
    MaterialRow row;
    for (const auto& [col, text] : c.cells) row[col] = text;
    const auto failure = CheckRowLeaving(row);
    if (c.column == 0) {
      EXPECT_FALSE(failure.has_value()) << failure->text;
    } else {
      ASSERT_TRUE(failure.has_value()) << c.text;
      EXPECT_EQ(failure->column, c.column);
      EXPECT_STREQ(failure->text, c.text);
    }
  }
}

// Moving row 10 to 3 shifts rows 3 to 9 down by one, so M9 lands on row 10 and row 11 is
// untouched. Moving row 3 to 98 then shifts rows 4 to 98 up by one, so M98 ends on row 97.
TEST(MaterialTable, MovedRowsTakeTheNumbersOfTheirPlaces) {
  MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
  for (int r = 1; r <= 98; ++r) t.cell(kColName, r) = "M" + std::to_string(r);
  ASSERT_TRUE(MoveMaterialRow(&t, 10, 3));
  EXPECT_EQ(t.cell(kColName, 3), "M10");
  EXPECT_EQ(t.cell(kColName, 4), "M3");
  EXPECT_EQ(t.cell(kColName, 10), "M9");
  EXPECT_EQ(t.cell(kColName, 11), "M11");
  ASSERT_TRUE(MoveMaterialRow(&t, 3, 98));
  EXPECT_EQ(t.cell(kColName, 98), "M10");
  EXPECT_EQ(t.cell(kColName, 97), "M98");
  for (int r = 1; r <= 98; ++r) EXPECT_EQ(t.cell(kColNumber, r), std::to_string(r));
  EXPECT_EQ(MaterialRowOfEntry(MaterialEntries(t)[2].text), 3);
  // Row 0 is the header row and row 99 lies past the last material row, so both moves are refused.
  EXPECT_FALSE(MoveMaterialRow(&t, 0, 3));
  EXPECT_FALSE(MoveMaterialRow(&t, 3, 99));
}

// Both a missing folder and a folder without write permission make the save return false with a
// reason in French, and the old file's bytes stay unchanged.
TEST(MaterialTableFile, FailedSaveReportsAndKeepsTheOldFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SaveMaterialTable(EmptyMaterialTable(MaterialKind::kPlasma), dir.file("missing/MaterialData.txt"),
                                 &error));
  EXPECT_NE(error.find("missing/MaterialData.txt : le fichier ou son dossier n'existe pas."), std::string::npos) << error;

  // A folder that cannot be written: the old file stays whole.
  const std::string path = dir.file("MaterialData.txt");
  WriteBytes(path, "old");
  if (::geteuid() != 0) {  // root writes anyway
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    error.clear();
    EXPECT_FALSE(SaveMaterialTable(EmptyMaterialTable(MaterialKind::kPlasma), path, &error));
    EXPECT_NE(error.find(" : accès refusé."), std::string::npos) << error;
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadBytes(path), "old");
  }
}

// MaterialRowOfEntry reads the digits that lead the entry. Text without leading digits, or with a
// number as large as 99999999999, gives row 1. Row 0 and row 150 are returned as they are, even
// though they lie outside rows 1 to 98.
TEST(MaterialTable, RowOfEntry) {
  const std::pair<const char*, int> cases[] = {
      {"7 - Acier", 7}, {"12 - Inox 3-4 mm", 12}, {"98 - 42", 98}, {"Acier", 1},   {"", 1},
      {"- Acier", 1},   {"x - Acier", 1},         {"0 - Acier", 0}, {"150 - Loin", 150}, {"99999999999 - x", 1},
      {"22-x", 2},  // the number stands before the blank that precedes the hyphen
  };
  for (const auto& [entry, row] : cases) EXPECT_EQ(MaterialRowOfEntry(entry), row) << entry;
  MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
  t.cell(kColName, 2) = "Alu";
  t.cell(kColName, 40) = "Cuivre";
  // Only rows with a name are listed, in row order, each as "row - name".
  const auto entries = MaterialEntries(t);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "2 - Alu");
  EXPECT_EQ(entries[1].text, "40 - Cuivre");
}

}  // namespace
}  // namespace crvn::forms
