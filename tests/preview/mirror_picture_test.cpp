// The picture of a mirrored job, as a real renderer (librsvg's rsvg-convert) draws it, is the
// picture of the original mirrored: the toolpath's pixels match with a tolerance.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

// A rendered picture with the millimetre coordinates of its view.
struct Rendered {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<unsigned char> rgb;
  double left = 0, top = 0, viewWidth = 1, viewHeight = 1;

  // The point, in millimetres with Y upwards, at the centre of the pixel (px, py).
  std::array<double, 2> point(png_uint_32 px, png_uint_32 py) const {
    return {left + (px + 0.5) / width * viewWidth, -(top + (py + 0.5) / height * viewHeight)};
  }
  // True when a pixel within `reach` pixels of (x, y) has the toolpath's colour.
  bool toolNear(double x, double y, int reach) const {
    const double cx = (x - left) / viewWidth * width;
    const double cy = (-y - top) / viewHeight * height;
    for (int dx = -reach; dx <= reach; ++dx) {
      for (int dy = -reach; dy <= reach; ++dy) {
        const double px = cx + dx;
        const double py = cy + dy;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        if (tool(static_cast<png_uint_32>(px), static_cast<png_uint_32>(py))) return true;
      }
    }
    return false;
  }
  // The colour of the cutting moves, within 40 in each channel.
  bool tool(png_uint_32 px, png_uint_32 py) const {
    const std::size_t i = (static_cast<std::size_t>(py) * width + px) * 3;
    return std::abs(rgb[i] - 0x1f) < 40 && std::abs(rgb[i + 1] - 0x77) < 40 &&
           std::abs(rgb[i + 2] - 0xb4) < 40;
  }
};

Rendered render(const ScratchDirectory& dir, const std::string& svg) {
  ToolRun how = inDirectory(dir);
  how.executable = "/usr/bin/rsvg-convert";
  const ToolResult converted = runTool({svg, "-o", svg + ".png"}, how);
  EXPECT_EQ(converted.status, 0) << converted.err;
  Rendered picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, dir.file(svg + ".png").c_str()) == 0) {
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
  EXPECT_TRUE(std::regex_search(
      text, box, std::regex(R"|(viewBox="([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)")|")));
  picture.left = std::stod(box[1]);
  picture.top = std::stod(box[2]);
  picture.viewWidth = std::stod(box[3]);
  picture.viewHeight = std::stod(box[4]);
  return picture;
}

// The toolpath pixels of `from` inside the box x0..x1, y0..y1 whose point mirrored about X=0
// has no toolpath pixel of `to` within two pixels, out of all of them.
std::array<int, 2> unmatched(const Rendered& from, const Rendered& to, double x0, double x1,
                             double y0, double y1) {
  int all = 0;
  int missing = 0;
  for (png_uint_32 py = 0; py < from.height; ++py) {
    for (png_uint_32 px = 0; px < from.width; ++px) {
      const auto [x, y] = from.point(px, py);
      if (x < x0 || x > x1 || y < y0 || y > y1 || !from.tool(px, py)) continue;
      ++all;
      missing += !to.toolNear(-x, y, 2);
    }
  }
  return {missing, all};
}

TEST(MirrorPicture, IsTheOriginalsPictureMirrored) {
  ScratchDirectory dir;
  // A router outline with arcs of both directions and both forms, and a pocket off centre.
  dir.write("part.nc",
            "G21 G90 G17\nG0 Z5\nG0 X5 Y0\nG1 Z-1 F300\nG1 X35 F1200\nG3 X40 Y5 I0 J5\n"
            "G1 Y25\nG3 X35 Y30 I-5 J0\nG1 X5\nG3 X0 Y25 R5\nG1 Y5\nG3 X5 Y0 R5\nG0 Z5\n"
            "G0 X10 Y10\nG1 Z-2\nG2 X20 Y10 I5 J0\nG1 X20 Y20\nG0 Z5\n");
  ASSERT_EQ(runTool({"-q", "-m", "x", "-o", "mirrored.nc", "part.nc"}, inDirectory(dir)).status, 0);
  ASSERT_EQ(runTool({"-q", "-g", "original.svg", "part.nc"}, inDirectory(dir)).status, 0);
  ASSERT_EQ(runTool({"-q", "-g", "mirrored.svg", "mirrored.nc"}, inDirectory(dir)).status, 0);
  const Rendered original = render(dir, "original.svg");
  const Rendered mirrored = render(dir, "mirrored.svg");
  ASSERT_GT(original.width, 100u);
  ASSERT_GT(mirrored.width, 100u);
  // Both ways, over the job's box: a pixel or two of anti-aliasing may differ, no stroke.
  const auto forth = unmatched(original, mirrored, -0.5, 40.5, -0.5, 30.5);
  const auto back = unmatched(mirrored, original, -40.5, 0.5, -0.5, 30.5);
  EXPECT_GT(forth[1], 1000);
  EXPECT_GT(back[1], 1000);
  EXPECT_LT(forth[0], forth[1] / 100) << forth[0] << " of " << forth[1];
  EXPECT_LT(back[0], back[1] / 100) << back[0] << " of " << back[1];
  // The transform's own picture shows the mirrored path over the original one.
  ASSERT_EQ(
      runTool({"-q", "-m", "x", "-g", "both.svg", "-o", "again.nc", "part.nc"}, inDirectory(dir))
          .status,
      0);
  const Rendered both = render(dir, "both.svg");
  EXPECT_TRUE(both.toolNear(-20, 30, 2));
  EXPECT_TRUE(both.toolNear(-40, 15, 2));
  EXPECT_FALSE(both.toolNear(40, 15, 2));
}

}  // namespace
}  // namespace pathwrangle
