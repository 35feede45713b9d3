#include "rewrite/amount_units.h"

#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

std::string transformed(const std::string& input, const char* offsets, float factor = 1.0f) {
  GCodeArray record;
  std::string out;
  transformLines(input, parseOffsets(offsets), factor, false, &record, &out);
  return out.substr(0, out.size() - messages::kClosingLine.size());
}

// An amount with a unit is taken in the units in force on each line, the line that names
// G20 or G21 itself included; one without is in the line's units as they stand.
TEST(AmountUnits, AreConvertedToTheUnitsOfEachLine) {
  const struct {
    const char* input;
    const char* offsets;
    float factor;
    const char* output;
  } cases[] = {
      // Millimetre files: mm as it is, in times 25.4.
      {"G21\nG1 X1 Y1\n", "x:10mm,y:0.5in", 1.0f, "G21 \nG1 X11 Y13.7000 \n"},
      {"G1 X1 Y1\n", "x:2in,y:3", 1.0f, "G1 X51.8000 Y4 \n"},
      // Inch files: mm over 25.4, in as it is, and no unit as it is.
      {"G20\nG1 X1 Y1 Z0\n", "x:25.4mm,y:0.5in,z:-0.02in", 1.0f, "G20 \nG1 X2 Y1.5000 Z-0.0200 \n"},
      {"G20 G1 X1\n", "x:12.7mm", 1.0f, "G20 G1 X1.5000 \n"},
      {"G20\nG1 X1\n", "x:1", 1.0f, "G20 \nG1 X2 \n"},
      // A file that changes units part-way: each line in its own.
      {"G1 X0\nG20\nG1 X0\nG21 G1 X0\n", "x:1in", 1.0f,
       "G1 X25.4000 \nG20 \nG1 X1 \nG21 G1 X25.4000 \n"},
      {"G20\nG1 X1\nG21\nG1 X1\n", "x:10mm", 1.0f, "G20 \nG1 X1.3937 \nG21 \nG1 X11 \n"},
      // Translated before the scale, in the line's units.
      {"G20\nG1 X1\n", "x:25.4mm", 2.0f, "G20 \nG1 X4 \n"},
      // Increments are not moved, whatever the unit.
      {"G20 G91\nG1 X1\n", "x:25.4mm", 1.0f, "G20 G91 \nG1 X1 \n"},
      // Units on other keys: F and E are lengths of the line's units too.
      {"G20\nG1 X1 F10\n", "f:25.4mm", 1.0f, "G20 \nG1 X1 F11 \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transformed(c.input, c.offsets, c.factor), c.output)
        << c.input << " with " << c.offsets;
  }
}

TEST(AmountUnits, OnlyMmAndInMayFollowTheNumber) {
  const struct {
    const char* text;
    std::string error;
  } cases[] = {
      {"x:10mm", ""},
      {"x:10 MM, y:-0.5In ", ""},
      {"x:+1.5e1mm", ""},
      {"x:10cm", messages::invalidOffset("x:10cm", messages::kNotAUnit)},
      {"x:10m", messages::invalidOffset("x:10m", messages::kNotAUnit)},
      {"x:10inch", messages::invalidOffset("x:10inch", messages::kNotAUnit)},
      {"x:10 mm mm", messages::invalidOffset("x:10 mm mm", messages::kNotAUnit)},
      {"x:0x10", messages::invalidOffset("x:0x10", messages::kNotAUnit)},
      {"x:1e", messages::invalidOffset("x:1e", messages::kNotAUnit)},
      {"x:mm", messages::invalidOffset("x:mm", messages::kNotANumber)},
      {"y:1,x:1e39in", messages::invalidOffset("x:1e39in", messages::kNotFinite)},
  };
  for (const auto& c : cases) EXPECT_EQ(offsetsError(c.text), c.error) << c.text;
}

TEST(AmountUnits, ReadTheUnitAfterTheWholeNumber) {
  const struct {
    const char* text;
    float value;
    AmountUnit unit;
  } cases[] = {
      {"10", 10.0f, AmountUnit::kFile},    {" -2.5mm", -2.5f, AmountUnit::kMillimetre},
      {"1e1in", 10.0f, AmountUnit::kInch}, {".5\tIN\t", 0.5f, AmountUnit::kInch},
      {"10cm", 10.0f, AmountUnit::kFile},  {"1E-1 mm", 0.1f, AmountUnit::kMillimetre},
  };
  for (const auto& c : cases) {
    const UnitAmount amount = readUnitAmount(c.text);
    EXPECT_EQ(amount.value, c.value) << c.text;
    EXPECT_EQ(amount.unit, c.unit) << c.text;
  }
  EXPECT_EQ(amountIn(UnitAmount{1.0f, AmountUnit::kInch}, false), 25.4f);
  EXPECT_EQ(amountIn(UnitAmount{25.4f, AmountUnit::kMillimetre}, true), 1.0f);
  EXPECT_EQ(amountIn(UnitAmount{3.0f, AmountUnit::kFile}, true), 3.0f);
}

}  // namespace
}  // namespace pathwrangle
