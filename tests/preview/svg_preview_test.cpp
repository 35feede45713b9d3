// The SVG preview as a user sees it: rendered by a real renderer (librsvg's rsvg-convert) and
// checked pixel by pixel, parsed by a real XML parser, and bounded in size on a huge job.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

ToolResult runProgram(const ScratchDirectory& dir, const char* program,
                      const std::vector<std::string>& args) {
  ToolRun how = inDirectory(dir);
  how.executable = program;
  return runTool(args, how);
}

// A rendered picture and the millimetre coordinates of its view.
struct Picture {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<unsigned char> rgb;
  double left = 0, top = 0, viewWidth = 1, viewHeight = 1;

  // The colour of the pixel at the point (x, y) in millimetres, Y upwards.
  std::array<int, 3> at(double x, double y) const {
    const auto px = static_cast<png_uint_32>((x - left) / viewWidth * width);
    const auto py = static_cast<png_uint_32>((-y - top) / viewHeight * height);
    const std::size_t i = (static_cast<std::size_t>(py) * width + px) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // True when a pixel within `reach` pixels of (x, y) is within 40 of `colour` in each channel.
  bool near(double x, double y, std::array<int, 3> colour, int reach = 3) const {
    const double mmPerPixel = viewWidth / width;
    for (int dx = -reach; dx <= reach; ++dx) {
      for (int dy = -reach; dy <= reach; ++dy) {
        const auto c = at(x + dx * mmPerPixel, y + dy * mmPerPixel);
        if (std::abs(c[0] - colour[0]) < 40 && std::abs(c[1] - colour[1]) < 40 &&
            std::abs(c[2] - colour[2]) < 40) {
          return true;
        }
      }
    }
    return false;
  }
};

Picture render(const ScratchDirectory& dir, const std::string& svg) {
  const ToolResult rendered = runProgram(dir, "/usr/bin/rsvg-convert", {svg, "-o", "view.png"});
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, dir.file("view.png").c_str()) == 0) {
    ADD_FAILURE() << "cannot read the rendered picture";
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
  picture.width = image.width;
  picture.height = image.height;
  const std::string text = dir.read(svg);
  std::smatch box;
  const std::regex viewBox(R"|(viewBox="([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)")|");
  EXPECT_TRUE(std::regex_search(text, box, viewBox));
  picture.left = std::stod(box[1]);
  picture.top = std::stod(box[2]);
  picture.viewWidth = std::stod(box[3]);
  picture.viewHeight = std::stod(box[4]);
  return picture;
}

constexpr std::array<int, 3> kToolColour{0x1f, 0x77, 0xb4};
constexpr std::array<int, 3> kUnderneathGrey{0xc0, 0xc0, 0xc0};
constexpr std::array<int, 3> kRapidGrey{0x90, 0x90, 0x90};
constexpr std::array<int, 3> kWhite{0xff, 0xff, 0xff};

// A 40 x 30 mm outline with round corners, then a long rapid below it.
const char kOutline[] =
    "G21 G90 G17\nG0 Z5\nG0 X5 Y0\nG1 Z-1 F300\nG1 X35 F1200\nG3 X40 Y5 I0 J5\nG1 Y25\n"
    "G3 X35 Y30 I-5 J0\nG1 X5\nG3 X0 Y25 R5\nG1 Y5\nG3 X5 Y0 R5\nG0 Z5\nG0 X0 Y-10\n"
    "G0 X60 Y-10\n";

TEST(SvgPreview, ShowsTheMovedPathOverTheInputs) {
  ScratchDirectory dir;
  dir.write("part.nc", kOutline);
  const ToolResult result = runTool(
      {"-q", "-g", "view.svg", "-t", "x:10,y:5", "-o", "moved.nc", "part.nc"}, inDirectory(dir));
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture picture = render(dir, "view.svg");
  ASSERT_GT(picture.width, 1000u);
  // The moved outline in the tool's colour, straight edges and a rounded corner alike.
  EXPECT_TRUE(picture.near(30, 5, kToolColour));
  EXPECT_TRUE(picture.near(50, 20, kToolColour));
  EXPECT_TRUE(picture.near(45 + 5 * std::cos(0.785), 30 + 5 * std::sin(0.785), kToolColour));
  EXPECT_FALSE(picture.near(50, 35, kToolColour, 1));  // the corner is round, not sharp
  // The input's outline underneath, in grey where the moved one does not cover it.
  EXPECT_TRUE(picture.near(0, 15, kUnderneathGrey));
  EXPECT_TRUE(picture.near(25, 30, kUnderneathGrey));
  EXPECT_FALSE(picture.near(0, 15, kToolColour));
  // Inside is background (off the 10 mm grid lines).
  EXPECT_EQ(picture.at(32, 17), kWhite);
  EXPECT_EQ(picture.at(44, 27), kWhite);
  // The rapid along Y = -5 is dashed: drawn and gaps along its length.
  int drawn = 0;
  int gaps = 0;
  for (double x = 20; x < 60; x += 0.05) {
    if (picture.near(x, -5, kRapidGrey, 0)) {
      ++drawn;
    } else if (picture.near(x, -5, kWhite, 0)) {
      ++gaps;
    }
  }
  EXPECT_GT(drawn, 50);
  EXPECT_GT(gaps, 50);
}

TEST(SvgPreview, IsWellFormedAndEscapesTheName) {
  ScratchDirectory dir;
  const std::string name = "odd & <name>.nc";
  dir.write(name, "G0 X0 Y0\nG1 X10 Y10\nG18\nG2 X20 Z0 I5 K0\n");
  const ToolResult result = runTool({"-g", "view.svg", name}, inDirectory(dir));
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string svg = dir.read("view.svg");
  EXPECT_NE(svg.find("<title>odd &amp; &lt;name&gt;.nc: "), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
  const ToolResult parsed =
      runProgram(dir, "/usr/bin/python3",
                 {"-c",
                  "import sys, xml.etree.ElementTree as E\n"
                  "root = E.parse(sys.argv[1]).getroot()\n"
                  "ns = '{http://www.w3.org/2000/svg}'\n"
                  "assert root.tag == ns + 'svg' and root.get('version') == '1.1', root.tag\n"
                  "print(root.find(ns + 'title').text)\n",
                  "view.svg"});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "odd & <name>.nc: 20.00 x 10.00 mm\n");
}

// The texts of the picture `svg` in `dir`, one a line, read by xmllint, which also checks that
// the picture is well-formed XML.
std::string textsOf(const ScratchDirectory& dir, const std::string& svg) {
  const ToolResult parsed =
      runProgram(dir, "/usr/bin/xmllint",
                 {"--xpath", "//*[local-name()='title' or local-name()='text']/text()", svg});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  return parsed.out;
}

// The size a picture gives its box, in its title and its legend, arcs by their extremes.
TEST(SvgPreview, SaysTheSizeOfTheBoxOfTheCuts) {
  struct Case {
    const char* gcode;
    const char* size;
  };
  const Case cases[] = {
      {"G0 X0 Y0\nG2 X20 Y0 I10 J0\n", "20.00 x 10.00 mm"},
      {"G0 X0 Y0\nG2 X0 Y0 I10 J0\n", "20.00 x 20.00 mm"},
      {"G0 X0 Y0\nG3 X20 Y0 R10\nG1 X20 Y-15\n", "20.00 x 15.00 mm"},
      {"G20\nG0 X0 Y0\nG1 X1 Y2\n", "1.0000 x 2.0000 in = 25.40 x 50.80 mm"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("part.nc", c.gcode);
    ASSERT_EQ(runTool({"-q", "-g", "view.svg", "part.nc"}, inDirectory(dir)).status, 0);
    const std::string texts = textsOf(dir, "view.svg");
    const std::string size = c.size;
    const std::string mm =
        size.substr(size.find_last_of('=') == std::string::npos ? 0 : size.find_last_of('=') + 2);
    EXPECT_EQ(texts.rfind("part.nc: " + mm + "\n", 0), 0u) << c.gcode << texts;
    EXPECT_NE(texts.find("box of the cuts: " + size + ", X "), std::string::npos)
        << c.gcode << texts;
  }
}

// Control characters and bytes that are not UTF-8 in a name become U+FFFD: the picture stays
// well-formed whatever the file is called.
TEST(SvgPreview, AnyNameMakesWellFormedXml) {
  for (const std::string& name : {std::string("c\x01.nc"), std::string("bad\xff\xfe.nc"),
                                  std::string("t\tab\x7f.nc"), std::string("c1\xc2\x85.nc")}) {
    ScratchDirectory dir;
    dir.write(name, "G0 X0 Y0\nG1 X10 Y10\n");
    ASSERT_EQ(runTool({"-q", "-g", "view.svg", name}, inDirectory(dir)).status, 0);
    const std::string texts = textsOf(dir, "view.svg");
    EXPECT_NE(texts.find("\xEF\xBF\xBD"), std::string::npos) << texts;
    EXPECT_EQ(texts.find_first_of(std::string("\x01\x7f\xff\t", 4)), std::string::npos) << texts;
  }
}

// Readable at the default size: grid lines at a round step, numbered in millimetres, labels
// at least 1% of the picture's width, and a legend of the styles drawn.
TEST(SvgPreview, HasANumberedGridAndALegend) {
  ScratchDirectory dir;
  dir.write("part.nc", kOutline);
  dir.write("print.gcode", "G92 E0\nG1 X0 Y0\nG1 X100 Y0 E1\nG1 X100 Y80\nG1 X0 Y80 E2\n");
  ASSERT_EQ(runTool({"-q", "-g", "view.svg", "part.nc"}, inDirectory(dir)).status, 0);
  ASSERT_EQ(
      runTool({"-q", "-g", "moved.svg", "-s", "200", "-o", "out.nc", "part.nc"}, inDirectory(dir))
          .status,
      0);
  ASSERT_EQ(runTool({"-q", "-g", "print.svg", "print.gcode"}, inDirectory(dir)).status, 0);
  const std::string svg = dir.read("view.svg");
  // The 60 mm job has a grid every 5 mm, numbered from -5 to 60 along X.
  const std::string texts = textsOf(dir, "view.svg");
  for (const char* number : {"-5\n", "0\n", "5\n", "35\n", "60\n"}) {
    EXPECT_NE(texts.find(std::string("\n") + number), std::string::npos) << number << texts;
  }
  EXPECT_EQ(texts.find("\n7.5\n"), std::string::npos);
  EXPECT_NE(texts.find("grid 5 mm"), std::string::npos) << texts;
  // Every label at least 20 pixels of the 2,000 across.
  std::smatch found;
  ASSERT_TRUE(
      std::regex_search(svg, found, std::regex(R"|(viewBox="[-0-9.]+ [-0-9.]+ ([0-9.]+))|")));
  const double pixel = std::stod(found[1]) / 2000.0;
  const std::regex font(R"|(font-size="([0-9.]+)")|");
  int labels = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), font); it != std::sregex_iterator();
       ++it, ++labels) {
    EXPECT_GE(std::stod((*it)[1]) / pixel, 19.99) << (*it)[0];
  }
  EXPECT_GT(labels, 20);
  // The legend names what is drawn: cuts and rapids; before and after a rewrite; extrusion
  // and travel in a printer's file.
  EXPECT_NE(texts.find("\ncut\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("\nrapid\n"), std::string::npos) << texts;
  const std::string moved = textsOf(dir, "moved.svg");
  for (const char* entry : {"\nafter: cut\n", "\nafter: rapid\n", "\nbefore\n"}) {
    EXPECT_NE(moved.find(entry), std::string::npos) << entry << moved;
  }
  const std::string print = textsOf(dir, "print.svg");
  EXPECT_NE(print.find("\nextrusion\n"), std::string::npos) << print;
  EXPECT_NE(print.find("\ntravel\n"), std::string::npos) << print;
}

// A line the tool cannot evaluate is not drawn, but marked where the machine stood, and
// counted in the legend, whether the file is shown alone or rewritten. A line whose feed alone
// is a parameter is drawn as any other.
TEST(SvgPreview, MarksTheLinesNotEvaluated) {
  ScratchDirectory dir;
  dir.write("part.nc",
            "G0 X0 Y0\nG1 X10 Y0 F100\nG2 X20 Y0 I#5 J0\nG1 X10 Y20\n"
            "G2 X30 Y20 I10 J0 F#100\n#1 = [#2 + 1]\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "-g", "view.svg", "part.nc"},
        std::vector<std::string>{"-q", "-g", "view.svg", "-t", "x:5", "-o", "out.nc", "part.nc"},
        std::vector<std::string>{"-q", "-k", "-g", "view.svg", "-t", "x:5", "-o", "out.nc",
                                 "part.nc"}}) {
    ASSERT_EQ(runTool(args, inDirectory(dir)).status, 0);
    const std::string svg = dir.read("view.svg");
    EXPECT_NE(textsOf(dir, "view.svg").find("2 not evaluated (parameters, expressions)"),
              std::string::npos);
    const bool moved = args.size() > 4;
    // One mark at the end of the first cut, one at the end of the arc fed by a parameter.
    EXPECT_NE(svg.find(moved ? "<circle cx=\"15\" cy=\"0\"" : "<circle cx=\"10\" cy=\"0\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(moved ? "<circle cx=\"35\" cy=\"-20\"" : "<circle cx=\"30\" cy=\"-20\""),
              std::string::npos)
        << svg;
    // That arc's top, drawn.
    EXPECT_TRUE(render(dir, "view.svg").near(moved ? 25 : 20, 30, kToolColour));
  }
}

// The start of the path element of `svg` drawn in `colour`, up to its stroke, or nothing.
std::string pathIn(const std::string& svg, const std::string& colour) {
  const std::size_t at = svg.find("stroke=\"" + colour + "\"");
  if (at == std::string::npos) return std::string();
  const std::size_t start = svg.rfind("<path", at);
  return svg.substr(start, at - start);
}

// In a printer's file a move that does not extrude is travel: drawn as a rapid is, whether
// the file is shown alone or rewritten.
TEST(SvgPreview, APrintersMovesWithoutExtrusionAreTravel) {
  ScratchDirectory dir;
  dir.write("part.gcode", "G92 E0\nG1 X0 Y0\nG1 X10 Y0 E1\nG1 X10 Y10\nG1 X0 Y10 E2\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-g", "view.svg", "part.gcode"},
        std::vector<std::string>{"-g", "view.svg", "-t", "x:0", "-o", "out.gcode", "part.gcode"}}) {
    ASSERT_EQ(runTool(args, inDirectory(dir)).status, 0);
    const std::string svg = dir.read("view.svg");
    const auto pathOf = [&](const std::string& colour) { return pathIn(svg, colour); };
    // Lines go to places relative to the last one written, Y downwards.
    EXPECT_NE(pathOf("#909090").find("M10 0l0-10"), std::string::npos) << svg;
    EXPECT_EQ(pathOf("#1f77b4").find("l0-10"), std::string::npos) << svg;
    EXPECT_NE(pathOf("#1f77b4").find("M0 0l10 0"), std::string::npos) << svg;
  }
  // Underneath a rewritten path, the input's travel is the lighter dashed grey too.
  const std::string svg = dir.read("view.svg");
  EXPECT_NE(pathIn(svg, "#dddddd").find("M10 0l0-10"), std::string::npos) << svg;
  EXPECT_EQ(pathIn(svg, "#c0c0c0").find("l0-10"), std::string::npos) << svg;
  EXPECT_NE(pathIn(svg, "#c0c0c0").find("M0 0l10 0"), std::string::npos) << svg;
}

// A slicer's start and end G-code is drawn in a style of its own, named in the legend, and
// left out of the box, which is the print's: where --center puts it.
TEST(SvgPreview, DrawsThePrintersRoutinesApartFromThePrint) {
  ScratchDirectory dir;
  dir.write("part.gcode",
            ";TYPE:Custom\nG28\nM83\nG1 X0 Y-3\nG1 X60 Y-3 E9\n;TYPE:Perimeter\nG1 X10 Y10\n"
            "G1 X20 Y10 E1\nG1 X20 Y20 E1\n;TYPE:Custom\nG1 X0 Y200\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-g", "view.svg", "part.gcode"},
        std::vector<std::string>{"-g", "view.svg", "-t", "x:5", "-o", "out.gcode", "part.gcode"}}) {
    ASSERT_EQ(runTool(args, inDirectory(dir)).status, 0);
    const std::string svg = dir.read("view.svg");
    const bool moved = args.size() > 3;
    // The purge line, where the profile put it, and the park at the back.
    EXPECT_NE(pathIn(svg, "#b8860b").find("M0 3l60 0"), std::string::npos) << svg;
    EXPECT_NE(pathIn(svg, "#b8860b").find(moved ? "M25-20l-25-180" : "M20-20l-20-180"),
              std::string::npos)
        << svg;
    EXPECT_EQ(pathIn(svg, "#1f77b4").find("l60 0"), std::string::npos) << svg;
    const std::string texts = textsOf(dir, "view.svg");
    EXPECT_NE(texts.find(messages::kLegendRoutine), std::string::npos) << texts;
    EXPECT_NE(texts.find(moved ? "box of the cuts: 10.00 x 10.00 mm, X 15.00 to 25.00"
                               : "box of the cuts: 10.00 x 10.00 mm, X 10.00 to 20.00"),
              std::string::npos)
        << texts;
  }
}

// With --within, the box is drawn as the machine's area, and a move that leaves it in the
// warning colour: in dump mode, which only checks, whether the job fits or not; in a rewrite,
// which writes nothing for a job that leaves, only for one that fits.
TEST(SvgPreview, DrawsTheMachinesAreaAndTheMovesThatLeaveIt) {
  constexpr std::array<int, 3> kWarning{0xff, 0x00, 0x00};
  constexpr std::array<int, 3> kAreaBlack{0x00, 0x00, 0x00};
  // A 20 x 20 square from (10, 10), its right side a half circle that bulges to X 40, a rapid
  // up to Z 25 and one back to the origin.
  const char* const kJob =
      "G21 G90\nG0 X10 Y10 Z5\nG1 Z-1 F300\nG1 X30\nG3 X30 Y30 I0 J10\nG1 X10\nG1 Y10\n"
      "G0 Z25\nG0 X0 Y0\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::array<double, 2>> warned;   // points on moves drawn in the warning colour
    std::vector<std::array<double, 2>> fitting;  // points on moves that are not
    std::vector<std::array<double, 2>> edges;    // points on the area's outline, off the job
  };
  const Case cases[] = {
      // Only the arc's bulge leaves, beyond X 35; the square's straight sides stay.
      {{"--within", "0:35,0:30"},
       1,
       {{40, 20}, {30 + 10 * 0.6, 20 + 10 * 0.8}},
       {{20, 10}, {10, 20}, {20, 30}},
       {{35, 2}, {2, 30}, {20, 0}}},
      // Only the rapid up to Z 25 leaves, and the rapid from up there back to the origin.
      {{"--within", "0:40,0:30,-1:20"}, 1, {{5, 5}}, {{20, 10}, {40, 20}}, {{40, 2}, {2, 30}}},
      // Moved 5 to the left, all of it fits: nothing is in the warning colour.
      {{"-q", "-t", "x:-5", "-o", "out.nc", "--within", "-5:40,0:30"},
       0,
       {},
       {{15, 10}, {35, 20}},
       {{40, 2}, {2, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDirectory dir;
    dir.write("job.nc", kJob);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-g", "view.svg", "job.nc"});
    const ToolResult result = runTool(args, inDirectory(dir));
    ASSERT_EQ(result.status, c.status) << result.err;
    ASSERT_TRUE(dir.exists("view.svg"));
    const std::string texts = textsOf(dir, "view.svg");
    EXPECT_NE(texts.find(std::string(messages::kLegendArea) + ": X "), std::string::npos) << texts;
    EXPECT_NE(texts.find(c.warned.empty() ? messages::kLegendJobFits : messages::kLegendJobLeaves),
              std::string::npos)
        << texts;
    EXPECT_EQ(texts.find(messages::kLegendLeaving) != std::string::npos, !c.warned.empty())
        << texts;
    const Picture picture = render(dir, "view.svg");
    for (const auto& [x, y] : c.warned) EXPECT_TRUE(picture.near(x, y, kWarning)) << x << " " << y;
    for (const auto& [x, y] : c.fitting) {
      EXPECT_FALSE(picture.near(x, y, kWarning)) << x << " " << y;
      EXPECT_TRUE(picture.near(x, y, kToolColour)) << x << " " << y;
    }
    for (const auto& [x, y] : c.edges) EXPECT_TRUE(picture.near(x, y, kAreaBlack)) << x << " " << y;
    // Outside the area, off its outline, the grid's background.
    EXPECT_FALSE(picture.near(20, -1.5, kAreaBlack, 1));
  }
  // Without --within, no area.
  ScratchDirectory dir;
  dir.write("job.nc", kJob);
  ASSERT_EQ(runTool({"-q", "-g", "view.svg", "job.nc"}, inDirectory(dir)).status, 0);
  EXPECT_EQ(textsOf(dir, "view.svg").find(messages::kLegendArea), std::string::npos);
}

// A limit without a unit is in the units of the line: a file in inches has an area in inches,
// drawn in millimetres, and its moves checked as the run checks them. Limits with units say
// the same area.
TEST(SvgPreview, TheMachinesAreaOfAFileInInches) {
  for (const char* limits : {"0:2,0:1", "0in:2in,0in:1in", "0mm:50.8mm,0:1"}) {
    SCOPED_TRACE(limits);
    ScratchDirectory dir;
    dir.write("job.nc", "G20 G90\nG0 X0.5 Y0.5\nG1 X1.5 F10\nG1 X2.5\n");
    const ToolResult result =
        runTool({"--within", limits, "-g", "view.svg", "job.nc"}, inDirectory(dir));
    ASSERT_EQ(result.status, 1);
    const std::string texts = textsOf(dir, "view.svg");
    EXPECT_NE(texts.find(": X 0.00 to 50.80, Y 0.00 to 25.40 mm; "), std::string::npos) << texts;
    const Picture picture = render(dir, "view.svg");
    EXPECT_TRUE(picture.near(0.5 * 25.4 + 5, 0.5 * 25.4, kToolColour));
    EXPECT_TRUE(picture.near(2.2 * 25.4, 0.5 * 25.4, {0xff, 0x00, 0x00}));
    EXPECT_TRUE(picture.near(50.8, 20, {0x00, 0x00, 0x00}));
  }
}

// Whichever tool cuts, its colour is far from the red of a move that leaves the area.
TEST(SvgPreview, NoToolIsDrawnInTheWarningColour) {
  std::string job = "G21 G90\n";
  for (int tool = 0; tool < 8; ++tool) {
    const std::string y = std::to_string(5 * tool);
    job += "T" + std::to_string(tool) + " M6\nG0 X0 Y" + y + "\nG1 X30 Y" + y + " F100\n";
  }
  job += "G1 X50 Y35\n";  // leaves the area below
  ScratchDirectory dir;
  dir.write("job.nc", job);
  ASSERT_EQ(runTool({"-q", "--within", "-1:40,-1:40", "-g", "view.svg", "job.nc"}, inDirectory(dir))
                .status,
            1);
  const Picture picture = render(dir, "view.svg");
  // The largest difference of a channel from the warning red.
  const auto fromRed = [&](double x, double y) {
    const std::array<int, 3> c = picture.at(x, y);
    return std::max({0xff - c[0], c[1], c[2]});
  };
  EXPECT_LT(fromRed(48, 35), 40);
  for (int tool = 0; tool < 8; ++tool) {
    EXPECT_GT(fromRed(15, 5 * tool), 80) << "tool " << tool;
  }
}

// The title names the file the picture shows: the rewritten one, but the input when the result
// goes to standard output or through a device.
TEST(SvgPreview, TheTitleNamesTheFileShown) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-o", "out.nc"}, "out.nc: "},
      {{"-o", "/dev/null"}, "job.nc: "},
      {{"-o", "-"}, "job.nc: "},
  };
  for (const auto& [output, title] : cases) {
    SCOPED_TRACE(output.back());
    ScratchDirectory dir;
    dir.write("job.nc", kOutline);
    std::vector<std::string> args = {"-q", "-t", "x:1"};
    args.insert(args.end(), output.begin(), output.end());
    args.insert(args.end(), {"-g", "view.svg", "job.nc"});
    ASSERT_EQ(runTool(args, inDirectory(dir)).status, 0);
    EXPECT_NE(dir.read("view.svg").find("<title>" + title), std::string::npos);
  }
}

// No grid label runs into another or under the header's band, in the corners above all,
// where a line close to the bottom or the top of the view has its Y label.
TEST(SvgPreview, GridLabelsStayApart) {
  struct Label {
    double x0, x1, y0, y1;
    std::string text;
  };
  for (const char* far : {"100", "37", "212.5", "1"}) {
    SCOPED_TRACE(far);
    ScratchDirectory dir;
    const std::string f = far;
    dir.write("job.nc", "G21 G90\nG0 X0 Y0\nG1 X" + f + " F100\nG1 Y" + f + "\nG1 X0\nG1 Y0\n");
    ASSERT_EQ(runTool({"-q", "-g", "view.svg", "job.nc"}, inDirectory(dir)).status, 0);
    const std::string svg = dir.read("view.svg");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(
        svg, found, std::regex(R"|(<rect x="[-0-9.]+" y="([-0-9.]+)" width="[0-9.]+" height="([0-9.]+)" fill="#f6f6f6")|")));
    const double bandBottom = std::stod(found[1]) + std::stod(found[2]);
    const std::size_t begin = svg.find("<g fill=\"#707070\">");
    ASSERT_NE(begin, std::string::npos);
    const std::string group = svg.substr(begin, svg.find("</g>", begin) - begin);
    // Each label's box as a sans-serif font has it, its glyphs at most 0.6 of the size across.
    std::vector<Label> labels;
    const std::regex text(
        R"|(<text x="([-0-9.]+)" y="([-0-9.]+)" font-family="sans-serif" font-size="([0-9.]+)"( text-anchor="middle")?>([^<]*)<)|");
    for (auto it = std::sregex_iterator(group.begin(), group.end(), text);
         it != std::sregex_iterator(); ++it) {
      const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), size = std::stod((*it)[3]);
      const double width = 0.6 * size * static_cast<double>((*it)[5].length());
      const double x0 = (*it)[4].matched ? x - width / 2 : x;
      labels.push_back({x0, x0 + width, y - 0.75 * size, y + 0.25 * size, (*it)[5]});
    }
    ASSERT_GT(labels.size(), 4u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_GE(labels[i].y0, bandBottom) << labels[i].text;
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        const Label& a = labels[i];
        const Label& b = labels[j];
        EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
            << a.text << " and " << b.text;
      }
    }
  }
}

TEST(SvgPreview, AFailedWriteLeavesNothingAndSaysWhy) {
  ScratchDirectory dir;
  dir.write("part.nc", kOutline);
  const ToolResult result = runTool({"-g", "missing/view.svg", "part.nc"}, inDirectory(dir));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("pathwrangle: " + std::string(messages::kPreviewFailed), 0), 0u)
      << result.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
}

// A picture that cannot be written fails the run after the G-code is written, except in
// place, where the input then stays as it was: status 0 alone means "rewritten".
TEST(SvgPreview, AFailedPictureFailsTheRunAndLeavesAnInPlaceInputAlone) {
  ScratchDirectory dir;
  dir.write("part.nc", kOutline);
  ToolResult result = runTool(
      {"-q", "-t", "x:1", "-o", "out.nc", "-g", "missing/view.svg", "part.nc"}, inDirectory(dir));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.nc", "part.nc"}));
  result =
      runTool({"-q", "-w", "-t", "x:1", "-g", "missing/view.svg", "part.nc"}, inDirectory(dir));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("part.nc"), kOutline);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.nc", "part.nc"}));
}

TEST(SvgPreview, NeverReplacesTheInputOrTheOutput) {
  ScratchDirectory dir;
  dir.write("part.nc", kOutline);
  ASSERT_EQ(::symlink("part.nc", dir.file("link.nc").c_str()), 0);
  const std::string refusal = "pathwrangle: " + std::string(messages::kPreviewOverInput) + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-g", "part.nc", "part.nc"},
        std::vector<std::string>{"-g", "link.nc", "-s", "200", "part.nc"},
        std::vector<std::string>{"-g", "out.nc", "-s", "200", "-o", "out.nc", "part.nc"},
        std::vector<std::string>{"-g", "part_scaled-200pct.gcode", "-s", "200", "part.nc"}}) {
    const ToolResult result = runTool(args, inDirectory(dir));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(dir.read("part.nc"), kOutline);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.nc", "part.nc"}));
  }
}

// Numbers no machine reaches, from a file's typo or a generator's fault, end in a picture and
// a report like any other, not in a crash or a hang; so does an arc of a millionth of a
// millimetre on a circle of a metre, whose one chord strays by next to nothing.
TEST(SvgPreview, FarAndEndlessNumbersAreLeftOut) {
  ScratchDirectory dir;
  dir.write("part.nc", "G0 X0 Y0\nG2 X0.000001 Y0 R1000\nG1 X50 Y50\nG1 X1e30 Y1\nG1 X" +
                           std::string(60, '9') +
                           " Y2\nG1 X5 Y5\nG2 X1 Y1 I1e20 J0\nT1e30 M6\n"
                           "G91 G81 X1 Y1 Z-1 R1 L1e30\nG90 G0 X1e38 Y1e38\n");
  const ToolResult result = runTool({"-j", "-g", "view.svg", "part.nc"}, inDirectory(dir));
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string svg = dir.read("view.svg");
  EXPECT_LT(svg.size(), std::size_t{1} << 20);
  const ToolResult parsed =
      runProgram(dir, "/usr/bin/python3",
                 {"-c",
                  "import sys, json, xml.etree.ElementTree as E\nE.parse(sys.argv[1])\n"
                  "print(json.loads(sys.argv[2])['moves'] > 0)\n",
                  "view.svg", result.out});
  EXPECT_EQ(parsed.out, "True\n") << parsed.err;
}

// Millions of moves, all different, over a printer's bed: the picture stays small.
// The README shows examples/router-arcs.svg as the picture of a run on the example: it must
// be what the tool makes of it now.
TEST(SvgPreview, TheReadmePictureIsWhatTheToolMakes) {
  const std::string examples = std::string(PATHWRANGLE_SOURCE_DIR) + "/examples/";
  const auto contents = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  ScratchDirectory dir;
  dir.write("router-arcs.nc", contents(examples + "router-arcs.nc"));
  const ToolResult result =
      runTool({"-q", "-t", "x:-10,y:10", "-s", "150", "-o", "router-arcs-moved.nc", "-g",
               "router-arcs.svg", "router-arcs.nc"},
              inDirectory(dir));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.read("router-arcs.svg"), contents(examples + "router-arcs.svg"))
      << "make examples/router-arcs.svg again as the README says";
}

TEST(SvgPreview, StaysSmallForMillionsOfMoves) {
  ScratchDirectory dir;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-2.0, 2.0);
  std::string text = "G28\nG90\nM82\nG92 E0\n";
  double x = 100, y = 100, e = 0;
  char line[96];
  for (int i = 0; i < 2'000'000; ++i) {
    x = std::clamp(x + step(random), 20.0, 200.0);
    y = std::clamp(y + step(random), 20.0, 200.0);
    e += 0.05;
    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.4f\n", x, y, e);
    text += line;
  }
  dir.write("big.gcode", text);
  const ToolResult result = runTool(
      {"-q", "-g", "view.svg", "-t", "x:1", "-o", "out.gcode", "big.gcode"}, inDirectory(dir));
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string svg = dir.read("view.svg");
  EXPECT_LT(svg.size(), std::size_t{5} << 20);
  EXPECT_NE(svg.find("stroke=\"#1f77b4\""), std::string::npos);
}

}  // namespace
}  // namespace pathwrangle
