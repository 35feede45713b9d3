// Every cutting move in the picture: the moves simulated again here from the G-code, drawn by
// a rasteriser of this test's own, and compared pixel by pixel with the picture as librsvg
// renders it at its default size.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/motion.h"
#include "platform/line_splitter.h"
#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace testing {
// Names a corpus file in a test's name and messages, not its bytes.
void PrintTo(const CorpusFile& file, std::ostream* out) { *out << file.name; }
}  // namespace testing
namespace {

// `piece` without its feed and speed words that a parameter or an expression gives (F#100,
// S[#1*2]): a line whose other words are all literal then reads as plain words.
std::string withoutParametricFeeds(std::string_view piece) {
  static const std::regex kFeed(R"|([FfSs][ \t]*(#<[^>]*>|#+[0-9]+|\[[^\]]*\]))|");
  return std::regex_replace(std::string(piece), kFeed, "");
}

// The moves of `text` that a picture draws solid: G1, G2, G3, holes and probes, and in a file
// with E words only those that extrude. A closing line this tool wrote is no move of it.
std::vector<Move> cuttingMoves(const std::string& text) {
  std::vector<Move> cuts;
  ModalLineReader reader;
  MotionSimulator simulator;
  GCodeArray record;
  WordValues values;
  std::vector<Move> moves;
  bool printing = false;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) {
    if (lines.atFinalPiece() && piece == messages::kClosingLine) break;
    CodeLine line = reader.read(piece, &record);
    std::string plain;
    if (line.kind == LineKind::kVerbatim && line.parameters) {
      plain = withoutParametricFeeds(piece);
      line = reader.read(plain, &record);
    }
    if (line.kind != LineKind::kWords || record.count() == 0) continue;
    const LineRole& role = reader.enter(line, record);
    values.clear();
    do {
      values.add(record);
    } while (CodeLineReader::readMoreWords(&line, &record));
    printing = printing || values.has('E');
    moves.clear();
    simulator.run(role, reader.facts(), values, &moves);
    for (const Move& move : moves) {
      if (move.kind == Move::Kind::kRapid || (printing && !move.extruding)) continue;
      if ((move.fromAxes & 3) != 3 || (move.toAxes & 3) != 3) continue;
      cuts.push_back(move);
    }
  }
  return cuts;
}

// A picture's pixels and where its view lies.
struct Raster {
  int width = 0, height = 0;
  double left = 0, top = 0, viewWidth = 1, viewHeight = 1;
  std::vector<bool> set;

  // Sets the pixel under the point (x, y) in millimetres, Y upwards.
  void plot(double x, double y) {
    const double px = (x - left) / viewWidth * width, py = (-y - top) / viewHeight * height;
    if (!(px >= 0 && py >= 0 && px < width && py < height)) {
      outside = true;
      return;
    }
    set[static_cast<std::size_t>(static_cast<int>(py) * width + static_cast<int>(px))] = true;
  }
  // Points a quarter of a pixel apart from (x0, y0) to (x1, y1).
  void line(double x0, double y0, double x1, double y1) {
    const double length = std::hypot((x1 - x0) / viewWidth * width, (y1 - y0) / viewWidth * width);
    const int steps = static_cast<int>(std::ceil(length * 4)) + 1;
    for (int i = 0; i <= steps; ++i) plot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  // A move: arcs along their circle, to their end's direction, and straight on to the end.
  void move(const Move& m) {
    if (m.kind != Move::Kind::kArc) {
      line(m.from[0], m.from[1], m.to[0], m.to[1]);
      return;
    }
    const ArcPath& arc = m.arc;
    const int a = arc.axes[0], b = arc.axes[1], n = arc.axes[2];
    const double start = std::atan2(m.from[b] - arc.centreB, m.from[a] - arc.centreA);
    const double sweep = arc.sweepRadians();
    const double pixels = std::fabs(sweep) * arc.radius / viewWidth * width;
    const int steps = static_cast<int>(std::ceil(pixels * 4)) + 1;
    Point p = m.from;
    for (int i = 0; i <= steps; ++i) {
      const double angle = start + sweep * i / steps;
      p[a] = arc.centreA + arc.radius * std::cos(angle);
      p[b] = arc.centreB + arc.radius * std::sin(angle);
      p[n] = m.from[n] + (m.to[n] - m.from[n]) * i / steps;
      plot(p[0], p[1]);
    }
    line(p[0], p[1], m.to[0], m.to[1]);
  }
  bool outside = false;
};

// The pixels of the rendered PNG drawn in one of the tools' colours.
std::vector<bool> inkOf(const std::string& png, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  static constexpr int kColours[][3] = {{0x1f, 0x77, 0xb4}, {0xbc, 0xbd, 0x22}, {0x2c, 0xa0, 0x2c},
                                        {0xff, 0x7f, 0x0e}, {0x94, 0x67, 0xbd}, {0x8c, 0x56, 0x4b},
                                        {0xe3, 0x77, 0xc2}, {0x17, 0xbe, 0xcf}};
  std::vector<bool> ink(rgb.size() / 3);
  for (std::size_t i = 0; i < ink.size(); ++i) {
    for (const auto& c : kColours) {
      if (std::abs(rgb[3 * i] - c[0]) < 60 && std::abs(rgb[3 * i + 1] - c[1]) < 60 &&
          std::abs(rgb[3 * i + 2] - c[2]) < 60) {
        ink[i] = true;
      }
    }
  }
  return ink;
}

// Draws the cutting moves of `gcode` and checks every pixel of them against the picture
// `svg` in `dir`; returns the number of pixels with no ink within `reach` pixels.
int missingPixels(const ScratchDirectory& dir, const std::string& svg, const std::string& gcode,
                  int reach, std::string* where) {
  const std::string text = dir.read(svg);
  std::smatch found;
  const std::regex size(
      R"|(width="([0-9]+)" height="([0-9]+)" viewBox="([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)")|");
  if (!std::regex_search(text, found, size)) {
    *where = "no size in the picture";
    return -1;
  }
  Raster raster;
  raster.width = std::stoi(found[1]);
  raster.height = std::stoi(found[2]);
  raster.left = std::stod(found[3]);
  raster.top = std::stod(found[4]);
  raster.viewWidth = std::stod(found[5]);
  raster.viewHeight = std::stod(found[6]);
  raster.set.assign(static_cast<std::size_t>(raster.width * raster.height), false);
  for (const Move& move : cuttingMoves(gcode)) raster.move(move);

  ToolRun how = inDirectory(dir);
  how.executable = "/usr/bin/rsvg-convert";
  const ToolResult rendered = runTool({svg, "-o", "view.png"}, how);
  if (rendered.status != 0) {
    *where = "rsvg-convert: " + rendered.err;
    return -1;
  }
  int width = 0, height = 0;
  const std::vector<bool> ink = inkOf(dir.file("view.png"), &width, &height);
  if (width != raster.width || height != raster.height) {
    *where = "rendered at another size";
    return -1;
  }
  int missing = raster.outside ? 1 : 0;
  if (raster.outside) *where += "a move outside the picture; ";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!raster.set[static_cast<std::size_t>(y * width + x)]) continue;
      bool near = false;
      for (int dy = -reach; dy <= reach && !near; ++dy) {
        for (int dx = -reach; dx <= reach && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          near = dx * dx + dy * dy <= reach * reach && nx >= 0 && ny >= 0 && nx < width &&
                 ny < height && ink[static_cast<std::size_t>(ny * width + nx)];
        }
      }
      if (near) continue;
      if (++missing <= 5) {
        char at[96];
        std::snprintf(at, sizeof at, "(%.3f, %.3f) mm; ",
                      raster.left + (x + 0.5) * raster.viewWidth / width,
                      -(raster.top + (y + 0.5) * raster.viewHeight / height));
        *where += at;
      }
    }
  }
  return missing;
}

// Runs the tool on `name` holding `content`, as it is and moved and scaled, and checks both
// pictures.
void expectEveryMoveDrawn(const std::string& name, const std::string& content) {
  ScratchDirectory dir;
  dir.write(name, content);
  const ToolResult shown = runTool({"-q", "-g", "view.svg", name}, inDirectory(dir));
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::string where;
  EXPECT_EQ(missingPixels(dir, "view.svg", content, 2, &where), 0) << name << ": " << where;
  const ToolResult moved =
      runTool({"-q", "-t", "x:-10,y:10", "-s", "150", "-o", "moved.nc", "-g", "moved.svg", name},
              inDirectory(dir));
  ASSERT_EQ(moved.status, 0) << moved.err;
  where.clear();
  EXPECT_EQ(missingPixels(dir, "moved.svg", dir.read("moved.nc"), 2, &where), 0)
      << name << " moved: " << where;
}

class EveryMove : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(EveryMove, IsDrawnBeforeAndAfterATransform) {
  expectEveryMoveDrawn(GetParam().name, GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EveryMove, ::testing::ValuesIn(testing::corpusFiles()),
                         [](const ::testing::TestParamInfo<CorpusFile>& param) {
                           std::string name;
                           for (const char c : param.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryMove);

// A small table of what went wrong before: arcs that must keep their radius, short returns
// beside long strokes, holes, and an arc on a line after one that was not evaluated.
TEST(EveryMove, IsDrawnInTheCasesThatDroppedMoves) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"radius.nc",
       "G0 X0 Y0\nG1 X100 Y0 F100\nG0 X30 Y30\nG2 X35.5 Y30 I2.75 J0\n"
       "G2 X30 Y30 I-2.75 J0\nG3 X130 Y30 R50\n"},
      {"returns.nc",
       "G0 X0 Y0\nG1 X100 Y0 F100\nG1 X100 Y0.6\nG1 X0 Y0.6\nG1 X0 Y1.2\n"
       "G1 X100 Y1.2\nG1 X50 Y0.3\n"},
      {"holes.nc", "G0 X0 Y0 Z5\nG81 X10 Y10 Z-2 R1 F100\nX20\nX30 Y40\nG80\nG1 X60 Y60 F100\n"},
      {"spiral.nc", "G0 X10 Y0\nG3 X-12 Y0 I-10 J0 F100\nG3 X14 Y0 I13 J0\nG19 G2 Y20 Z0 J10\n"},
  };
  for (const auto& [name, content] : cases) expectEveryMoveDrawn(name, content);
}

// The benchmark generator's files at 20 MB, in a test of their own (ctest -C large -L large,
// which names the generator in PATHWRANGLE_GENERATOR): a picture past its budget says how many
// pixels it is drawn to, and is held to that, twice over as to a pixel.
TEST(EveryMoveOfLargeFiles, IsDrawnToWhatThePictureSays) {
  const char* generator = std::getenv("PATHWRANGLE_GENERATOR");
  if (generator == nullptr) GTEST_SKIP() << "no PATHWRANGLE_GENERATOR";
  for (const char* style : {"printer", "cnc"}) {
    ScratchDirectory dir;
    ToolRun how = inDirectory(dir);
    how.executable = generator;
    const ToolResult generated = runTool({style, "20"}, how);
    ASSERT_EQ(generated.status, 0) << generated.err;
    const std::string name = std::string(style) + ".gcode";
    dir.write(name, generated.out);
    for (const bool moved : {false, true}) {
      std::vector<std::string> args = {"-q", "-g", "view.svg", name};
      if (moved)
        args = {"-q", "-t", "x:-10,y:10", "-s", "150", "-o", "moved.nc", "-g", "view.svg", name};
      const ToolResult run = runTool(args, inDirectory(dir));
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string svg = dir.read("view.svg");
      int pixels = 1;
      const std::size_t said = svg.find("drawn to within ");
      if (said != std::string::npos) pixels = std::stoi(svg.substr(said + 16));
      std::string where;
      EXPECT_EQ(missingPixels(dir, "view.svg", moved ? dir.read("moved.nc") : generated.out,
                              2 * pixels, &where),
                0)
          << style << (moved ? " moved" : "") << ", drawn to within " << pixels << ": " << where;
      std::printf("%s%s: %zu bytes, drawn to within %d pixels\n", style, moved ? " moved" : "",
                  svg.size(), pixels);
    }
  }
}

}  // namespace
}  // namespace pathwrangle
